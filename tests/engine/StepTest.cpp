// One step of the surface: the drop schedule, the spring force and the node
// pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "Grid.h"
#include "Settings.h"
#include "Step.h"
#include "quindoWaveLib.h"

namespace {

struct ScheduleCase {
    float density;
    std::vector<int> drops;  // F in -1..259 at which a drop falls
};

// P = float(101 - (99 density + 1)); a drop falls at F = trunc(float(n P))
// with n = trunc(F / P + 0.5).  0.01 gives P = 99.01000213623047.
const ScheduleCase kSchedule[] = {
    {0.0f, {}},
    {0.01f, {0, 99, 198}},
    {0.25f, {0, 75, 150, 225}},
    {0.5f, {0, 50, 101, 151, 202, 252}},
    {0.75f, {0, 25, 51, 77, 103, 128, 154, 180, 206, 231, 257}},
    {0.000000001f, {}},  // P rounds to 100: never
};

TEST(DropFalls, FollowsThePeriodWithoutRoundingItToWholeFrames) {
    for (const ScheduleCase& c : kSchedule) {
        std::vector<int> drops;
        for (int f = -1; f <= 259; ++f) {
            if (DropFalls(c.density, f)) drops.push_back(f);
        }
        EXPECT_EQ(drops, c.drops) << "density " << c.density;
    }
    for (int f = -1; f <= 259; ++f) EXPECT_EQ(DropFalls(1.0f, f), f >= 0) << f;
}

TEST(DropFalls, IsFalseForSettingsThatAreNotNumbers) {
    const float odd[] = {std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(), -1e30f, 1e30f, 1.0101f};
    for (float density : odd) {
        for (int f : {-5, 0, 1, 7, 2147483647, -2147483647 - 1}) {
            EXPECT_NO_FATAL_FAILURE(DropFalls(density, f));
        }
    }
    EXPECT_FALSE(DropFalls(std::numeric_limits<float>::quiet_NaN(), 0));
}

TEST(SpringForce, PullsWithTheSquareOfTheDistanceUpToTheMaximumStretch) {
    gRestLength = 0.0f;
    gStiffness = 0.0020000000949949026f;
    const TVector3 v{7.19999980926513671875f, 0.0f, 0.0f};
    gMaxStretch = 11.0f;
    TVector3 f = SpringForce(v);
    EXPECT_EQ(double(f.x), -0.10367999970912933);
    EXPECT_EQ(f.y, 0.0f);
    // Beyond the stretch the length that enters is 1, the direction is v's.
    gMaxStretch = 1.0f;
    f = SpringForce(v);
    EXPECT_EQ(double(f.x), -0.014400000683963299);
    f = SpringForce({0.0f, 0.0f, 0.0f});
    EXPECT_EQ(f.x, 0.0f);
    EXPECT_EQ(f.y, 0.0f);
}

// A recording settings callback: the same settings for every frame.
struct Settings {
    float dropX, dropY, density, strength, viscosity, tension, resistance, inertia;
    std::vector<int> offsets;
};

int FetchSettings(void* context, int offset, float* dropX, float* dropY, float* density,
                  float* strength, float* viscosity, float* tension, float* resistance,
                  float* inertia) {
    Settings& s = *static_cast<Settings*>(context);
    s.offsets.push_back(offset);
    *dropX = s.dropX;
    *dropY = s.dropY;
    *density = s.density;
    *strength = s.strength;
    *viscosity = s.viscosity;
    *tension = s.tension;
    *resistance = s.resistance;
    *inertia = s.inertia;
    return 0;
}

class StepTest : public testing::Test {
protected:
    void SetUp() override {
        Filter_InitPlugin();
        Filter_SetParameters(320, 240, 1280, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    }
    // Drop on pixel (160, 120) of a 320 x 240 frame: grid node (50, 40).
    Settings settings{160.0f * 65536, 120.0f * 65536, 0.5f, 0.5f, 0.2f, 0.5f, 0.7f, 0.5f, {}};
};

TEST_F(StepTest, FetchesOnceAndRefreshesTheSettings) {
    gLastFrame = 0;
    SimulateStep(FetchSettings, &settings, -3);
    EXPECT_EQ(settings.offsets, std::vector<int>{-3});
    EXPECT_EQ(gDropNow, 1);
    EXPECT_EQ(gDropGain, -500000.0f);
    EXPECT_EQ(gDropX, 160.0f);
    EXPECT_EQ(gDropY, 120.0f);
    gLastFrame = -1;  // the first step of a replay never has a drop
    SimulateStep(FetchSettings, &settings, 0);
    EXPECT_EQ(gDropNow, 0);
}

TEST_F(StepTest, ANodeOnTheDropPointFeelsNoPull) {
    gLastFrame = 0;
    SimulateStep(FetchSettings, &settings, 0);
    const TGridNode& centre = gWorkGrid.at(50, 40);
    EXPECT_EQ(centre.dropImpulse.x, 0.0f);
    EXPECT_EQ(centre.dropImpulse.y, 0.0f);
    // Its neighbours are pulled toward it: gain is negative.
    EXPECT_GT(gWorkGrid.at(49, 40).dropImpulse.x, 0.0f);
    EXPECT_LT(gWorkGrid.at(51, 40).dropImpulse.x, 0.0f);
}

// The drop strikes the whole pixel: 12.9 -> 12 and -0.5 -> 0 (toward zero).
TEST_F(StepTest, TheDropPointIsCutToWholePixels) {
    for (const auto& c : {std::pair<float, float>{12.9f, 12.0f}, {-0.5f, 0.0f}}) {
        settings.dropX = c.first * 65536;
        gLastFrame = 0;
        SimulateStep(FetchSettings, &settings, 0);
        const TGridNode& n = gWorkGrid.at(2, 40);
        // The pull is formed from the position the step started with.
        const TVector3 u = Vec3Subtract(gRestGrid.at(2, 40).position, {c.second, 120.0f, 0.0f});
        const float d = Vec3Length(u);
        const float g = float(std::exp(double(-float(std::log(double(d + gSoftening))) * 4.0f)));
        EXPECT_EQ(n.dropImpulse.x, (g * gDropGain) * u.x) << c.first;
        ResetSurface(320, 240);
    }
}

TEST_F(StepTest, OnlyTheInnerNodesMoveAndUnusedRecordsStayUntouched) {
    // Grids are 10 MB: copies live on the heap.
    const auto before = std::make_unique<TNodeGrid>(gWorkGrid);
    settings.density = 1.0f;
    for (int f = 0; f < 20; ++f) {
        gLastFrame = f;
        SimulateStep(FetchSettings, &settings, 0);
    }
    int moved = 0;
    for (int i = 0; i < kGridColumns; ++i) {
        for (int j = 0; j < kGridRows; ++j) {
            const TGridNode& n = gWorkGrid.at(i, j);
            const bool inner = i >= 2 && i <= 98 && j >= 2 && j <= 78;
            const bool same = std::memcmp(&n.position, &before->at(i, j).position,
                                          sizeof(TVector3)) == 0;
            if (!inner) {
                EXPECT_TRUE(same) << i << "," << j;
            }
            if (!same) ++moved;
            if (inner) {
                EXPECT_EQ(n.springForce[12].x, 0.0f);
                EXPECT_EQ(n.springForce[12].y, 0.0f);
            }
            for (int k = 25; k < kMaxSprings; ++k) {
                ASSERT_EQ(0, std::memcmp(&n.springForce[k], &before->at(i, j).springForce[k],
                                         sizeof(TVector3)));
            }
            for (const TVector3* v : {&n.position, &n.velocity, &n.acceleration, &n.forceSum,
                                      &n.dropImpulse}) {
                ASSERT_EQ(v->z, 0.0f);
            }
        }
    }
    EXPECT_GT(moved, 1000);
}

// Every spring sees the positions the step started with, so any visiting
// order of the node pass gives the same surface to the bit.
TEST_F(StepTest, VisitingOrderDoesNotChangeTheSurface) {
    settings.density = 1.0f;
    for (int f = 0; f < 5; ++f) {
        gLastFrame = f;
        SimulateStep(FetchSettings, &settings, 0);
    }
    const auto start = std::make_unique<TNodeGrid>(gWorkGrid);
    gLastFrame = 5;
    SimulateStep(FetchSettings, &settings, 0);
    const auto inOrder = std::make_unique<TNodeGrid>(gWorkGrid);

    gWorkGrid = *start;
    std::vector<std::pair<int, int>> nodes;
    for (int i = 2; i <= 98; ++i) {
        for (int j = 2; j <= 78; ++j) nodes.emplace_back(i, j);
    }
    std::shuffle(nodes.begin(), nodes.end(), std::mt19937(1234));
    gDropNow = DropFalls(settings.density, 5) ? 1 : 0;
    const TVector3 dropPoint{std::trunc(gDropX), std::trunc(gDropY), 0.0f};
    for (const auto& node : nodes) UpdateInnerNode(node.first, node.second, dropPoint);
    MoveNodes();
    EXPECT_EQ(0, std::memcmp(&gWorkGrid, inOrder.get(), sizeof(TNodeGrid)));
}

}  // namespace
