// A stand-in for the effect host: it sends the plug-in the host's commands,
// keeps the parameters the plug-in declares and answers check-outs with
// their values at the asked time, and offers the suites (with real memory).
// Any call can be refused, so that tests reach every failure path of the
// plug-in.
//
// Asked to (RecordCalls), it also keeps a log of every call the plug-in
// makes, for tests to read.  The log is off until then: a long render makes
// millions of calls, and a host that renders must not grow with them.  The
// log changes nothing else: calls are answered, counted for refusals and
// kept track of the same way with it or without it.  A program that wants
// to follow the check-outs without keeping them watches them instead
// (WatchCheckouts).  With the log off a check-out and its check-in allocate
// nothing (once the host has had as many check-outs owed at a time; it
// starts with room for 32), so that they cannot fail for want of memory.
//
// Like a strict host it also refuses a check-out into a record that is not
// cleared to zero bytes, and writes nothing into it.
//
// The plug-in's interface is C: no exception crosses a callback.  A call the
// host cannot get memory for fails with PF_Err_OUT_OF_MEMORY (from the
// suites' functions too, which answer with the same codes).
//
// The host's callbacks carry no context of their own, so one Host at a time
// is active in a process: the one constructed last and not yet destroyed.
#ifndef STANDIN_HOST_H
#define STANDIN_HOST_H

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "HostSDK/BasicSuite.h"
#include "HostSDK/HostSuites.h"

namespace standin {

// Every call the plug-in can make to the host.
enum class Call {
    AddParam,
    CheckoutParam,
    CheckinParam,
    Sprintf,
    Strcpy,
    AcquireSuite,
    ReleaseSuite,
    RegisterWithAEGP,
    ClearPixelFormats,
    AddPixelFormat,
    WorldCopy,
    NewMemHandle,
    LockMemHandle,
    UnlockMemHandle,
    FreeMemHandle,  // the last kind
};

// One call as the host saw it.  Fields a call does not have stay zero.
struct CallRecord {
    explicit CallRecord(Call c) : call(c) {}
    Call call;
    PF_Err result = PF_Err_NONE;
    PF_ParamIndex index = 0;    // add_param, check-out/in: the parameter; new memory: plug-in id
    A_long time = 0;            // check-out: time, time step and scale
    A_long timeStep = 0;
    A_u_long timeScale = 0;
    std::string text;           // suite, format, copied or registered name, memory "what"
    int64_t value = 0;          // suite version, pixel format, memory size
    int64_t flags = 0;          // memory flags; register: refcon was null (1) or not
    const void* pointer = nullptr; // check-in record, memory handle, copy destination
    PF_ParamDef def{};          // add_param: the record as it arrived
};

// A value at a host time, for animated parameters; values between keys are
// interpolated linearly, values outside them hold the nearest key.
struct Key {
    A_long time;
    double value;
};

class Host {
public:
    Host();
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // --- Set-up -------------------------------------------------------------

    void SetEntry(PF_EntryPointFunc entry) { entry_ = entry; }
    void SetApplicationId(A_long id) { in_.appl_id = id; }
    // Frame duration, time units per second and the layer's duration.
    void SetTiming(A_long timeStep, A_u_long timeScale, A_long totalTime);
    void SetCurrentTime(A_long time) { in_.current_time = time; }
    // The identifier AEGP_RegisterWithAEGP hands out.
    void SetPluginId(AEGP_PluginID id) { pluginId_ = id; }
    // The layer the effect is applied to (parameter 0); the host keeps no copy
    // of its pixels.
    void SetInputLayer(const PF_LayerDef& layer) { inputLayer_ = layer; }
    // The "Source layer" value; unset, it is the input layer, as its default
    // says.  A layer whose data is null means no layer is chosen.
    void SetSourceLayer(const PF_LayerDef& layer);

    // Values of declared parameters: a slider's value, or a point's x and y in
    // 16.16 fixed point.  Unset, a parameter has its declared default.
    void SetSlider(PF_ParamIndex index, double value);
    void AnimateSlider(PF_ParamIndex index, std::vector<Key> keys);
    void SetPoint(PF_ParamIndex index, PF_Fixed x, PF_Fixed y);
    void AnimatePoint(PF_ParamIndex index, std::vector<Key> x, std::vector<Key> y);

    // --- Refusals: each refused call returns `err` and does nothing else ----

    // The n-th call (counting from 1) of this kind, or every one (n = 0).
    void Refuse(Call call, int nth = 0, PF_Err err = PF_Err_BAD_CALLBACK_PARAM);
    // Every check-out or check-in (`call`) of one parameter.
    void RefuseParam(Call call, PF_ParamIndex index, PF_Err err = PF_Err_BAD_CALLBACK_PARAM);
    // The host does not offer this suite.
    void WithholdSuite(const std::string& name);
    // The host offers no basic suite at all (pica_basicP is null).
    void WithholdBasicSuite() { in_.pica_basicP = nullptr; }

    // --- Commands -----------------------------------------------------------

    // Sends a command with a cleared out-data record; the parameter array is
    // the parameters' values at the current time.
    PF_Err Send(PF_Cmd cmd, PF_LayerDef* output = nullptr);
    // Global setup, then parameter setup; the first error ends it.
    PF_Err Start();
    // Renders the frame at `frame` x time step into `output`.
    PF_Err RenderFrame(A_long frame, PF_LayerDef* output);

    // --- What the host holds and saw ----------------------------------------

    PF_InData& InData() { return in_; }
    PF_OutData& OutData() { return out_; }
    const std::vector<PF_ParamDef>& Declared() const { return declared_; }
    // A parameter's value at a time, as a check-out gives it; false for an
    // index the plug-in has not declared.
    bool ParamAt(PF_ParamIndex index, A_long time, PF_ParamDef* def) const;

    // --- The call log and the check-out watch -------------------------------

    // Turns the log on: from now on every call the plug-in makes is kept, with
    // its result, for Calls() and CallsOf().  Until then they stay empty.
    void RecordCalls() { recording_ = true; }
    const std::vector<CallRecord>& Calls() const { return calls_; }
    std::vector<CallRecord> CallsOf(Call call) const;
    void ClearCalls() { calls_.clear(); }

    // Calls `watch` with the parameter and host time of every check-out the
    // plug-in asks for, refused or not, before the host answers it; an empty
    // function removes it.  It changes nothing the plug-in sees: what it
    // throws is ignored.
    void WatchCheckouts(std::function<void(PF_ParamIndex index, A_long time)> watch) {
        watch_ = std::move(watch);
    }

    // Check-outs not yet checked in (a refused check-out counts too: the
    // plug-in owes a check-in for every check-out it asked for).
    std::size_t OutstandingCheckouts() const { return outstanding_.size(); }
    // Acquisitions minus releases of a suite.
    int SuiteBalance(const std::string& name) const;
    const std::vector<PF_PixelFormat>& PixelFormats() const { return pixelFormats_; }
    // Memory blocks allocated and not freed, and a block's lock count (-1 for
    // no such block).
    std::size_t LiveBlocks() const { return blocks_.size(); }
    int Locks(AEGP_MemHandle handle) const;

    // The callbacks' way back to this host (the active one).
    static Host& Active();

    // Host side of every call, behind the C callbacks.  Called directly, they
    // may throw std::bad_alloc; the callbacks turn it into out-of-memory.
    PF_Err AddParam(PF_ProgPtr ref, PF_ParamIndex index, PF_ParamDef* def);
    PF_Err CheckoutParam(PF_ProgPtr ref, PF_ParamIndex index, A_long time, A_long step,
                         A_u_long scale, PF_ParamDef* def);
    PF_Err CheckinParam(PF_ProgPtr ref, PF_ParamDef* def);
    PF_Err RecordText(Call call, const char* text);
    SPErr AcquireSuite(const char* name, int32_t version, const void** suite);
    SPErr ReleaseSuite(const char* name, int32_t version);
    A_Err RegisterWithAEGP(AEGP_GlobalRefcon refcon, const A_char* name, AEGP_PluginID* id);
    PF_Err ClearPixelFormats(PF_ProgPtr ref);
    PF_Err AddPixelFormat(PF_ProgPtr ref, PF_PixelFormat format);
    PF_Err WorldCopy(PF_ProgPtr ref, PF_EffectWorld* source, PF_EffectWorld* destination,
                     PF_Rect* sourceRect, PF_Rect* destinationRect);
    A_Err NewMemHandle(AEGP_PluginID id, const A_char* what, AEGP_MemSize size,
                       AEGP_MemFlag flags, AEGP_MemHandle* handle);
    A_Err LockMemHandle(AEGP_MemHandle handle, void** pointer);
    A_Err UnlockMemHandle(AEGP_MemHandle handle);
    A_Err FreeMemHandle(AEGP_MemHandle handle);

private:
    friend struct Callback;  // the C callbacks' way in

    static constexpr std::size_t kCallKinds = static_cast<std::size_t>(Call::FreeMemHandle) + 1;
    // Check-outs the host keeps room for without allocating.
    static constexpr std::size_t kOwedRoom = 32;

    struct Refusal {
        Call call;
        int nth;              // 0: every call
        PF_ParamIndex index;  // -1: any parameter
        PF_Err err;
    };
    struct Block {
        std::vector<uint8_t> bytes;
        int locks = 0;
    };
    // A check-out not yet checked in: the record it went into, the parameter.
    struct Owed {
        const PF_ParamDef* record;
        PF_ParamIndex index;
    };
    using Channel = std::vector<Key>;

    // Counts the call and returns the error it is refused with, if it is.
    // With the log on it first logs the call: its kind and parameter (or
    // plug-in id), and the fields `fill` writes.
    template <typename Fill>
    PF_Err Begin(Call call, PF_ParamIndex index, const Fill& fill) {
        const int nth = ++counts_[static_cast<std::size_t>(call)];
        if (recording_) {
            CallRecord record{call};
            record.index = index;
            fill(record);
            calls_.push_back(std::move(record));
        }
        return Refused(call, nth, index);
    }
    PF_Err Begin(Call call, PF_ParamIndex index = 0) {
        return Begin(call, index, [](CallRecord&) {});
    }
    PF_Err Refused(Call call, int nth, PF_ParamIndex index);
    // Ends the call begun last with `result`, which it logs when the log is on.
    PF_Err End(PF_Err result);
    bool OwnRef(PF_ProgPtr ref) const { return ref == in_.effect_ref; }
    Block* FindBlock(AEGP_MemHandle handle) const;

    static Host* active_;
    Host* previous_;

    PF_EntryPointFunc entry_ = nullptr;
    PF_InData in_{};
    PF_OutData out_{};
    PF_UtilCallbacks utils_{};
    AEGP_PluginID pluginId_ = 0x51574156;
    PF_LayerDef inputLayer_{};
    bool sourceSet_ = false;
    PF_LayerDef sourceLayer_{};

    std::vector<PF_ParamDef> declared_;      // index 1 on
    std::map<PF_ParamIndex, std::vector<Channel>> animation_;
    bool recording_ = false;
    std::vector<CallRecord> calls_;
    std::function<void(PF_ParamIndex, A_long)> watch_;
    std::vector<Refusal> refusals_;
    std::set<std::string> withheld_;
    std::map<std::string, int> suiteBalance_;
    std::array<int, kCallKinds> counts_{};
    std::vector<Owed> outstanding_;  // oldest first; room for kOwedRoom from the start
    std::vector<PF_PixelFormat> pixelFormats_;
    std::map<const void*, std::unique_ptr<Block>> blocks_;
};

}  // namespace standin

#endif
