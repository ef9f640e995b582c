// Filter_ProcessFrame: which steps a request runs, and what reaches the
// host's rows.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Grid.h"
#include "Settings.h"
#include "quindoWaveLib.h"

namespace {

// Records every settings request: the frame offset and the frame that the
// step follows (gLastFrame while it runs).
struct Recorder {
    std::vector<int> offsets;
    std::vector<int> lastFrames;
    float density = 0.5f;
};

int Record(void* context, int offset, float* dropX, float* dropY, float* density,
           float* strength, float* viscosity, float* tension, float* resistance, float* inertia) {
    Recorder& r = *static_cast<Recorder*>(context);
    r.offsets.push_back(offset);
    r.lastFrames.push_back(gLastFrame);
    *dropX = 20.0f * 65536;
    *dropY = 15.0f * 65536;
    *density = r.density;
    *strength = 0.5f;
    *viscosity = 0.2f;
    *tension = 0.5f;
    *resistance = 0.7f;
    *inertia = 0.5f;
    return -1;  // the engine ignores the result
}

// Host row r starts at r x stride bytes rounded down to a whole pixel.
size_t RowStart(int r, int stride) {
    return size_t(r) * stride / 4 * 4;
}

constexpr int kWidth = 40;
constexpr int kHeight = 30;

class SequencingTest : public testing::Test {
protected:
    void SetUp() override {
        Filter_InitPlugin();
        input.assign(kHeight * inStride, 0);
        for (size_t k = 0; k < input.size(); ++k) input[k] = uint8_t(k * 31 + 7);
        output.assign(kHeight * outStride, 0xCD);
    }
    int Request(int frame) {
        recorder.offsets.clear();
        recorder.lastFrames.clear();
        Filter_SetParameters(kWidth, kHeight, inStride, 20.0f * 65536, 15.0f * 65536, 0.5f, 0.5f,
                             0.2f, 0.5f, 0.7f, 0.5f, 0.6f);
        return Filter_ProcessFrame(input.data(), output.data(), inStride, outStride, kWidth,
                                   kHeight, nullptr, nullptr, Record, &recorder, frame, 1000);
    }

    // Row padding on both sides, and an input stride that is not a multiple of 4.
    int inStride = kWidth * 4 + 13;
    int outStride = kWidth * 4 + 8;
    std::vector<uint8_t> input, output;
    Recorder recorder;
};

struct FrameRequest {
    int frame;
    std::vector<int> offsets;     // offsets seen by the settings callback, in order
    std::vector<int> lastFrames;  // gLastFrame during each of those steps
};

// Frame 0 is one step; since gLastFrame = 0 also means "nothing simulated",
// frame 1 after it replays two; 2 and 3 are single steps.  10 after 9 is one
// step, 9 after 10 a replay of ten.  Negative frames replay nothing; the
// frame after one is still sequential.
const std::vector<FrameRequest> kRequests[] = {
    {{0, {0}, {-1}}, {1, {-1, 0}, {-1, 0}}, {2, {0}, {1}}, {3, {0}, {2}}},
    {{9, {-9, -8, -7, -6, -5, -4, -3, -2, -1, 0}, {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
     {10, {0}, {9}},
     {9, {-9, -8, -7, -6, -5, -4, -3, -2, -1, 0}, {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
     {9, {-9, -8, -7, -6, -5, -4, -3, -2, -1, 0}, {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8}}},
    {{-3, {}, {}}, {-2, {0}, {-3}}, {-1, {0}, {-2}}, {0, {0}, {-1}}, {-5, {}, {}}},
};

TEST_F(SequencingTest, StepsOrReplaysByTheFrameLastRendered) {
    for (const auto& sequence : kRequests) {
        Filter_InitPlugin();
        for (const FrameRequest& r : sequence) {
            SCOPED_TRACE(testing::Message() << "frame " << r.frame);
            ASSERT_EQ(Request(r.frame), 0);
            EXPECT_EQ(recorder.offsets, r.offsets);
            EXPECT_EQ(recorder.lastFrames, r.lastFrames);
            EXPECT_EQ(gLastFrame, r.frame);
        }
    }
}

TEST_F(SequencingTest, WritesOpaquePixelsAndLeavesRowPaddingAlone) {
    ASSERT_EQ(Request(0), 0);
    for (int r = 0; r < kHeight; ++r) {
        for (int x = 0; x < kWidth; ++x) EXPECT_EQ(output[RowStart(r, outStride) + 4 * x], 255);
        for (int b = kWidth * 4; b < outStride; ++b) ASSERT_EQ(output[RowStart(r, outStride) + b], 0xCD);
    }
    // Frame 0 has no drop (its step follows frame -1): the surface has barely
    // moved and the output is the input's colour bytes, nearly unchanged.
    for (int r = 0; r < kHeight; ++r) {
        for (int x = 0; x < kWidth; ++x) {
            for (int c = 1; c < 4; ++c) {
                const int in = input[RowStart(r, inStride) + 4 * x + c];
                ASSERT_NEAR(output[RowStart(r, outStride) + 4 * x + c], in, 8) << r << "," << x;
            }
        }
    }
}

// Input padding is never read: changing it changes nothing.
TEST_F(SequencingTest, NeverReadsInputRowPadding) {
    for (int f = 0; f <= 6; ++f) ASSERT_EQ(Request(f), 0);
    const std::vector<uint8_t> first = output;
    for (int r = 0; r < kHeight; ++r) {
        const size_t end = r + 1 < kHeight ? RowStart(r + 1, inStride) : input.size();
        for (size_t b = RowStart(r, inStride) + kWidth * 4; b < end; ++b) input[b] ^= 0xFF;
    }
    ASSERT_EQ(Request(6), 0);  // a replay of the same frame
    EXPECT_EQ(output, first);
}

// A replayed frame depends only on the size and the settings of frames
// 0..f: the same bytes as when the frames were played in order.
TEST_F(SequencingTest, AReplayGivesTheFramePlayedInOrder) {
    recorder.density = 1.0f;
    for (int f = 0; f <= 12; ++f) ASSERT_EQ(Request(f), 0);
    const std::vector<uint8_t> inOrder = output;
    ASSERT_EQ(Request(3), 0);
    ASSERT_NE(output, inOrder);
    ASSERT_EQ(Request(12), 0);
    EXPECT_EQ(output, inOrder);
}

struct Refusal {
    const char* what;
    int width, height, inStride, outStride;
    bool nullInput, nullOutput, nullCallback;
};

const Refusal kRefusals[] = {
    {"width one pixel off", kWidth + 1, kHeight, kWidth * 4 + 4, kWidth * 4 + 4, false, false, false},
    {"height one pixel off", kWidth, kHeight - 1, kWidth * 4, kWidth * 4, false, false, false},
    {"input rows shorter than a row of pixels", kWidth, kHeight, kWidth * 4 - 1, kWidth * 4, false, false, false},
    {"output rows shorter than a row of pixels", kWidth, kHeight, kWidth * 4, kWidth * 4 - 4, false, false, false},
    {"negative stride", kWidth, kHeight, -kWidth * 4, kWidth * 4, false, false, false},
    {"no input", kWidth, kHeight, kWidth * 4, kWidth * 4, true, false, false},
    {"no output", kWidth, kHeight, kWidth * 4, kWidth * 4, false, true, false},
    {"no settings callback", kWidth, kHeight, kWidth * 4, kWidth * 4, false, false, true},
};

TEST_F(SequencingTest, RefusesFramesItCannotHandleAndTouchesNothing) {
    ASSERT_EQ(Request(4), 0);
    for (const Refusal& c : kRefusals) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> out(kHeight * (kWidth + 1) * 4 + 64, 0xEE);
        recorder.offsets.clear();
        const int result = Filter_ProcessFrame(
            c.nullInput ? nullptr : input.data(), c.nullOutput ? nullptr : out.data(), c.inStride,
            c.outStride, c.width, c.height, nullptr, nullptr, c.nullCallback ? nullptr : Record,
            &recorder, 5, 0);
        EXPECT_EQ(result, -1);
        EXPECT_TRUE(recorder.offsets.empty());
        EXPECT_EQ(gLastFrame, 4);
        for (uint8_t b : out) ASSERT_EQ(b, 0xEE);
    }
}

// A replay of more than 2^20 steps is refused like a frame of another size:
// nothing read, written or called.  The one step after the last frame is
// never refused, whatever its index, and negative indices replay nothing.
TEST_F(SequencingTest, RefusesReplaysOfMoreThanTwoToTheTwentySteps) {
    ASSERT_EQ(Request(4), 0);
    for (int frame : {1 << 20, 2147483647}) {
        SCOPED_TRACE(frame);
        output.assign(output.size(), 0xCD);
        EXPECT_EQ(Request(frame), -1);
        EXPECT_TRUE(recorder.offsets.empty());
        EXPECT_EQ(gLastFrame, 4);
        for (uint8_t b : output) ASSERT_EQ(b, 0xCD);
    }
    gLastFrame = 1 << 21;
    ASSERT_EQ(Request((1 << 21) + 1), 0);
    EXPECT_EQ(recorder.offsets, std::vector<int>{0});
    ASSERT_EQ(Request(-2147483647 - 1), 0);
    EXPECT_TRUE(recorder.offsets.empty());
}

// Zero and negative sizes are refused as well, also when the last
// Filter_SetParameters named them.
TEST_F(SequencingTest, RefusesEmptyFrames) {
    for (const auto& size : {std::pair<int, int>{0, 10}, {10, 0}, {-3, 10}, {10, -3}}) {
        Filter_SetParameters(size.first, size.second, 64, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        uint8_t out[64] = {};
        EXPECT_EQ(Filter_ProcessFrame(input.data(), out, 64, 64, size.first, size.second, nullptr,
                                      nullptr, Record, &recorder, 0, 0),
                  -1);
    }
}

// The settings callback gets the context back unchanged, and the unused
// layer callbacks and frame count change nothing.
TEST_F(SequencingTest, UnusedArgumentsChangeNothing) {
    for (int f = 0; f <= 3; ++f) ASSERT_EQ(Request(f), 0);
    const std::vector<uint8_t> first = output;
    Filter_InitPlugin();
    for (int f = 0; f <= 3; ++f) {
        Filter_SetParameters(kWidth, kHeight, 999, 20.0f * 65536, 15.0f * 65536, 0.0f, 0.5f, 0.2f,
                             0.5f, 0.7f, 0.5f, 0.6f);
        auto getLayer = reinterpret_cast<GetLayerFrame>(0x1234);
        auto release = reinterpret_cast<ReleaseLayerFrame>(0x5678);
        ASSERT_EQ(Filter_ProcessFrame(input.data(), output.data(), inStride, outStride, kWidth,
                                      kHeight, getLayer, release, Record, &recorder, f, -77),
                  0);
    }
    EXPECT_EQ(output, first);
}

}  // namespace
