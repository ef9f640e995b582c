// The shipped plug-in, loaded as the host loads it, driven through the whole
// command sequence with the real engine behind it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "StandInHost/Host.h"
#include "StandInHost/PluginModule.h"

namespace {

namespace fs = std::filesystem;
using standin::Call;
using standin::Host;
using standin::PluginModule;

// Parameter indices as the host sees them: the order of declaration.
constexpr PF_ParamIndex kDropPoint = 2;
constexpr PF_ParamIndex kStrength = 4;

class ShippedPlugin : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        plugin = PluginModule::Load(QUINDO_PLUGIN_FILE, &error);
        ASSERT_NE(plugin, nullptr) << error;
        host.SetEntry(plugin->Entry());
        host.RecordCalls();
        for (std::size_t i = 0; i < input.size(); ++i) {
            input[i] = {0, uint8_t(i * 7), uint8_t(i * 3), uint8_t(255 - i)};
        }
        host.SetInputLayer({input.data(), kWidth * 4, kWidth, kHeight, 0});
        host.SetTiming(1001, 30000, 100 * 1001); // 29.97 frames a second
    }

    // Check-out times of the drop point, which every simulated step reads.
    std::vector<A_long> DropPointTimes() const {
        std::vector<A_long> times;
        for (const standin::CallRecord& r : host.CallsOf(Call::CheckoutParam)) {
            if (r.index == kDropPoint) times.push_back(r.time / 1001);
        }
        return times;
    }

    static constexpr int kWidth = 24, kHeight = 16;
    std::unique_ptr<PluginModule> plugin;
    Host host;
    std::vector<PF_Pixel> input = std::vector<PF_Pixel>(kWidth * kHeight);
};

TEST_F(ShippedPlugin, StartsAndDeclaresItsParameters) {
    EXPECT_EQ(plugin->EffectName(), "QuindoWave") << "from the declaration the library carries";
    ASSERT_EQ(host.Start(), PF_Err_NONE);
    EXPECT_EQ(host.OutData().num_params, 10);
    const char* names[] = {"Source layer", "Drop Coordinate", "Drop Density", "Drop Strength",
                           "Viscosity",    "Tension",         "Resistance",   "Inertia",
                           "Light"};
    ASSERT_EQ(host.Declared().size(), 9u);
    for (int i = 0; i < 9; ++i) EXPECT_STREQ(host.Declared()[i].name, names[i]);
    EXPECT_EQ(host.CallsOf(Call::RegisterWithAEGP).size(), 1u);

    EXPECT_EQ(host.Send(PF_Cmd_ABOUT), PF_Err_NONE);
    EXPECT_STREQ(host.OutData().return_msg, "Quindo Vask FX v 1.0");
}

// Frames out of order replay the surface from frame 0, reading each replayed
// frame's settings; the next frame in order is one step.
TEST_F(ShippedPlugin, RendersFramesAndReplaysOutOfOrderRequests) {
    ASSERT_EQ(host.Start(), PF_Err_NONE);
    host.SetPoint(kDropPoint, 12 << 16, 8 << 16);
    host.SetSlider(kStrength, 0.9);
    std::vector<PF_Pixel> out(kWidth * kHeight);
    PF_LayerDef output{out.data(), kWidth * 4, kWidth, kHeight, 0};

    const struct {
        A_long frame;
        std::vector<A_long> stepsRead;
    } sequence[] = {{10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}, {3, {0, 1, 2, 3}}, {4, {4}}};
    for (const auto& s : sequence) {
        SCOPED_TRACE(s.frame);
        host.ClearCalls();
        std::fill(out.begin(), out.end(), PF_Pixel{0, 0, 0, 0});
        EXPECT_EQ(host.RenderFrame(s.frame, &output), PF_Err_NONE);
        EXPECT_EQ(DropPointTimes(), s.stepsRead);
        EXPECT_EQ(host.OutstandingCheckouts(), 0u);
        for (const PF_Pixel& p : out) ASSERT_EQ(p.alpha, 255);
    }
}

TEST_F(ShippedPlugin, AnOutputOfAnotherSizeIsTheHostsCopy) {
    ASSERT_EQ(host.Start(), PF_Err_NONE);
    std::vector<PF_Pixel> out(kWidth / 2 * kHeight / 2);
    PF_LayerDef output{out.data(), kWidth / 2 * 4, kWidth / 2, kHeight / 2, 0};
    EXPECT_EQ(host.RenderFrame(0, &output), PF_Err_NONE);
    EXPECT_EQ(host.CallsOf(Call::WorldCopy).size(), 1u);
    // Output (5, 3) is input (10, 6).
    EXPECT_EQ(out[3 * (kWidth / 2) + 5].red, input[6 * kWidth + 10].red);
}

// Failures come back as results; nothing is thrown into the host.
TEST_F(ShippedPlugin, FailuresReachTheHostAsResults) {
    ASSERT_EQ(host.Start(), PF_Err_NONE);
    std::vector<PF_Pixel> out(kWidth * kHeight);
    PF_LayerDef output{out.data(), kWidth * 4, kWidth, kHeight, 0};

    host.SetTiming(0, 30000, 100);
    EXPECT_EQ(host.RenderFrame(1, &output), PF_Err_BAD_CALLBACK_PARAM) << "a time step of 0";
    host.SetTiming(1001, 30000, 100 * 1001);

    // Rows shorter than their pixels: the engine refuses the frame.
    host.SetInputLayer({input.data(), kWidth * 4 - 4, kWidth, kHeight, 0});
    EXPECT_EQ(host.RenderFrame(1, &output), PF_Err_BAD_CALLBACK_PARAM);

    host.WithholdBasicSuite();
    EXPECT_EQ(host.RenderFrame(1, &output), PF_Err_BAD_CALLBACK_PARAM);
}

// The plug-in is bound to the engine library at load time and finds it only
// beside itself: alone in a folder it does not load.
TEST(ShippedPluginLoading, NeedsTheEngineLibraryBesideIt) {
    char folder[] = "/tmp/quindo-plugin-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const fs::path alone = fs::path(folder) / "quindoWave.aex";
    fs::copy_file(QUINDO_PLUGIN_FILE, alone);

    std::string error;
    EXPECT_EQ(PluginModule::Load(alone.string(), &error), nullptr);
    EXPECT_NE(error.find("libquindoWaveLib"), std::string::npos) << error;

    fs::remove_all(folder);
}

}  // namespace
