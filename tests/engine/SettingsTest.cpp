// The set-up exports and the rule that turns a frame's settings into the
// simulation's.
#include <gtest/gtest.h>

#include "Grid.h"
#include "IppiImage.h"
#include "Settings.h"
#include "quindoWaveLib.h"

namespace {

struct DeriveCase {
    float strength, viscosity, tension, resistance, inertia;
    // The stored floats, widened to double: exact values, compared exactly.
    double dropGain, softening, stiffness, damping, maxStretch;
};

// 0.5 x 100 x 10000 = 500000; 0.2f x 25 + 5 = 10.0000000745 -> 10.0f;
// (0.5 x 20 + 2) x 0.001f = 12 x 0.0010000000474974513 -> 0.012000000104308128;
// (0.7f x 15 + 80) x 0.01f = 90.4999982 x 0.009999999776482582 -> 0.9049999713897705.
const DeriveCase kDeriveCases[] = {
    {0.5f, 0.2f, 0.5f, 0.7f, 0.5f, -500000.0, 10.0, 0.012000000104308128, 0.9049999713897705, 6.0},
    // Tension 1 with 0.001f, not 0.001: 0.02200000174343586 (0.001 would
    // give 0.02199999988079071).  Resistance 0: 80 x 0.01f = 0.7999999523162842.
    {1.0f, 1.0f, 1.0f, 0.0f, 1.0f, -1000000.0, 30.0, 0.02200000174343586, 0.7999999523162842, 11.0},
    {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0, 5.0, 0.0020000000949949026, 0.949999988079071, 1.0},
};

TEST(DeriveSettings, StoresTheRoundedRules) {
    gImageHeight = 576;
    for (const DeriveCase& c : kDeriveCases) {
        DeriveSettings(0.0f, 0.0f, c.strength, c.viscosity, c.tension, c.resistance, c.inertia);
        SCOPED_TRACE(testing::Message() << "strength " << c.strength);
        EXPECT_EQ(double(gDropGain), c.dropGain);
        EXPECT_EQ(double(gSoftening), c.softening);
        EXPECT_EQ(double(gStiffness), c.stiffness);
        EXPECT_EQ(double(gDamping), c.damping);
        EXPECT_EQ(double(gMaxStretch), c.maxStretch);
    }
}

TEST(DeriveSettings, TurnsTheDropPointIntoPixelsCountedUpwards) {
    gImageHeight = 576;
    DeriveSettings(10.5f * 65536, 20.0f * 65536, 0, 0, 0, 0, 0);
    EXPECT_EQ(gDropX, 10.5f);
    EXPECT_EQ(gDropY, 556.0f);
    DeriveSettings(0.0f, 0.0f, 0, 0, 0, 0, 0);
    EXPECT_EQ(gDropY, 576.0f);  // the top edge
}

class SetParametersTest : public testing::Test {
protected:
    void SetUp() override { Filter_InitPlugin(); }
    static void Set(int width, int height, float light = 0.6f) {
        Filter_SetParameters(width, height, 4 * width, 0, 0, 0.5f, 0.5f, 0.2f, 0.5f, 0.7f, 0.5f,
                             light);
    }
};

TEST_F(SetParametersTest, FirstCallSizesPicturesAndLaysTheSurfaceAtRest) {
    gWorkGrid.at(50, 40).velocity.x = 3.0f;
    Set(720, 576);
    EXPECT_EQ(gRestLength, 0.0f);
    EXPECT_EQ(gDropExponent, 4.0f);
    EXPECT_EQ(gNeighbourRadius, 2);
    EXPECT_EQ(double(gLightGain), 0.30000001192092896);  // 0.6f x 0.5
    EXPECT_EQ(gDispX.width, 101);
    EXPECT_EQ(gDispY.height, 81);
    EXPECT_EQ(gOutputImage.width, 720);
    EXPECT_EQ(gOutputImage.height, 576);
    EXPECT_EQ(gWorkGrid.at(50, 40).velocity.x, 0.0f);
    EXPECT_EQ(gWorkGrid.at(100, 80).position.x, 720.0f);
}

TEST_F(SetParametersTest, LaterCallsOnTheSameSizeChangeOnlySettings) {
    Set(64, 48);
    gLastFrame = 7;
    gOutputImage.data[5] = 42;
    gWorkGrid.at(50, 40).position.x = 1.0f;
    Set(64, 48, 1.0f);
    EXPECT_EQ(gLightGain, 0.5f);
    EXPECT_EQ(gOutputImage.data[5], 42);
    EXPECT_EQ(gWorkGrid.at(50, 40).position.x, 1.0f);
    EXPECT_EQ(gLastFrame, 7);
}

// A new frame size lays pictures and surface out anew and forgets the
// simulated frame, so that nothing walks a picture of the old size and the
// next request replays on the new surface.
TEST_F(SetParametersTest, NewFrameSizeLaysEverythingOutAgain) {
    Set(64, 48);
    gLastFrame = 7;
    gWorkGrid.at(50, 40).position.x = 1.0f;
    Set(80, 40);
    EXPECT_EQ(gOutputImage.width, 80);
    EXPECT_EQ(gOutputImage.height, 40);
    EXPECT_EQ(gWorkGrid.at(50, 40).position.x, 40.0f);
    EXPECT_EQ(gLastFrame, 0);
}

TEST_F(SetParametersTest, InitPluginMakesTheNextCallSetUpAgain) {
    Set(64, 48);
    gLastFrame = 12;
    gWorkGrid.at(50, 40).position.x = 1.0f;
    EXPECT_EQ(Filter_InitPlugin(), 0);
    EXPECT_EQ(gLastFrame, 0);
    Set(64, 48);
    EXPECT_EQ(gWorkGrid.at(50, 40).position.x, 32.0f);
}

TEST_F(SetParametersTest, FinalizeChangesNothing) {
    Set(64, 48);
    gLastFrame = 3;
    EXPECT_EQ(Filter_FinalizePlugin(), 0);
    EXPECT_EQ(gLastFrame, 3);
    EXPECT_NE(gOutputImage.buffer, nullptr);
}

}  // namespace
