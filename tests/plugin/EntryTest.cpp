// The entry point: dispatch, the about text and the exception boundary.
#include <cstring>
#include <new>
#include <stdexcept>

#include "Boundary.h"
#include "PluginFixture.h"

namespace {

using standin::Call;

// Commands the plug-in does not answer: they return at once, touching
// nothing.  Taken as unsigned, so a value with the top bit set is just
// another unknown command.
class UnansweredCommand : public PluginTest, public ::testing::WithParamInterface<PF_Cmd> {};

TEST_P(UnansweredCommand, ReturnsNoneAndTouchesNothing) {
    PF_OutData out;
    std::memset(&out, 0x5A, sizeof out);
    PF_OutData before = out;
    PF_LayerDef output{};
    EXPECT_EQ(EntryPointFunc(GetParam(), &host.InData(), &out, nullptr, &output, nullptr),
              PF_Err_NONE);
    EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0);
    EXPECT_TRUE(host.Calls().empty());
    EXPECT_EQ(gEngine.initCalls, 0);
    EXPECT_TRUE(gEngine.setParameters.empty());
}

INSTANTIATE_TEST_SUITE_P(Commands, UnansweredCommand,
                         ::testing::Values(2, 3, 5, 6, 7, 8, 9, 10, 12, 13, 1000,
                                           static_cast<PF_Cmd>(0x80000000u),
                                           static_cast<PF_Cmd>(0x80000001u), -1));

TEST_F(PluginTest, AboutWritesTheAboutTextAsTheFormat) {
    EXPECT_EQ(host.Send(PF_Cmd_ABOUT), PF_Err_NONE);
    EXPECT_STREQ(host.OutData().return_msg, "Quindo Vask FX v 1.0");
    const auto formats = host.CallsOf(Call::Sprintf);
    ASSERT_EQ(formats.size(), 1u);
    EXPECT_EQ(formats[0].text, "Quindo Vask FX v 1.0");
    EXPECT_EQ(host.OutData().out_flags, 0);
}

// What a handler throws becomes the command's result; nothing passes on.
TEST(Boundary, TurnsEveryExceptionIntoAHostCode) {
    using quindo::CallAtBoundary;
    EXPECT_EQ(CallAtBoundary([] { return PF_Err(7); }), 7);
    EXPECT_EQ(CallAtBoundary([]() -> PF_Err { throw A_Err{PF_Err_BAD_CALLBACK_PARAM}; }),
              PF_Err_BAD_CALLBACK_PARAM);
    // A thrown "no error" must not read as success.
    EXPECT_EQ(CallAtBoundary([]() -> PF_Err { throw A_Err{PF_Err_NONE}; }),
              PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(CallAtBoundary([]() -> PF_Err { throw std::bad_alloc(); }), PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(CallAtBoundary([]() -> PF_Err { throw std::runtime_error("x"); }),
              PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(CallAtBoundary([]() -> PF_Err { throw 3.5; }), PF_Err_INTERNAL_STRUCT_DAMAGED);
}

// The suite handler throws when the host offers no basic suite or lacks the
// suite asked for; through the entry point that is a result of 516.
TEST_F(PluginTest, SuiteHandlerFailuresReachTheHostAsResults) {
    StartPlugin();
    std::vector<PF_Pixel> in(4 * 3), out(2 * 2);
    host.SetInputLayer({in.data(), 4 * 4, 4, 3, 0});
    PF_LayerDef smaller{out.data(), 2 * 4, 2, 2, 0};

    host.WithholdSuite(kPFWorldTransformSuite);
    EXPECT_EQ(host.RenderFrame(0, &smaller), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_TRUE(host.CallsOf(Call::WorldCopy).empty());

    host.WithholdBasicSuite();
    EXPECT_EQ(host.RenderFrame(0, &smaller), PF_Err_BAD_CALLBACK_PARAM);
}

}  // namespace
