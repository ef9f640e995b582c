// The fast step against the reference step: from the same grid with the same
// settings, every fast path this processor runs must leave the same bits in
// every field of every node, step after step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Cpu.h"
#include "FastPathSupport.h"
#include "Grid.h"
#include "Settings.h"
#include "Step.h"

namespace {

// How the settings of each step are drawn.
enum class Draw {
    kSliders,  // every setting in 0..1, the drop inside the frame
    kWide,     // settings from -3 to 4 (viscosity 0 to 4, so that the drop pull's
               // logarithm stays defined) and drops far outside the frame
    kExtreme,  // infinities, NaNs, huge, tiny and negative values mixed in
};

// How the surface is disturbed before the first step.
enum class Disturb {
    kNone,         // at rest
    kJitter,       // every node moved by up to 40 pixels, velocities up to 5
    kExtreme,      // jitter, plus zeros, subnormals and huge values
    kInfinite,     // jitter, and a few infinite positions and velocities
    kOneNaN,       // jitter, and one inner node's position not a number
    kRandomBits,   // every byte of every node random: NaNs everywhere
};

struct StepCase {
    const char* what;
    int width, height;
    Draw draw;
    Disturb disturb;
    int steps;
};

const StepCase kCases[] = {
    {"1080p, slider settings", 1920, 1080, Draw::kSliders, Disturb::kNone, 8},
    {"720 x 576 in motion", 720, 576, Draw::kSliders, Disturb::kJitter, 6},
    {"a frame of 7 x 5: nodes closer than a pixel", 7, 5, Draw::kSliders, Disturb::kJitter, 5},
    {"a frame of 1 x 1", 1, 1, Draw::kWide, Disturb::kNone, 4},
    {"4K with settings beyond the sliders", 3840, 2160, Draw::kWide, Disturb::kJitter, 5},
    {"extreme settings", 640, 480, Draw::kExtreme, Disturb::kJitter, 6},
    {"extreme positions", 640, 480, Draw::kSliders, Disturb::kExtreme, 5},
    {"a frame of 100000 x 60000", 100000, 60000, Draw::kSliders, Disturb::kJitter, 4},
    {"infinite positions", 640, 480, Draw::kSliders, Disturb::kInfinite, 3},
    {"one node not a number", 320, 240, Draw::kSliders, Disturb::kOneNaN, 3},
    {"random bits in every field", 320, 240, Draw::kSliders, Disturb::kRandomBits, 2},
};

TFrameSettings DrawSettings(Draw draw, int width, int height, std::mt19937& rng) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_real_distribution<float> wide(-3.0f, 4.0f);
    TFrameSettings s{};
    float* values[] = {&s.density, &s.strength, &s.viscosity, &s.tension, &s.resistance,
                       &s.inertia};
    for (float* v : values) *v = draw == Draw::kSliders ? unit(rng) : wide(rng);
    if (draw == Draw::kWide) s.viscosity = std::fabs(s.viscosity);
    // Drops fall often enough to be seen: density 1 every other step.
    if (rng() % 2 == 0) s.density = 1.0f;
    const float spread = draw == Draw::kSliders ? 1.0f : 3.0f;
    s.dropX = std::floor(unit(rng) * spread * width) * 65536;
    s.dropY = std::floor(unit(rng) * spread * height) * 65536;
    if (draw == Draw::kExtreme) {
        const float odd[] = {std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN(),
                             3e38f, -3e38f, 1e-42f, -0.0f, 0.0f, -1.0f};
        for (float* v : values) {
            if (rng() % 3 == 0) *v = odd[rng() % std::size(odd)];
        }
        if (rng() % 4 == 0) s.dropX = odd[rng() % std::size(odd)];
    }
    return s;
}

float ExtremeValue(std::mt19937& rng) {
    const float odd[] = {0.0f, -0.0f, 1e-40f, -1e-44f, 1e30f, -1e30f, 3.4e38f, 0.5f, 1e-20f};
    return odd[rng() % std::size(odd)];
}

void DisturbSurface(Disturb disturb, std::mt19937& rng) {
    std::uniform_real_distribution<float> move(-40.0f, 40.0f);
    std::uniform_real_distribution<float> speed(-5.0f, 5.0f);
    if (disturb == Disturb::kRandomBits) {
        auto* bytes = reinterpret_cast<uint8_t*>(&gWorkGrid);
        for (size_t k = 0; k < sizeof(TNodeGrid); ++k) bytes[k] = uint8_t(rng());
        return;
    }
    if (disturb == Disturb::kNone) return;
    for (TGridNode& n : gWorkGrid.nodes) {
        n.position.x += move(rng);
        n.position.y += move(rng);
        n.velocity.x = speed(rng);
        n.velocity.y = speed(rng);
        if (disturb == Disturb::kExtreme && rng() % 16 == 0) n.position.x = ExtremeValue(rng);
        if (disturb == Disturb::kExtreme && rng() % 16 == 0) n.velocity.y = ExtremeValue(rng);
    }
    if (disturb == Disturb::kOneNaN) gWorkGrid.at(37, 51).position.y = std::nanf("7");
    if (disturb == Disturb::kInfinite) {
        const float inf = std::numeric_limits<float>::infinity();
        gWorkGrid.at(20, 30).position.x = inf;
        gWorkGrid.at(60, 40).velocity.y = -inf;
        gWorkGrid.at(90, 70).position.y = -inf;
    }
}

class FastPathStepTest : public testing::TestWithParam<StepCase> {};

TEST_P(FastPathStepTest, GivesTheReferenceBitsAfterEveryStep) {
    const StepCase& c = GetParam();
    const EnginePathScope restore;
    std::mt19937 rng(20240612u + unsigned(c.width) * 31u + unsigned(c.steps));
    SetUpFrameGeometry(c.width, c.height);
    DisturbSurface(c.disturb, rng);

    const auto reference = std::make_unique<TNodeGrid>();
    const auto start = std::make_unique<TNodeGrid>();
    for (int step = 0; step < c.steps; ++step) {
        SCOPED_TRACE(testing::Message() << c.what << ", step " << step);
        SettingsScript script;
        script.frames = {DrawSettings(c.draw, c.width, c.height, rng)};
        gLastFrame = step;
        *start = gWorkGrid;
        SimulateStepPlain(script.Callback(), &script, 0);
        *reference = gWorkGrid;
        const TEngineSettingsBits referenceSettings = EngineSettingsBits();

        for (EnginePath path : SupportedFastPaths()) {
            SCOPED_TRACE(EnginePathName(path));
            gWorkGrid = *start;
            ASSERT_TRUE(SetEnginePath(path));
            script.Rewind();
            gLastFrame = step;
            SimulateStep(script.Callback(), &script, 0);
            EXPECT_EQ(FirstDifference(gWorkGrid, *reference), "");
            EXPECT_EQ(EngineSettingsBits(), referenceSettings);
        }
        gWorkGrid = *reference;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FastPathStepTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<StepCase>& info) {
                             return "Case" + std::to_string(info.index);
                         });

}  // namespace
