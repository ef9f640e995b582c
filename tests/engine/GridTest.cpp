// The surface at rest.
#include <gtest/gtest.h>

#include <cstring>

#include "Grid.h"

namespace {

// Node column i, row j, and its expected rest position in pixels.
struct RestCase {
    int i, j;
    float x, y;
};

// 720 x 576: (1/100) x 720 = 7.2 -> 7.19999980926513671875, and so is
// (1/80) x 576.
const RestCase kRest720x576[] = {
    {0, 0, 0.0f, 0.0f},
    {100, 80, 720.0f, 576.0f},
    {50, 40, 360.0f, 288.0f},
    {1, 0, 7.19999980926513671875f, 0.0f},
    {0, 1, 0.0f, 7.19999980926513671875f},
};

// All three grids must hold the same rest positions after a reset.
TEST(ResetSurface, PlacesNodesEvenlyOverTheFrame) {
    ResetSurface(720, 576);
    for (const RestCase& c : kRest720x576) {
        for (const TNodeGrid* grid : {&gRestGrid, &gWorkGrid, &gInitialGrid}) {
            const TGridNode& n = grid->at(c.i, c.j);
            EXPECT_EQ(n.position.x, c.x) << c.i << "," << c.j;
            EXPECT_EQ(n.position.y, c.y) << c.i << "," << c.j;
        }
    }
}

// The division comes before the product: (i / 100) x width, rounded once.
TEST(ResetSurface, DividesBeforeMultiplying) {
    // The expected value divides in double, multiplies in double and rounds to float once. A
    // surface that rounds the quotient to float before multiplying would differ at some nodes.
    ResetSurface(333, 77);
    for (int i = 0; i < kGridColumns; ++i) {
        EXPECT_EQ(gRestGrid.at(i, 0).position.x, float((i / 100.0) * 333.0f));
    }
    for (int j = 0; j < kGridRows; ++j) {
        EXPECT_EQ(gRestGrid.at(0, j).position.y, float((j / 80.0) * 77.0f));
    }
}

// Node (10, 10) is loaded with motion and records, then reset twice at different sizes. Velocity,
// acceleration and forceSum are zeroed, springForce and dropImpulse survive, and mass reads 1.
TEST(ResetSurface, StopsAllMotionAndKeepsSpringRecords) {
    TGridNode& n = gWorkGrid.at(10, 10);
    n.velocity = {1, 2, 0};
    n.acceleration = {3, 4, 0};
    n.forceSum = {5, 6, 0};
    n.springForce[3] = {7, 8, 0};
    n.dropImpulse = {9, 10, 0};
    ResetSurface(640, 480);
    ResetSurface(720, 576);
    EXPECT_EQ(n.velocity.x, 0.0f);
    EXPECT_EQ(n.acceleration.y, 0.0f);
    EXPECT_EQ(n.forceSum.x, 0.0f);
    EXPECT_EQ(n.springForce[3].x, 7.0f);
    EXPECT_EQ(n.dropImpulse.y, 10.0f);
    EXPECT_EQ(n.mass, 1.0f);
    // Rest and initial positions agree byte for byte and lie flat, with z 0.
    for (int k = 0; k < kGridNodes; ++k) {
        ASSERT_EQ(0, std::memcmp(&gRestGrid.nodes[k].position, &gInitialGrid.nodes[k].position,
                                 sizeof(TVector3)));
        ASSERT_EQ(gRestGrid.nodes[k].position.z, 0.0f);
    }
}

// 3-4-5 is exact in float, signs square away, and the zero vector has length 0.
TEST(Vec3Length, IsTheRootOfTheRoundedSumOfSquares) {
    EXPECT_EQ(Vec3Length({3.0f, 4.0f, 0.0f}), 5.0f);
    EXPECT_EQ(Vec3Length({-3.0f, -4.0f, 0.0f}), 5.0f);
    EXPECT_EQ(Vec3Length({0.0f, 0.0f, 0.0f}), 0.0f);
}

}  // namespace
