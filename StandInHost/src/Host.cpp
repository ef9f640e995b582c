#include "StandInHost/Host.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "Callback.h"

namespace standin {

// Each constructor makes itself active, and each destructor restores the host that was active when
// it was constructed.
Host* Host::active_ = nullptr;

namespace {

// The host's callbacks: C functions that find their way back to the active
// host.

PF_Err CheckoutParamCb(PF_ProgPtr ref, PF_ParamIndex index, A_long time, A_long step,
                       A_u_long scale, PF_ParamDef* def) {
    return Callback::Answer<PF_Err>(PF_Err_OUT_OF_MEMORY, [&](Host& host) {
        return host.CheckoutParam(ref, index, time, step, scale, def);
    });
}

PF_Err CheckinParamCb(PF_ProgPtr ref, PF_ParamDef* def) {
    return Callback::Answer<PF_Err>(PF_Err_OUT_OF_MEMORY,
                                    [&](Host& host) { return host.CheckinParam(ref, def); });
}

PF_Err AddParamCb(PF_ProgPtr ref, PF_ParamIndex index, PF_ParamDef* def) {
    return Callback::Answer<PF_Err>(PF_Err_OUT_OF_MEMORY,
                                    [&](Host& host) { return host.AddParam(ref, index, def); });
}

// Both write at most the size of the field they are meant for.
// Refused, or short of memory, they write nothing and return what the C
// functions return on failure.
int SprintfCb(A_char* destination, const A_char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = Callback::Answer(-1, [&](Host& host) {
        if (host.RecordText(Call::Sprintf, format) != PF_Err_NONE) return -1;
        // args is used at most once, inside the lambda. vsnprintf writes at most
        // PF_MAX_EFFECT_MSG_LEN characters plus the terminator, and returns the length the full
        // text would have had.
        return std::vsnprintf(destination, PF_MAX_EFFECT_MSG_LEN + 1, format, args);
    });
    va_end(args);
    return n;
}

A_char* StrcpyCb(A_char* destination, const A_char* source) {
    return Callback::Answer<A_char*>(nullptr, [&](Host& host) -> A_char* {
        if (host.RecordText(Call::Strcpy, source) != PF_Err_NONE) return nullptr;
        // Copies at most PF_MAX_EFFECT_PARAM_NAME_LEN characters and always adds a terminator, so
        // a longer source is cut short.
        std::snprintf(destination, PF_MAX_EFFECT_PARAM_NAME_LEN + 1, "%s", source);
        return destination;
    });
}

SPErr AcquireSuiteCb(const char* name, int32_t version, const void** suite) {
    return Callback::Answer<SPErr>(PF_Err_OUT_OF_MEMORY, [&](Host& host) {
        return host.AcquireSuite(name, version, suite);
    });
}

SPErr ReleaseSuiteCb(const char* name, int32_t version) {
    return Callback::Answer<SPErr>(PF_Err_OUT_OF_MEMORY,
                                   [&](Host& host) { return host.ReleaseSuite(name, version); });
}

const SPBasicSuite kBasicSuite = {AcquireSuiteCb, ReleaseSuiteCb};

// A point's value in 16.16 from an interpolated channel.  A channel that is
// not a number (a key that is not, or keys of opposite infinities) reads 0.
PF_Fixed ToFixed(double v) {
    // NaN reads as 0, and values past the 32-bit range stick at its ends. Everything else rounds
    // half away from zero: 1.5 gives 2 and -1.5 gives -2.
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<PF_Fixed>(v < 0 ? v - 0.5 : v + 0.5);
}

// The keys must be non-empty and in strictly increasing time, as CheckKeys enforces. After the two
// end tests, some key lies strictly after time, so the search stops inside the array. For example,
// keys (0, 10) and (10, 30) at time 4 give t = 0.4 and a value of 18.
double ValueAt(const std::vector<Key>& keys, A_long time) {
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    std::size_t i = 1;
    while (keys[i].time < time) ++i;
    const Key& a = keys[i - 1];
    const Key& b = keys[i];
    const double t = (double(time) - a.time) / (double(b.time) - a.time);
    return a.value + (b.value - a.value) * t;
}

bool AllZero(const PF_ParamDef* def) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(def);
    return std::all_of(bytes, bytes + sizeof *def, [](uint8_t b) { return b == 0; });
}

// Throws before anything is stored, so a rejected animation leaves the earlier one in place.
// Rejecting equal times keeps ValueAt's divisor b.time - a.time from being zero.
void CheckKeys(const std::vector<Key>& keys) {
    if (keys.empty()) throw std::invalid_argument("an animation needs at least one key");
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (keys[i].time <= keys[i - 1].time) {
            throw std::invalid_argument("keys must be in increasing time order");
        }
    }
}

}  // namespace

// The default timing is a time step of 1 at a scale of 25, over 250 time units.
Host::Host() : previous_(active_) {
    active_ = this;
    utils_.ansi.sprintf = SprintfCb;
    utils_.ansi.strcpy = StrcpyCb;
    in_.inter.checkout_param = CheckoutParamCb;
    in_.inter.checkin_param = CheckinParamCb;
    in_.inter.add_param = AddParamCb;
    in_.utils = &utils_;
    // OwnRef compares every incoming ref against this host's address.
    in_.effect_ref = reinterpret_cast<PF_ProgPtr>(this);
    in_.appl_id = 0x53544E44; // 'STND'
    in_.pica_basicP = &kBasicSuite;
    SetTiming(1, 25, 250);
    // With this reserve, the first kOwedRoom outstanding check-outs are pushed without allocating.
    outstanding_.reserve(kOwedRoom);
}

Host::~Host() {
    active_ = previous_;
}

Host& Host::Active() {
    if (active_ == nullptr) throw std::logic_error("no stand-in host is active");
    return *active_;
}

void Host::SetTiming(A_long timeStep, A_u_long timeScale, A_long totalTime) {
    in_.time_step = timeStep;
    in_.time_scale = timeScale;
    in_.total_time = totalTime;
}

void Host::SetSourceLayer(const PF_LayerDef& layer) {
    sourceSet_ = true;
    sourceLayer_ = layer;
}

void Host::SetSlider(PF_ParamIndex index, double value) {
    // A still value is a single key at time 0, which ValueAt returns for every time.
    AnimateSlider(index, {{0, value}});
}

void Host::AnimateSlider(PF_ParamIndex index, std::vector<Key> keys) {
    CheckKeys(keys);
    // Replaces any earlier animation for this index. A slider is stored as one channel and a point
    // as two; ParamAt uses them only when the channel count fits the parameter's type.
    animation_[index] = {std::move(keys)};
}

void Host::SetPoint(PF_ParamIndex index, PF_Fixed x, PF_Fixed y) {
    // The raw 16.16 values are stored as doubles, and ToFixed turns them back unchanged.
    AnimatePoint(index, {{0, double(x)}}, {{0, double(y)}});
}

void Host::AnimatePoint(PF_ParamIndex index, std::vector<Key> x, std::vector<Key> y) {
    CheckKeys(x);
    CheckKeys(y);
    animation_[index] = {std::move(x), std::move(y)};
}

void Host::Refuse(Call call, int nth, PF_Err err) {
    // Refusals are checked in the order they were added, and the first match decides the error.
    refusals_.push_back({call, nth, -1, err});
}

void Host::RefuseParam(Call call, PF_ParamIndex index, PF_Err err) {
    refusals_.push_back({call, 0, index, err});
}

void Host::WithholdSuite(const std::string& name) {
    withheld_.insert(name);
}

bool Host::ParamAt(PF_ParamIndex index, A_long time, PF_ParamDef* def) const {
    if (index == 0) {
        std::memset(def, 0, sizeof *def);
        def->param_type = PF_Param_LAYER;
        def->u.ld = inputLayer_;
        return true;
    }
    // Rejects negative indices and indices past the last declared parameter, without writing to
    // *def.
    if (index < 1 || static_cast<std::size_t>(index) > declared_.size()) return false;
    *def = declared_[index - 1];
    const auto animated = animation_.find(index);
    switch (def->param_type) {
        case PF_Param_LAYER: {
            // The declared default survives while the layer itself is replaced.
            const A_long dephault = def->u.ld.dephault;
            def->u.ld = sourceSet_ ? sourceLayer_ : inputLayer_;
            def->u.ld.dephault = dephault;
            break;
        }
        case PF_Param_POINT:
            // Keys of the wrong shape, such as one channel for a point, are ignored and the
            // declared value stays.
            if (animated != animation_.end() && animated->second.size() == 2) {
                def->u.td.x_value = ToFixed(ValueAt(animated->second[0], time));
                def->u.td.y_value = ToFixed(ValueAt(animated->second[1], time));
            }
            break;
        case PF_Param_FLOAT_SLIDER:
            if (animated != animation_.end() && animated->second.size() == 1) {
                def->u.fs_d.value = ValueAt(animated->second[0], time);
            }
            break;
    }
    return true;
}

PF_Err Host::Send(PF_Cmd cmd, PF_LayerDef* output) {
    if (entry_ == nullptr) throw std::logic_error("no plug-in entry point");
    // The parameter records and the pointer array are destroyed when Send returns.
    std::memset(&out_, 0, sizeof out_);
    // Parameter 0 and every declared parameter, at the current time.
    std::vector<PF_ParamDef> values(declared_.size() + 1);
    std::vector<PF_ParamDef*> params(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        ParamAt(static_cast<PF_ParamIndex>(i), in_.current_time, &values[i]);
        params[i] = &values[i];
    }
    return entry_(cmd, &in_, &out_, params.data(), output, nullptr);
}

PF_Err Host::Start() {
    const PF_Err err = Send(PF_Cmd_GLOBAL_SETUP);
    return err != PF_Err_NONE ? err : Send(PF_Cmd_PARAMS_SETUP);
}

PF_Err Host::RenderFrame(A_long frame, PF_LayerDef* output) {
    // The product is taken in 32-bit unsigned arithmetic, so it wraps instead of overflowing;
    // frame 3 with a time step of 40 gives time 120.
    in_.current_time = static_cast<A_long>(uint32_t(frame) * uint32_t(in_.time_step));
    return Send(PF_Cmd_RENDER, output);
}

std::vector<CallRecord> Host::CallsOf(Call call) const {
    std::vector<CallRecord> found;
    for (const CallRecord& r : calls_) {
        if (r.call == call) found.push_back(r);
    }
    return found;
}

int Host::SuiteBalance(const std::string& name) const {
    const auto it = suiteBalance_.find(name);
    return it == suiteBalance_.end() ? 0 : it->second;
}

// nth is the count Begin has just taken for this kind; ClearCalls does not reset that count.
PF_Err Host::Refused(Call call, int nth, PF_ParamIndex index) {
    for (const Refusal& refusal : refusals_) {
        if (refusal.call == call && (refusal.nth == 0 || refusal.nth == nth) &&
            (refusal.index < 0 || refusal.index == index)) {
            return End(refusal.err);
        }
    }
    return PF_Err_NONE;
}

PF_Err Host::End(PF_Err result) {
    // calls_.back() is the entry Begin pushed for the current call.
    if (recording_) calls_.back().result = result;
    return result;
}

PF_Err Host::RecordText(Call call, const char* text) {
    return Begin(call, 0, [&](CallRecord& r) { r.text = text; });
}

// --- Parameters -------------------------------------------------------------

PF_Err Host::AddParam(PF_ProgPtr ref, PF_ParamIndex index, PF_ParamDef* def) {
    // The record is logged as it arrived, before any checks are made.
    const PF_Err err = Begin(Call::AddParam, index, [&](CallRecord& r) { r.def = *def; });
    if (err != PF_Err_NONE) return err;
    // Only index -1, which appends, is accepted; the new parameter's index is its position
    // counting from 1.
    if (!OwnRef(ref) || index != -1) return End(PF_Err_BAD_CALLBACK_PARAM);
    declared_.push_back(*def);
    return PF_Err_NONE;
}

PF_Err Host::CheckoutParam(PF_ProgPtr ref, PF_ParamIndex index, A_long time, A_long step,
                           A_u_long scale, PF_ParamDef* def) {
    // Refused or not, the record is owed back.
    outstanding_.push_back({def, index});
    // The watch only looks on: whatever it throws, the answer stays the same.
    if (watch_) {
        try {
            watch_(index, time);
        } catch (...) {
        }
    }
    const PF_Err err = Begin(Call::CheckoutParam, index, [&](CallRecord& r) {
        r.time = time;
        r.timeStep = step;
        r.timeScale = scale;
        r.pointer = def;
    });
    if (err != PF_Err_NONE) return err;
    if (!OwnRef(ref)) return End(PF_Err_BAD_CALLBACK_PARAM);
    // Like a strict host, it fills only a record cleared to zero bytes.
    if (!AllZero(def)) return End(PF_Err_BAD_CALLBACK_PARAM);
    // An unknown index fails after the zero check, and leaves the record untouched.
    if (!ParamAt(index, time, def)) return End(PF_Err_INVALID_INDEX);
    return PF_Err_NONE;
}

// A check-in answers the oldest check-out owed into the same record.
PF_Err Host::CheckinParam(PF_ProgPtr ref, PF_ParamDef* def) {
    // Matches by record pointer only, oldest first. The debt is settled before refusals are
    // checked, so a refused check-in still clears it. An unmatched check-in carries index -1, so
    // RefuseParam for a specific index does not catch it.
    const auto out = std::find_if(outstanding_.begin(), outstanding_.end(),
                                  [def](const Owed& o) { return o.record == def; });
    const bool owed = out != outstanding_.end();
    const PF_ParamIndex index = owed ? out->index : -1;
    if (owed) outstanding_.erase(out);
    const PF_Err err = Begin(Call::CheckinParam, index, [&](CallRecord& r) { r.pointer = def; });
    if (err != PF_Err_NONE) return err;
    if (!OwnRef(ref) || !owed) return End(PF_Err_BAD_CALLBACK_PARAM);
    return PF_Err_NONE;
}

}  // namespace standin
