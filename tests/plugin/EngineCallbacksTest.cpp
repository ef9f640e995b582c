// The callbacks through which the engine reads other frames' parameters.
#include <cmath>
#include <limits>

#include "EngineCallbacks.h"
#include "FailingAllocation.h"
#include "PluginFixture.h"

namespace {

using quindo::GetFrameParams;
using quindo::GetLayerFrame;
using quindo::ReleaseLayerFrame;
using standin::Call;

// NaN compares unequal even to itself, so any output that GetFrameParams leaves unwritten fails
// every EXPECT_EQ, including the checks against 0.0f.
constexpr float kUnwritten = std::numeric_limits<float>::quiet_NaN();

class CallbackTest : public PluginTest {
protected:
    // Sets the clock to time 1000 with a step of 100 and a scale of 2997, so offset n reads time
    // 1000 + 100n. It also gives the point and the six sliders known values.
    void SetUp() override {
        StartPlugin();
        host.SetTiming(100, 2997, 100000);
        host.SetCurrentTime(1000);
        // Distinct values, each exact as a float.
        host.SetPoint(quindo::DROP_COORDINATE_POINT, 688128, 1310720); // (10.5, 20) px
        const double sliders[] = {0.125, 0.25, 0.375, 0.5, 0.625, 0.75};
        // The six sliders are taken to have consecutive indices starting at DROP_DENSITY_SLIDER.
        // That is the same order in which GetFrameParams writes values[2] to values[7].
        for (int i = 0; i < 6; ++i) host.SetSlider(quindo::DROP_DENSITY_SLIDER + i, sliders[i]);
    }

    // Refills all eight outputs with NaN before each call, so a value left over from an earlier
    // call cannot pass for a fresh one. Returns GetFrameParams' result code.
    int Fetch(int offset) {
        for (float& v : values) v = kUnwritten;
        return GetFrameParams(&host.InData(), offset, &values[0], &values[1], &values[2],
                              &values[3], &values[4], &values[5], &values[6], &values[7]);
    }

    // Lists the parameter indices of the recorded host calls of one kind, in the order the host
    // saw them.
    std::vector<PF_ParamIndex> Indices(Call call) const {
        std::vector<PF_ParamIndex> indices;
        for (const standin::CallRecord& r : host.CallsOf(call)) indices.push_back(r.index);
        return indices;
    }

    // values[0] and values[1] hold the point's x and y. values[2] to values[7] hold the sliders,
    // density through inertia, at parameter indices 3 to 8.
    float values[8];
};

// Check-outs happen at current_time + offset x time_step, passing the step
// and the scale on unchanged.
struct OffsetCase {
    int offset;
    // The expected check-out time, 1000 + offset × 100.
    A_long time;
};

class CheckoutTime : public CallbackTest, public ::testing::WithParamInterface<OffsetCase> {};

TEST_P(CheckoutTime, IsTheFrameAtTheOffset) {
    EXPECT_EQ(Fetch(GetParam().offset), 0);
    const auto checkouts = host.CallsOf(Call::CheckoutParam);
    // Seven check-outs, one for the point and one for each of the six sliders, at indices 2 to 8.
    // Each is checked back in, in the same order.
    ASSERT_EQ(checkouts.size(), 7u);
    for (std::size_t i = 0; i < checkouts.size(); ++i) {
        EXPECT_EQ(checkouts[i].index, PF_ParamIndex(2 + i));
        EXPECT_EQ(checkouts[i].time, GetParam().time);
        EXPECT_EQ(checkouts[i].timeStep, 100);
        EXPECT_EQ(checkouts[i].timeScale, 2997u);
    }
    EXPECT_EQ(Indices(Call::CheckinParam), (std::vector<PF_ParamIndex>{2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(host.OutstandingCheckouts(), 0u);
}

// With offset -11 the time is 1000 - 1100 = -100: a time before zero is passed on as it is, not
// clamped.
INSTANTIATE_TEST_SUITE_P(Offsets, CheckoutTime,
                         ::testing::Values(OffsetCase{0, 1000}, OffsetCase{-5, 500},  // 1000 - 500
                                           OffsetCase{-10, 0}, OffsetCase{-11, -100},
                                           OffsetCase{3, 1300}));

TEST_F(CallbackTest, GetFrameParamsReadsThePointRawAndTheSlidersAsFloats) {
    // The point comes through as its 16.16 fixed-point integer turned into a float, with no
    // division by 65536.
    EXPECT_EQ(Fetch(0), 0);
    // 10.5 px = 688128 and 20 px = 1310720 in 16.16, not divided.
    const float expected[8] = {688128.0f, 1310720.0f, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(values[i], expected[i]) << i;
}

TEST_F(CallbackTest, GetFrameParamsReadsAnimatedValuesAtTheOffsetsTime) {
    // Density 0 at time 0 rising to 1 at time 1000: offset -5 is time 500.
    host.AnimateSlider(quindo::DROP_DENSITY_SLIDER, {{0, 0.0}, {1000, 1.0}});
    EXPECT_EQ(Fetch(-5), 0);
    // values[2] is density. At time 500 it lies halfway between 0 and 1.
    EXPECT_EQ(values[2], 0.5f);
}

TEST_F(CallbackTest, GetFrameParamsRoundsDoublesToTheNearestFloat) {
    host.SetSlider(quindo::VISCOSITY_SLIDER, 0.95);
    EXPECT_EQ(Fetch(0), 0);
    // 0.95 has no exact float. values[4], viscosity, must hold the float nearest to 0.95.
    EXPECT_EQ(values[4], 0.949999988079071f);
}

// Once a check-out is refused, it and every later parameter read 0.0 and the
// later ones are not checked out; the refused one is still checked in.
struct RefusedCheckoutCase {
    PF_ParamIndex refused;
    // For example, a refused viscosity (index 5) keeps x, y, density and strength, so 4.
    int valuesKept; // outputs before the refused parameter's
    // Both the check-outs and the check-ins must list exactly these indices. Check-outs stop at
    // the refused index, and the refused one is still checked in.
    std::vector<PF_ParamIndex> checkedIn;
};

class RefusedCheckout : public CallbackTest,
                        public ::testing::WithParamInterface<RefusedCheckoutCase> {};

TEST_P(RefusedCheckout, ZeroesThatParameterAndTheRest) {
    const RefusedCheckoutCase& c = GetParam();
    host.RefuseParam(Call::CheckoutParam, c.refused);

    EXPECT_EQ(Fetch(0), 0) << "a refused check-out alone is not a failure";

    const float all[8] = {688128.0f, 1310720.0f, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f};
    // Outputs from the refused parameter on must now read exactly 0.0, not the NaN that Fetch left
    // there.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(values[i], i < c.valuesKept ? all[i] : 0.0f) << i;
    EXPECT_EQ(Indices(Call::CheckoutParam), c.checkedIn);
    EXPECT_EQ(Indices(Call::CheckinParam), c.checkedIn);
    EXPECT_EQ(host.OutstandingCheckouts(), 0u);
}

// The point is the first parameter, index 2, so refusing it keeps nothing. Inertia is the last,
// index 8, so refusing it keeps seven values.
INSTANTIATE_TEST_SUITE_P(
    Parameters, RefusedCheckout,
    ::testing::Values(RefusedCheckoutCase{quindo::DROP_COORDINATE_POINT, 0, {2}},
                      RefusedCheckoutCase{quindo::VISCOSITY_SLIDER, 4, {2, 3, 4, 5}},
                      RefusedCheckoutCase{quindo::INERTIA_SLIDER, 7, {2, 3, 4, 5, 6, 7, 8}}));

// A refused check-in makes the result -1 and nothing else: every value is
// still read.
TEST_F(CallbackTest, ARefusedCheckinFailsTheCallButKeepsEveryValue) {
    // Strength (index 4) sits in mid-sequence. All seven check-outs still happen, so a failed
    // check-in does not stop the loop.
    host.RefuseParam(Call::CheckinParam, quindo::DROP_STRENGTH_SLIDER);
    EXPECT_EQ(Fetch(0), -1);
    const float all[8] = {688128.0f, 1310720.0f, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(values[i], all[i]) << i;
    EXPECT_EQ(host.CallsOf(Call::CheckoutParam).size(), 7u);
}

TEST_F(CallbackTest, WithoutARecordEveryOutputIsZeroAndTheHostIsNotCalled) {
    int result;
    {
        // The scope limits the failing allocations to the one Fetch call, so the checks that
        // follow allocate normally.
        NothrowAllocationFails fails;
        result = Fetch(0);
    }
    EXPECT_EQ(result, -1);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(values[i], 0.0f) << i;
    // No host call at all means nothing was checked out, with no record to check out into.
    EXPECT_TRUE(host.Calls().empty());
}

// --- The source layer --------------------------------------------------------

class LayerTest : public CallbackTest {
protected:
    int Get(int offset) {
        return GetLayerFrame(&host.InData(), offset, &width, &height, &rowBytes, &pixels,
                             &handle);
    }
    // -7 is a sentinel: any of these still reading -7 afterwards was not written.
    int width = -7, height = -7, rowBytes = -7;
    // pixels and handle start non-null, pointing at the fixture's own fields, so a null written by
    // the callback is visible.
    void* pixels = &width; // any non-null sentinel
    void* handle = &height;
};

TEST_F(LayerTest, GivesTheSourceLayersFrameUntilReleased) {
    // 15 pixels laid out as 3 rows of 20 bytes. Each row has 5 pixel slots, of which the 4-pixel
    // width uses 4. The frame's own row bytes, not width × 4, must be reported.
    std::vector<PF_Pixel> frame(5 * 3);
    host.SetSourceLayer({frame.data(), 5 * 4, 4, 3, 0});

    EXPECT_EQ(Get(-2), 0);
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 3);
    EXPECT_EQ(rowBytes, 20);
    EXPECT_EQ(pixels, frame.data());
    const auto checkouts = host.CallsOf(Call::CheckoutParam);
    ASSERT_EQ(checkouts.size(), 1u);
    EXPECT_EQ(checkouts[0].index, quindo::SOURCE_LAYER);
    // Offset -2 gives 1000 + (-2) × 100 = 800.
    EXPECT_EQ(checkouts[0].time, 800);
    EXPECT_EQ(checkouts[0].pointer, handle) << "the handle is the record";
    // The frame stays checked out until ReleaseLayerFrame checks it in with the handle.
    EXPECT_EQ(host.OutstandingCheckouts(), 1u);

    EXPECT_EQ(ReleaseLayerFrame(&host.InData(), handle), 0);
    EXPECT_EQ(host.OutstandingCheckouts(), 0u);
}

TEST_F(LayerTest, NoLayerGivesAnEmptyFrameAndLeavesRowBytes) {
    host.SetSourceLayer({nullptr, 0, 0, 0, 0});
    EXPECT_EQ(Get(0), 0);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    EXPECT_EQ(pixels, nullptr);
    // With no layer, rowBytes is left unwritten while width, height and pixels are cleared.
    // Releasing still succeeds.
    EXPECT_EQ(rowBytes, -7);
    EXPECT_EQ(ReleaseLayerFrame(&host.InData(), handle), 0);
}

TEST_F(LayerTest, ARefusedCheckoutStillHandsOutTheRecordForRelease) {
    host.RefuseParam(Call::CheckoutParam, quindo::SOURCE_LAYER);
    // The outputs keep their sentinels, but a handle is still given out. Releasing it returns 0
    // and leaves nothing checked out.
    EXPECT_EQ(Get(0), -1);
    EXPECT_EQ(width, -7);
    EXPECT_EQ(height, -7);
    EXPECT_EQ(rowBytes, -7);
    EXPECT_EQ(pixels, &width);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(ReleaseLayerFrame(&host.InData(), handle), 0);
    EXPECT_EQ(host.OutstandingCheckouts(), 0u);
}

TEST_F(LayerTest, ARefusedCheckinFailsTheRelease) {
    ASSERT_EQ(Get(0), 0);
    // Refuse with no index refuses every check-in, including the source layer's.
    host.Refuse(Call::CheckinParam);
    EXPECT_EQ(ReleaseLayerFrame(&host.InData(), handle), -1);
}

TEST_F(LayerTest, WithoutARecordTheHandleIsNullAndReleasingItCallsNothing) {
    int result;
    {
        NothrowAllocationFails fails;
        result = Get(0);
    }
    EXPECT_EQ(result, -1);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(width, -7);
    // Releasing a null handle returns -1 without calling the host.
    EXPECT_EQ(ReleaseLayerFrame(&host.InData(), handle), -1);
    EXPECT_TRUE(host.Calls().empty());
}

}  // namespace
