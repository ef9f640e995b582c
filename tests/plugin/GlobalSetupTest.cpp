// Global setup: registration, engine start, geometry cache, version and the
// pixel formats offered to one host.
#include "Identity.h"
#include "PluginFixture.h"

namespace {

using standin::Call;

TEST_F(PluginTest, GlobalSetupRegistersStartsTheEngineAndReportsItsVersion) {
    // Setting the geometry cache to 123 makes its reset to -1 by global setup visible.
    quindo::gFrameWidth = quindo::gFrameHeight = quindo::gFrameRowBytes = 123;
    host.SetPluginId(0x1234);

    EXPECT_EQ(host.Send(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE);

    // 0x00180001 matches the declaration's eVER bytes 01 00 18 00 read little-endian.
    EXPECT_EQ(host.OutData().my_version, 0x00180001u);
    EXPECT_EQ(host.OutData().out_flags, 0);
    EXPECT_EQ(gEngine.initCalls, 1);
    EXPECT_EQ(quindo::gFrameWidth, -1);
    EXPECT_EQ(quindo::gFrameHeight, -1);
    EXPECT_EQ(quindo::gFrameRowBytes, -1);
    // The id the host hands over is stored for later use.
    EXPECT_EQ(quindo::gPluginID, 0x1234);

    const auto registered = host.CallsOf(Call::RegisterWithAEGP);
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(registered[0].text, "QuindoWave");
    EXPECT_EQ(registered[0].flags, 1) << "no global refcon";
    const auto acquired = host.CallsOf(Call::AcquireSuite);
    ASSERT_EQ(acquired.size(), 1u);
    EXPECT_EQ(acquired[0].text, kAEGPUtilitySuite);
    EXPECT_EQ(acquired[0].value, 11);
    // Every acquisition of the utility suite is matched by a release within the same command.
    EXPECT_EQ(host.SuiteBalance(kAEGPUtilitySuite), 0) << "released again";

    // A second global setup starts the engine and resets the cache again.
    quindo::gFrameWidth = 640;
    // A repeat setup is not skipped: init runs again, so initCalls goes to 2, and the width set to
    // 640 above returns to -1.
    EXPECT_EQ(host.Send(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE);
    EXPECT_EQ(gEngine.initCalls, 2);
    EXPECT_EQ(quindo::gFrameWidth, -1);
}

// Only the host 'PPro' is offered pixel formats: the list is cleared, then
// the four formats added in order.
struct ApplicationCase {
    A_long applId;
    // Whether the clear-then-add sequence of format calls is expected.
    bool offered;
};

class PixelFormats : public PluginTest, public ::testing::WithParamInterface<ApplicationCase> {};

TEST_P(PixelFormats, AreOfferedOnlyToOneHost) {
    host.SetApplicationId(GetParam().applId);
    EXPECT_EQ(host.Send(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE);

    // Keeps only the format-list calls from the full call log, in order, plus the value of each
    // add.
    std::vector<Call> formatCalls;
    std::vector<int64_t> formats;
    for (const standin::CallRecord& r : host.Calls()) {
        if (r.call == Call::ClearPixelFormats || r.call == Call::AddPixelFormat) {
            formatCalls.push_back(r.call);
            if (r.call == Call::AddPixelFormat) formats.push_back(r.value);
        }
    }
    int acquiredFormatSuite = 0;
    for (const standin::CallRecord& r : host.CallsOf(Call::AcquireSuite)) {
        // Counts acquisitions of the pixel-format suite by name, since the utility suite is
        // acquired as well.
        acquiredFormatSuite += r.text == kPFPixelFormatSuite;
    }
    if (GetParam().offered) {
        EXPECT_EQ(formatCalls,
                  (std::vector<Call>{Call::ClearPixelFormats, Call::AddPixelFormat,
                                     Call::AddPixelFormat, Call::AddPixelFormat,
                                     Call::AddPixelFormat}));
        // In memory order the bytes spell VUya, BGra, vuya, bgra.
        EXPECT_EQ(formats,
                  (std::vector<int64_t>{0x61795556, 0x61724742, 0x61797576, 0x61726762}));
        EXPECT_EQ(acquiredFormatSuite, 1);
        EXPECT_EQ(host.SuiteBalance(kPFPixelFormatSuite), 0);
    } else {
        EXPECT_TRUE(formatCalls.empty());
        EXPECT_EQ(acquiredFormatSuite, 0);
    }
}

// Only the first value is offered formats. The byte-reversed value and the others get no format
// calls, so the whole value must match exactly.
INSTANTIATE_TEST_SUITE_P(Hosts, PixelFormats,
                         ::testing::Values(ApplicationCase{0x5050726F, true},   // PPro
                                           ApplicationCase{0x50724D72, false},  // PrMr
                                           ApplicationCase{0x6F72506F, false},  // PPro reversed
                                           ApplicationCase{0x46584654, false}));

// A missing suite is reported through out_data and does not fail the
// command: the rest of global setup runs.
TEST_F(PluginTest, GlobalSetupWithoutTheUtilitySuiteStillStartsTheEngine) {
    // A preset id of 77 shows that registration, which never happens here, did not overwrite it.
    quindo::gPluginID = 77;
    host.WithholdSuite(kAEGPUtilitySuite);

    EXPECT_EQ(host.Send(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE);

    EXPECT_EQ(host.OutData().out_flags, PF_OutFlag_DISPLAY_ERROR_MESSAGE);
    EXPECT_STREQ(host.OutData().return_msg, "Not able to acquire AEFX Suite.");
    EXPECT_EQ(quindo::gPluginID, 77) << "left as it was";
    EXPECT_TRUE(host.CallsOf(Call::RegisterWithAEGP).empty());
    EXPECT_TRUE(host.CallsOf(Call::ReleaseSuite).empty());
    EXPECT_EQ(gEngine.initCalls, 1);
    EXPECT_EQ(quindo::gFrameWidth, -1);
    // Engine start, cache reset and version are all still carried out after the missing suite.
    EXPECT_EQ(host.OutData().my_version, 0x00180001u);
}

TEST_F(PluginTest, GlobalSetupWithoutThePixelFormatSuiteReportsAndSucceeds) {
    host.SetApplicationId(0x5050726F);
    host.WithholdSuite(kPFPixelFormatSuite);

    EXPECT_EQ(host.Send(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE);

    EXPECT_EQ(host.OutData().out_flags, PF_OutFlag_DISPLAY_ERROR_MESSAGE);
    EXPECT_STREQ(host.OutData().return_msg, "Not able to acquire AEFX Suite.");
    // With the suite withheld, no format call is made, and the version is still reported.
    EXPECT_TRUE(host.CallsOf(Call::ClearPixelFormats).empty());
    EXPECT_EQ(host.OutData().my_version, 0x00180001u);
}

// A refused release is reported like a refused acquisition.
TEST_F(PluginTest, GlobalSetupReportsARefusedRelease) {
    // Refusing every release makes the utility suite's release fail after registration has already
    // happened.
    host.Refuse(Call::ReleaseSuite);
    EXPECT_EQ(host.Send(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE);
    EXPECT_EQ(host.OutData().out_flags, PF_OutFlag_DISPLAY_ERROR_MESSAGE);
    EXPECT_STREQ(host.OutData().return_msg, "Not able to release AEFX Suite.");
}

}  // namespace
