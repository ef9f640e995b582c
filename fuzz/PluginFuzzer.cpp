// The plug-in's entry point, driven by the stand-in host with the real
// engine behind it: arbitrary commands, parameter values (animated or not),
// layer geometries, timings, application identifiers and host refusals of
// any call, suite or parameter.
//
// The host keeps to its own protocol where a real host always does: it sends
// a render only to an effect whose nine parameters it holds, always with an
// output world, and every world's pixels are exactly as long as its geometry
// needs (so the sanitizers see any access past them).  Everything else may
// be refused or out of range.  After every command the plug-in must have
// given back every parameter it checked out and every suite it acquired (as
// far as the host let it), and left the input and the bytes between the
// output's rows alone; a frame reported rendered has alpha 255 throughout.
#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "FuzzInput.h"
#include "StandInHost/Host.h"
#include "quindoWave.h"
#include "quindoWaveLib.h"

namespace {

using standin::Call;

constexpr int kMaxSide = 32;
constexpr int kStepBudget = 24;  // engine steps per input
constexpr int kMaxCommands = 12;
constexpr int kCallKinds = static_cast<int>(Call::FreeMemHandle) + 1;
constexpr int kDeclared = 9;     // parameters the plug-in declares

const char* const kSuites[] = {kAEGPUtilitySuite, kPFPixelFormatSuite, kPFWorldTransformSuite,
                               kAEGPMemorySuite};

// A world's pixels, exactly as long as its geometry needs (null when it
// holds none), with a copy to compare against.
struct World {
    World(int width, int height, int rowBytes, uint8_t seed) {
        def.width = width;
        def.height = height;
        def.rowbytes = rowBytes;
        if (width <= 0 || height <= 0 || rowBytes <= 0) return;
        length = size_t(int64_t{rowBytes} * (height - 1) + int64_t{width} * 4);
        bytes.reset(new uint8_t[length]);
        for (size_t i = 0; i < length; ++i) bytes[i] = uint8_t(seed + i * 13);
        before.assign(bytes.get(), bytes.get() + length);
        def.data = reinterpret_cast<PF_Pixel*>(bytes.get());
    }
    bool Unchanged() const { return std::equal(before.begin(), before.end(), bytes.get()); }
    // Whether byte i lies in a pixel of some row.  The engine starts row r
    // at r x rowbytes rounded down to a whole pixel, the host's copy at
    // r x rowbytes itself; they differ only for a stride that is not one.
    bool InPixel(size_t i) const {
        const size_t stride = size_t(def.rowbytes), rowLength = size_t(def.width) * 4;
        for (size_t row : {i / stride, i / stride + 1}) {
            if (row >= size_t(def.height)) continue;
            const size_t exact = row * stride, whole = exact - exact % 4;
            if ((i >= exact && i < exact + rowLength) || (i >= whole && i < whole + rowLength)) {
                return true;
            }
        }
        return false;
    }

    PF_LayerDef def{};
    std::unique_ptr<uint8_t[]> bytes;
    std::vector<uint8_t> before;
    size_t length = 0;
};

class PluginSession {
public:
    explicit PluginSession(fuzz::FuzzInput& in) : in_(in) {
        // Every input starts with the engine having simulated nothing.
        Filter_InitPlugin();
        host_.SetEntry(EntryPointFunc);
        Configure();
    }

    void Run() {
        for (int n = 0; n < kMaxCommands && !in_.Empty(); ++n) {
            const uint8_t kind = in_.Byte();
            switch (kind % 8) {
                case 0: Send(PF_Cmd_ABOUT); break;
                case 1: Send(PF_Cmd_GLOBAL_SETUP); break;
                case 2:
                    // A host sets an effect's parameters up once.
                    if (!paramsSent_) Send(PF_Cmd_PARAMS_SETUP);
                    paramsSent_ = true;
                    break;
                case 3: SendOther(static_cast<PF_Cmd>(in_.U32())); break;
                case 4: SetParameter(); break;
                default: Render(); break;
            }
        }
    }

private:
    // The host as it is for the whole input: who it is, its timing, what it
    // refuses and what it withholds.
    void Configure() {
        constexpr A_long kApplications[] = {0x5050726F, 0x50724D72, 0x46584146, 0};
        host_.SetApplicationId(kApplications[in_.Byte() % 4]);
        host_.SetPluginId(static_cast<AEGP_PluginID>(in_.U32()));
        constexpr A_long kSteps[] = {1, 2, 100, 1000, -1, -4, 0, INT_MIN, INT_MAX, 3};
        const A_long step = kSteps[in_.Byte() % 10];
        const A_u_long scale = in_.U32();
        host_.SetTiming(step, scale, static_cast<A_long>(in_.U32()));
        const int refusals = in_.Byte() % 4;
        for (int i = 0; i < refusals; ++i) {
            const Call call = static_cast<Call>(in_.Byte() % kCallKinds);
            const int nth = in_.Int(0, 6);
            const PF_Err err = in_.Bool() ? PF_Err_BAD_CALLBACK_PARAM : PF_Err_OUT_OF_MEMORY;
            if (call == Call::ReleaseSuite) releasesRefused_ = true;
            if (in_.Bool() && (call == Call::CheckoutParam || call == Call::CheckinParam)) {
                host_.RefuseParam(call, in_.Int(0, 10), err);
            } else {
                host_.Refuse(call, nth, err);
            }
        }
        const uint8_t withheld = in_.Byte();
        for (int i = 0; i < 4; ++i) {
            if (withheld & (1 << i)) host_.WithholdSuite(kSuites[i]);
        }
        if (withheld & 0x10) host_.WithholdBasicSuite();
    }

    void SetParameter() {
        const PF_ParamIndex index = in_.Int(2, 9);
        if (index == 2) {
            if (in_.Bool()) {
                // A point's keys are finite numbers (the host interpolates
                // them to 16.16 fixed point); only sliders get any value.
                std::vector<standin::Key> x = Keys(/*numbers=*/true);
                host_.AnimatePoint(2, std::move(x), Keys(true));
            } else {
                const PF_Fixed x = static_cast<PF_Fixed>(in_.U32());
                host_.SetPoint(2, x, static_cast<PF_Fixed>(in_.U32()));
            }
        } else if (in_.Bool()) {
            host_.AnimateSlider(index, Keys());
        } else {
            host_.SetSlider(index, in_.Double());
        }
    }

    // One to three keys at increasing times.
    std::vector<standin::Key> Keys(bool numbers = false) {
        std::vector<standin::Key> keys;
        A_long time = in_.Int(-2000, 2000);
        const int count = 1 + in_.Byte() % 3;
        for (int i = 0; i < count; ++i) {
            const double value = in_.Double();
            keys.push_back({time, numbers && !std::isfinite(value) ? 0.0 : value});
            time += 1 + in_.Int(0, 1000);
        }
        return keys;
    }

    int Side() { return in_.Int(-2, kMaxSide); }

    int RowBytes(int width) {
        const int tight = 4 * (width > 0 ? width : 0);
        switch (in_.Byte() % 4) {
            case 0: return tight + in_.Int(1, 40);
            case 1: return in_.Int(-4, tight);
            default: return tight;
        }
    }

    void Send(PF_Cmd cmd, PF_LayerDef* output = nullptr) {
        fuzz::Trace("command %d\n", cmd);
        host_.Send(cmd, output);
        CheckBalances();
    }

    // Any command number; the two that need the host's protocol (parameter
    // setup once, a render with its worlds) go their own ways.
    void SendOther(PF_Cmd cmd) {
        if (cmd != PF_Cmd_PARAMS_SETUP && cmd != PF_Cmd_RENDER) Send(cmd);
    }

    void Render() {
        if (!paramsSent_ || host_.Declared().size() != kDeclared) return;
        const int width = Side(), height = Side();
        const int rowBytes = RowBytes(width);
        World input(width, height, rowBytes, in_.Byte());
        const bool sameSize = in_.Byte() % 4 != 0;
        const int outWidth = sameSize ? width : Side();
        const int outHeight = sameSize ? height : Side();
        World output(outWidth, outHeight, RowBytes(outWidth), 0xA5);
        host_.SetInputLayer(input.def);
        const int sourceWidth = Side(), sourceHeight = Side();
        World source(sourceWidth, sourceHeight, 4 * kMaxSide, 0x3C);
        if (in_.Bool()) host_.SetSourceLayer(source.def);
        if (!PickTime()) return;

        fuzz::Trace("render input %d x %d (%d), output %d x %d (%d), time %d step %d\n",
                    input.def.width, input.def.height, input.def.rowbytes, output.def.width,
                    output.def.height, output.def.rowbytes, host_.InData().current_time,
                    host_.InData().time_step);
        const PF_Err err = host_.Send(PF_Cmd_RENDER, &output.def);
        fuzz::Trace("  result %d\n", err);
        CheckBalances();
        FUZZ_CHECK(input.Unchanged());
        for (size_t i = 0; i < output.length; ++i) {
            if (!output.InPixel(i)) FUZZ_CHECK(output.bytes[i] == output.before[i]);
        }
        // The engine took the frame: every pixel went through it.
        if (err == PF_Err_NONE && outWidth == width && outHeight == height && output.length > 0) {
            for (int r = 0; r < outHeight; ++r) {
                const size_t start = size_t(r) * size_t(output.def.rowbytes);
                const uint8_t* row = output.bytes.get() + (start - start % 4);
                for (int x = 0; x < outWidth; ++x) FUZZ_CHECK(row[4 * x] == 255);
            }
        }
    }

    // A current time whose frame the engine can reach within the steps left;
    // false when this timing has no such time.
    bool PickTime() {
        const A_long step = host_.InData().time_step;
        const int frame = in_.Int(-6, 10);
        A_long time = static_cast<A_long>(uint32_t(frame) * uint32_t(step));
        if (in_.Byte() % 8 == 0) time = static_cast<A_long>(in_.U32());
        host_.SetCurrentTime(time);
        if (step == 0) return true;  // no frame number: refused by the plug-in
        const int64_t index = int64_t{time} / step;
        if (index > INT_MAX) return true;  // likewise
        const int64_t cost = index >= 0 ? index + 1 : 1;
        if (cost > stepsLeft_) return false;
        stepsLeft_ -= cost;
        return true;
    }

    void CheckBalances() const {
        FUZZ_CHECK(host_.OutstandingCheckouts() == 0);
        FUZZ_CHECK(host_.LiveBlocks() == 0);
        if (releasesRefused_) return;
        for (const char* suite : kSuites) FUZZ_CHECK(host_.SuiteBalance(suite) == 0);
    }

    fuzz::FuzzInput& in_;
    standin::Host host_;
    bool paramsSent_ = false;
    bool releasesRefused_ = false;
    int64_t stepsLeft_ = kStepBudget;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzInput in(data, size);
    PluginSession(in).Run();
    return 0;
}
