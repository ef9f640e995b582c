// The render: what reaches the engine, the frame arithmetic, and the host
// copy when the output is another size.
#include <cstring>
#include <limits>
#include <vector>

#include "EngineCallbacks.h"
#include "PluginFixture.h"

namespace {

using standin::Call;

// A started plug-in with a 6 x 4 input layer (row stride of 7 pixels) and an
// output of the same size (stride 8 pixels).
class RenderTest : public PluginTest {
protected:
    void SetUp() override {
        StartPlugin();
        for (std::size_t i = 0; i < input.size(); ++i) {
            input[i] = {uint8_t(i), uint8_t(i + 1), uint8_t(i + 2), uint8_t(i + 3)};
        }
        host.SetInputLayer({input.data(), 7 * 4, 6, 4, 0});
        host.SetTiming(10, 300, 1000);
    }

    PF_LayerDef Output() { return {output.data(), 8 * 4, 6, 4, 0}; }

    std::vector<PF_Pixel> input = std::vector<PF_Pixel>(7 * 4);
    std::vector<PF_Pixel> output = std::vector<PF_Pixel>(8 * 4, PF_Pixel{1, 2, 3, 4});
};

TEST_F(RenderTest, HandsGeometrySettingsAndBuffersToTheEngine) {
    // Drop at pixel (10, 20): the raw 16.16 values travel as floats.
    host.SetPoint(quindo::DROP_COORDINATE_POINT, 10 * 65536, 20 * 65536);
    host.SetSlider(quindo::DROP_DENSITY_SLIDER, 0.95);
    host.SetSlider(quindo::LIGHT_SLIDER, 0.25);
    PF_LayerDef out = Output();

    EXPECT_EQ(host.RenderFrame(7, &out), PF_Err_NONE);

    EXPECT_EQ(quindo::gFrameWidth, 6);
    EXPECT_EQ(quindo::gFrameHeight, 4);
    EXPECT_EQ(quindo::gFrameRowBytes, 28);
    ASSERT_EQ(gEngine.setParameters.size(), 1u);
    const SetParametersCall& set = gEngine.setParameters[0];
    EXPECT_EQ(set.width, 6);
    EXPECT_EQ(set.height, 4);
    EXPECT_EQ(set.rowBytes, 28);
    EXPECT_EQ(set.dropX, 655360.0f);
    EXPECT_EQ(set.dropY, 1310720.0f);
    EXPECT_EQ(set.density, 0.95f); // the float nearest 0.95: 0.949999988079071
    // Unset sliders keep their declared defaults.
    EXPECT_EQ(set.strength, 0.5f);
    EXPECT_EQ(set.viscosity, 0.2f);
    EXPECT_EQ(set.tension, 0.5f);
    EXPECT_EQ(set.resistance, 0.7f);
    EXPECT_EQ(set.inertia, 0.5f);
    EXPECT_EQ(set.light, 0.25f);

    ASSERT_EQ(gEngine.processFrame.size(), 1u);
    const ProcessFrameCall& frame = gEngine.processFrame[0];
    EXPECT_EQ(frame.source, reinterpret_cast<const unsigned char*>(input.data()));
    EXPECT_EQ(frame.destination, reinterpret_cast<unsigned char*>(output.data()));
    EXPECT_EQ(frame.sourceRowBytes, 28);
    EXPECT_EQ(frame.destinationRowBytes, 32);
    EXPECT_EQ(frame.width, 6);
    EXPECT_EQ(frame.height, 4);
    EXPECT_EQ(frame.getLayer, &quindo::GetLayerFrame);
    EXPECT_EQ(frame.releaseLayer, &quindo::ReleaseLayerFrame);
    EXPECT_EQ(frame.getParams, &quindo::GetFrameParams);
    EXPECT_EQ(frame.context, &host.InData());
    EXPECT_EQ(frame.frameIndex, 7);     // current time 70 / step 10
    EXPECT_EQ(frame.frameCount, 100);   // total time 1000 / step 10
    EXPECT_TRUE(host.CallsOf(Call::WorldCopy).empty());
    EXPECT_EQ(host.SuiteBalance(kPFWorldTransformSuite), 0);
}

// The engine calls back inside Filter_ProcessFrame with the render's own
// in-data as context.
TEST_F(RenderTest, CallbacksWorkInsideTheEngineCall) {
    host.SetSlider(quindo::TENSION_SLIDER, 0.125);
    float values[8] = {};
    int result = 1;
    gEngine.duringProcess = [&](const ProcessFrameCall& call) {
        result = call.getParams(call.context, 0, &values[0], &values[1], &values[2], &values[3],
                                &values[4], &values[5], &values[6], &values[7]);
    };
    PF_LayerDef out = Output();
    EXPECT_EQ(host.RenderFrame(3, &out), PF_Err_NONE);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(values[5], 0.125f);
    EXPECT_EQ(host.OutstandingCheckouts(), 0u);
}

// frameIndex = current_time / time_step and frameCount = |total_time /
// time_step|, both truncating toward zero.
struct TimingCase {
    A_long currentTime, timeStep, totalTime;
    int frameIndex, frameCount;
};

class FrameTiming : public RenderTest, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(FrameTiming, DividesTheHostTimesByTheStep) {
    const TimingCase& c = GetParam();
    host.SetTiming(c.timeStep, 600, c.totalTime);
    host.SetCurrentTime(c.currentTime);
    PF_LayerDef out = Output();
    EXPECT_EQ(host.Send(PF_Cmd_RENDER, &out), PF_Err_NONE);
    ASSERT_EQ(gEngine.processFrame.size(), 1u);
    EXPECT_EQ(gEngine.processFrame[0].frameIndex, c.frameIndex);
    EXPECT_EQ(gEngine.processFrame[0].frameCount, c.frameCount);
}

INSTANTIATE_TEST_SUITE_P(
    Times, FrameTiming,
    ::testing::Values(TimingCase{0, 1, 100, 0, 100},
                      TimingCase{7 * 40, 40, 400, 7, 10},
                      TimingCase{7, 2, 100, 3, 50},       // 3.5 -> 3
                      TimingCase{-3, 2, 100, -1, 50},     // -1.5 -> -1, not -2
                      TimingCase{8, 4, 100, 2, 25},
                      TimingCase{8, -4, 100, -2, 25},     // the count drops its sign
                      TimingCase{-8, -4, -101, 2, 25}));  // -101 / -4 = 25.25 -> 25

// Times that give no frame number: nothing reaches the engine, the output and
// the cache stay as they were.
class UnusableTiming : public RenderTest, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(UnusableTiming, IsRefusedBeforeTheEngine) {
    const TimingCase& c = GetParam();
    host.SetTiming(c.timeStep, 600, c.totalTime);
    host.SetCurrentTime(c.currentTime);
    const std::vector<PF_Pixel> before = output;
    PF_LayerDef out = Output();

    EXPECT_EQ(host.Send(PF_Cmd_RENDER, &out), PF_Err_BAD_CALLBACK_PARAM);

    EXPECT_TRUE(gEngine.setParameters.empty());
    EXPECT_TRUE(gEngine.processFrame.empty());
    EXPECT_EQ(std::memcmp(output.data(), before.data(), output.size() * sizeof(PF_Pixel)), 0);
    EXPECT_EQ(quindo::gFrameWidth, -1);
}

constexpr A_long kMin = std::numeric_limits<A_long>::min();

INSTANTIATE_TEST_SUITE_P(Times, UnusableTiming,
                         ::testing::Values(TimingCase{10, 0, 100, 0, 0},
                                           TimingCase{0, 0, 0, 0, 0},
                                           TimingCase{kMin, -1, 10, 0, 0},  // 2^31
                                           TimingCase{0, 1, kMin, 0, 0}));  // |-2^31|

// The engine refuses a frame it cannot hold; the render must not report a
// frame it did not produce as done.
TEST_F(RenderTest, AFrameTheEngineRefusesFailsTheRender) {
    gEngine.processResult = -1;
    PF_LayerDef out = Output();
    EXPECT_EQ(host.RenderFrame(1, &out), PF_Err_BAD_CALLBACK_PARAM);
}

// An output of another size gets the host's copy of the input; the engine
// still receives the geometry and the settings.
TEST_F(RenderTest, AnotherOutputSizeIsCopiedByTheHost) {
    std::vector<PF_Pixel> small(3 * 2);
    PF_LayerDef out{small.data(), 3 * 4, 3, 2, 0};

    EXPECT_EQ(host.RenderFrame(2, &out), PF_Err_NONE);

    ASSERT_EQ(gEngine.setParameters.size(), 1u);
    EXPECT_EQ(gEngine.setParameters[0].width, 6);
    EXPECT_TRUE(gEngine.processFrame.empty());
    const auto copies = host.CallsOf(Call::WorldCopy);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].pointer, &out);
    // The host's copy scales to the nearest pixel: (1, 1) comes from (2, 2),
    // which is pixel 2 x 7 + 2 = 16 of the input.
    EXPECT_EQ(small[1 * 3 + 1].alpha, 16);
    EXPECT_EQ(host.SuiteBalance(kPFWorldTransformSuite), 0);
}

// A render after a 6 x 4 one, in which one of the input's width, height and
// row stride, or the output's width or height, differs.  Every render takes
// the whole input geometry anew, and the engine gets the frame only when both
// of the output's sides match the input's.
struct SizeChangeCase {
    const char* name;
    int inWidth, inHeight, inRowPixels, outWidth, outHeight;
    bool toEngine;
};

void PrintTo(const SizeChangeCase& c, std::ostream* os) {
    *os << c.name;
}

class SizeChange : public RenderTest, public ::testing::WithParamInterface<SizeChangeCase> {};

TEST_P(SizeChange, TakesTheNewGeometryAndCopiesUnlessBothSidesMatch) {
    const SizeChangeCase& c = GetParam();
    PF_LayerDef first = Output();
    ASSERT_EQ(host.RenderFrame(1, &first), PF_Err_NONE);
    std::vector<PF_Pixel> changed(8 * 4, PF_Pixel{9, 9, 9, 9});
    host.SetInputLayer({changed.data(), c.inRowPixels * 4, c.inWidth, c.inHeight, 0});
    PF_LayerDef out{output.data(), 8 * 4, c.outWidth, c.outHeight, 0};
    host.ClearCalls();
    gEngine = FakeEngine{};

    EXPECT_EQ(host.RenderFrame(2, &out), PF_Err_NONE);

    EXPECT_EQ(quindo::gFrameWidth, c.inWidth);
    EXPECT_EQ(quindo::gFrameHeight, c.inHeight);
    EXPECT_EQ(quindo::gFrameRowBytes, c.inRowPixels * 4);
    ASSERT_EQ(gEngine.setParameters.size(), 1u);
    EXPECT_EQ(gEngine.setParameters[0].width, c.inWidth);
    EXPECT_EQ(gEngine.setParameters[0].height, c.inHeight);
    EXPECT_EQ(gEngine.setParameters[0].rowBytes, c.inRowPixels * 4);
    EXPECT_EQ(gEngine.processFrame.size(), c.toEngine ? 1u : 0u);
    EXPECT_EQ(host.CallsOf(Call::WorldCopy).size(), c.toEngine ? 0u : 1u);
    if (c.toEngine && !gEngine.processFrame.empty()) {
        const ProcessFrameCall& frame = gEngine.processFrame[0];
        EXPECT_EQ(frame.width, c.inWidth);
        EXPECT_EQ(frame.height, c.inHeight);
        EXPECT_EQ(frame.sourceRowBytes, c.inRowPixels * 4);
    }
}

INSTANTIATE_TEST_SUITE_P(
    OneSide, SizeChange,
    ::testing::Values(SizeChangeCase{"OutputNarrower", 6, 4, 7, 5, 4, false},
                      SizeChangeCase{"OutputShorter", 6, 4, 7, 6, 3, false},
                      SizeChangeCase{"InputNarrower", 5, 4, 7, 5, 4, true},
                      SizeChangeCase{"InputShorter", 6, 3, 7, 6, 3, true},
                      SizeChangeCase{"InputRowsWider", 6, 4, 8, 6, 4, true}),
    [](const ::testing::TestParamInfo<SizeChangeCase>& info) { return info.param.name; });

TEST_F(RenderTest, TheHostCopysErrorIsTheResult) {
    host.Refuse(Call::WorldCopy, 0, PF_Err_OUT_OF_MEMORY);
    std::vector<PF_Pixel> small(3 * 2);
    PF_LayerDef out{small.data(), 3 * 4, 3, 2, 0};
    EXPECT_EQ(host.RenderFrame(2, &out), PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(host.SuiteBalance(kPFWorldTransformSuite), 0);
}

// Without a basic suite the render ends before it touches the cache.
TEST_F(RenderTest, NoBasicSuiteEndsTheRenderBeforeAnything) {
    host.WithholdBasicSuite();
    PF_LayerDef out = Output();
    EXPECT_EQ(host.RenderFrame(2, &out), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(quindo::gFrameWidth, -1);
    EXPECT_TRUE(gEngine.setParameters.empty());
}

}  // namespace
