// The engine's exported interface under arbitrary calls: sequences of
// Filter_InitPlugin, Filter_SetParameters, Filter_ProcessFrame and
// Filter_FinalizePlugin with any sizes, strides, settings and frame indices,
// and a settings callback that answers with any values and any result.
//
// Host buffers are exactly as long as their geometry needs (the last row ends
// at its last pixel), so the sanitizers see any access past them.  Besides
// the sanitizers' reports, every frame is checked against the interface's
// promises: a refusal (-1) exactly when the frame cannot be handled, and then
// nothing written; on success every pixel written with alpha 255 and no
// channel below 1, the bytes between rows untouched, the input unchanged, and
// the callback asked only for the frames of this request, in order.
//
// Frames stay small and each input simulates a bounded number of steps, so
// that one input runs in milliseconds.
#include <algorithm>
#include <climits>
#include <iterator>
#include <memory>
#include <vector>

#include "FuzzInput.h"
#include "quindoWaveLib.h"

namespace {

constexpr int kMaxSide = 40;       // frames up to 40 x 40 pixels
constexpr int kStepBudget = 24;    // simulation steps per input
constexpr int kMaxOperations = 24;

// Sizes for Filter_SetParameters beyond any frame: the engine must refuse
// to lay out pictures for them without allocating what they would need.
constexpr int kHugeSides[] = {INT_MAX, INT_MIN, -1, 46341, 1 << 20, 65536};

// What the settings callback answers, and what it saw.
struct ParamsFeed {
    std::vector<float> values;  // eight per call, cycled
    std::vector<int> results;   // cycled
    bool open = false;          // a Filter_ProcessFrame call is running
    int calls = 0;
    int firstOffset = 0;
    int lastOffset = 0;
};

int FeedParams(void* context, int offset, float* dropX, float* dropY, float* density,
               float* strength, float* viscosity, float* tension, float* resistance,
               float* inertia) {
    ParamsFeed& feed = *static_cast<ParamsFeed*>(context);
    FUZZ_CHECK(feed.open);  // the engine keeps no callback past its call
    // Offsets of one request run up by one to the frame itself.
    FUZZ_CHECK(offset <= 0);
    if (feed.calls == 0) {
        feed.firstOffset = offset;
    } else {
        FUZZ_CHECK(offset == feed.lastOffset + 1);
    }
    feed.lastOffset = offset;
    float* const outputs[] = {dropX, dropY, density, strength, viscosity, tension, resistance,
                              inertia};
    const size_t base = (size_t(feed.calls) * 8) % feed.values.size();
    for (int i = 0; i < 8; ++i) *outputs[i] = feed.values[base + i];
    return feed.results[size_t(feed.calls++) % feed.results.size()];
}

// A host frame buffer: `height` rows `stride` bytes apart, the last one
// ending at its last pixel.  Null for a geometry that holds no pixel.
struct HostBuffer {
    HostBuffer(int width, int height, int stride) {
        if (width <= 0 || height <= 0 || stride <= 0) return;
        const int64_t rowOffset = int64_t{stride} * (height - 1);
        length = size_t(rowOffset - rowOffset % 4 + int64_t{width} * 4);
        bytes.reset(new uint8_t[length]);
    }
    bool Holds(const std::vector<uint8_t>& expected) const {
        return std::equal(expected.begin(), expected.end(), bytes.get());
    }
    std::unique_ptr<uint8_t[]> bytes;
    size_t length = 0;
};

class EngineSession {
public:
    explicit EngineSession(fuzz::FuzzInput& in) : in_(in) {
        // Every input starts from the same engine state: nothing simulated
        // and a small frame laid out.
        Filter_InitPlugin();
        const float defaults[9] = {4 * 65536.0f, 3 * 65536.0f, 0.95f, 0.5f, 0.2f, 0.5f, 0.7f,
                                   0.5f, 0.6f};
        SetParameters(8, 6, 32, defaults);
    }

    void Run() {
        for (int n = 0; n < kMaxOperations && !in_.Empty(); ++n) {
            const uint8_t op = in_.Byte();
            switch (op % 8) {
                case 0: Filter_InitPlugin(); break;
                case 1: case 2: {
                    // Operands are read in order, width first.
                    const bool huge = op % 8 == 2;
                    const int width = huge ? PickHugeOrSide() : PickSide();
                    SetParameters(width, huge ? PickHugeOrSide() : PickSide());
                    break;
                }
                case 7: Filter_FinalizePlugin(); break;
                default: ProcessFrame(); break;
            }
        }
    }

private:
    int PickSide() { return in_.Int(-2, kMaxSide); }

    int PickHugeOrSide() {
        return in_.Bool() ? kHugeSides[in_.Byte() % std::size(kHugeSides)]
                          : PickSide();
    }

    void SetParameters(int width, int height) {
        const int rowBytes = static_cast<int>(in_.U32());
        float v[9];
        for (float& f : v) f = in_.Float();
        SetParameters(width, height, rowBytes, v);
    }

    void SetParameters(int width, int height, int rowBytes, const float v[9]) {
        fuzz::Trace("set parameters %d x %d\n", width, height);
        FUZZ_CHECK(Filter_SetParameters(width, height, rowBytes, v[0], v[1], v[2], v[3], v[4],
                                        v[5], v[6], v[7], v[8]) == 0);
        setWidth_ = width;
        setHeight_ = height;
    }

    // Mostly the frame after the last one (the sequential path), else any
    // frame; a request that could cost more steps than are left becomes a
    // negative frame, which costs at most one.
    int PickFrame() {
        int frame;
        switch (in_.Byte() % 8) {
            case 0: case 1: case 2: frame = lastFrame_ + 1; break;
            case 3: frame = lastFrame_; break;
            case 4: frame = in_.Int(-40, 12); break;
            case 5: {
                constexpr int kFar[] = {INT_MIN, INT_MIN + 1, -1, -(1 << 30), INT_MAX - 1};
                frame = kFar[in_.Byte() % 5];
                break;
            }
            default: frame = in_.Int(-3, 8); break;
        }
        const int64_t cost = frame >= 0 ? int64_t{frame} + 1 : 1;
        if (cost > stepsLeft_) frame = -1 - in_.Byte();
        stepsLeft_ -= frame >= 0 ? frame + 1 : 1;
        return frame;
    }

    void ProcessFrame() {
        // Mostly the size of the last Filter_SetParameters, when it is small.
        const bool same = in_.Byte() % 4 != 0 && setWidth_ <= kMaxSide && setHeight_ <= kMaxSide;
        const int width = same ? setWidth_ : PickSide();
        const int height = same ? setHeight_ : PickSide();
        const int sourceStride = PickStride(width, height);
        const int destinationStride = PickStride(width, height);
        const uint8_t nulls = in_.Byte();

        HostBuffer source(width, height, sourceStride);
        HostBuffer destination(width, height, destinationStride);
        uint32_t noise = 0x9E3779B9u * (1u + in_.Byte());
        for (size_t i = 0; i < source.length; ++i) {
            noise ^= noise << 13, noise ^= noise >> 17, noise ^= noise << 5;
            source.bytes[i] = uint8_t(noise);
        }
        for (size_t i = 0; i < destination.length; ++i) destination.bytes[i] = uint8_t(0xA5 ^ i);
        const std::vector<uint8_t> sourceBefore(source.bytes.get(),
                                                source.bytes.get() + source.length);
        const std::vector<uint8_t> destinationBefore(destination.bytes.get(),
                                                     destination.bytes.get() + destination.length);
        const unsigned char* sourcePixels = (nulls & 1) ? nullptr : source.bytes.get();
        unsigned char* destinationPixels = (nulls & 2) ? nullptr : destination.bytes.get();
        const GetFrameParams getParams = (nulls & 0x1C) == 0x1C ? nullptr : FeedParams;

        ParamsFeed feed;
        const int sets = 1 + in_.Byte() % 3;
        for (int i = 0; i < sets * 8; ++i) feed.values.push_back(in_.Float());
        const int results = 1 + in_.Byte() % 2;
        for (int i = 0; i < results; ++i) feed.results.push_back(in_.Int(-2, 1));
        const int frame = PickFrame();
        const int frameCount = static_cast<int>(in_.U32());

        fuzz::Trace("frame %d: %d x %d, strides %d and %d, pointers %s%s%s\n", frame, width,
                    height, sourceStride, destinationStride, sourcePixels ? "s" : "-",
                    destinationPixels ? "d" : "-", getParams ? "p" : "-");
        feed.open = true;
        const int result = Filter_ProcessFrame(
            sourcePixels, destinationPixels, sourceStride, destinationStride, width, height,
            reinterpret_cast<GetLayerFrame>(uintptr_t{0xDEAD0}),
            reinterpret_cast<ReleaseLayerFrame>(uintptr_t{0xDEAD8}), getParams, &feed, frame,
            frameCount);
        feed.open = false;
        fuzz::Trace("  result %d after %d settings calls\n", result, feed.calls);

        const bool acceptable = width == setWidth_ && height == setHeight_ && width > 0 &&
                                height > 0 && sourcePixels != nullptr &&
                                destinationPixels != nullptr && getParams != nullptr &&
                                int64_t{sourceStride} >= int64_t{width} * 4 &&
                                int64_t{destinationStride} >= int64_t{width} * 4;
        FUZZ_CHECK(result == (acceptable ? 0 : -1));
        FUZZ_CHECK(source.Holds(sourceBefore));
        if (result != 0) {
            FUZZ_CHECK(feed.calls == 0);
            FUZZ_CHECK(destination.Holds(destinationBefore));
            return;
        }
        // A replay asks for frames 0..frame (offsets -frame..0), a step asks
        // for the frame itself; a negative frame needs no replayed step.
        if (feed.calls > 0) {
            FUZZ_CHECK(feed.lastOffset == 0);
            FUZZ_CHECK(feed.firstOffset >= -(frame > 0 ? frame : 0));
        }
        CheckWrittenFrame(destination, destinationBefore, width, height, destinationStride);
        lastFrame_ = frame;
    }

    // Strides around four bytes a pixel: sometimes short (to be refused),
    // mostly at or a little above it, and for a single row anything.
    int PickStride(int width, int height) {
        const int tight = 4 * (width > 0 ? width : 0);
        switch (in_.Byte() % 8) {
            case 0: return in_.Int(-8, tight);
            case 1: return height == 1 ? INT_MAX : tight + 1;
            case 2: return tight + in_.Int(1, 64);
            default: return tight;
        }
    }

    static void CheckWrittenFrame(const HostBuffer& destination,
                                  const std::vector<uint8_t>& before, int width, int height,
                                  int stride) {
        std::vector<bool> pixelByte(destination.length, false);
        for (int r = 0; r < height; ++r) {
            const int64_t offset = int64_t{stride} * r;
            const size_t start = size_t(offset - offset % 4);
            const uint8_t* row = destination.bytes.get() + start;
            for (int x = 0; x < width; ++x) {
                FUZZ_CHECK(row[4 * x] == 255);
                for (int c = 1; c < 4; ++c) FUZZ_CHECK(row[4 * x + c] >= 1);
            }
            std::fill_n(pixelByte.begin() + start, size_t(width) * 4, true);
        }
        for (size_t i = 0; i < destination.length; ++i) {
            if (!pixelByte[i]) FUZZ_CHECK(destination.bytes[i] == before[i]);
        }
    }

    fuzz::FuzzInput& in_;
    int setWidth_ = 0;
    int setHeight_ = 0;
    int lastFrame_ = 0;
    int64_t stepsLeft_ = kStepBudget;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzInput in(data, size);
    EngineSession(in).Run();
    return 0;
}
