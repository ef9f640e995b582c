// The water surface: a mesh of 101 x 81 mass nodes spread evenly over the
// frame, each tied by springs to its neighbours.
//
// Numbers: every quantity is a 32-bit float.  Where a comment writes
// float(...), the value inside is formed in double precision and rounded to
// single precision once, at that point.  Rounding points and the order of
// operations are part of the result: the surface is iterated hundreds of
// times and the picture follows the exact values.
#pragma once

#include <cmath>
#include <cstdint>

constexpr int kGridColumns = 101;  // i = 0..100 along x
constexpr int kGridRows = 81;      // j = 0..80 along y
constexpr int kGridNodes = kGridColumns * kGridRows;
constexpr int kMaxSprings = 99;    // room for a neighbour radius of up to 4

// Three floats of which only x and y take part in any computation; z is
// carried and always 0.
struct TVector3 {
    float x;
    float y;
    float z;
};

// (float(a.x - b.x), float(a.y - b.y)).  A float difference rounded once is
// the same in float and in double arithmetic, so the float operators serve.
inline TVector3 Vec3Subtract(const TVector3& a, const TVector3& b) {
    return {a.x - b.x, a.y - b.y, 0.0f};
}

inline TVector3 Vec3Add(const TVector3& a, const TVector3& b) {
    return {a.x + b.x, a.y + b.y, 0.0f};
}

inline TVector3 Vec3Scale(const TVector3& a, float s) {
    return {a.x * s, a.y * s, 0.0f};
}

inline void Vec3Zero(TVector3& v) {
    v = {0.0f, 0.0f, 0.0f};
}

// float(sqrt(float(x*x + y*y))): the squares and their sum in double, the sum
// rounded to float, the root taken in double and rounded again.
inline float Vec3Length(const TVector3& a) {
    const double x = a.x;
    const double y = a.y;
    const float squared = static_cast<float>(x * x + y * y);
    return static_cast<float>(std::sqrt(static_cast<double>(squared)));
}

// One node of the surface.  Positions are pixels, x to the right from the
// frame's left edge, y upward from its bottom edge.
struct TGridNode {
    TVector3 position;
    TVector3 velocity;      // displacement per step
    TVector3 acceleration;  // of the last step
    TVector3 forceSum;      // spring forces (and drop pull) of the last step
    TVector3 dropImpulse;   // pull toward the drop point of the last step
    // Force of the spring to the neighbour at column offset di and row offset
    // dj: index (di + R)(2R + 1) + (dj + R) for the neighbour radius R.
    TVector3 springForce[kMaxSprings];
    float mass;
};

// The nodes stored column after column: node (i, j) is element i * 81 + j.
struct TNodeGrid {
    TGridNode nodes[kGridNodes];

    TGridNode& at(int i, int j) { return nodes[i * kGridRows + j]; }
    const TGridNode& at(int i, int j) const { return nodes[i * kGridRows + j]; }
};

// The process-wide surface, zero at load, never moved or freed.
extern TNodeGrid gRestGrid;     // rest positions
extern TNodeGrid gWorkGrid;     // the current surface
extern TNodeGrid gInitialGrid;  // where every replay starts

// Lays the three grids at rest for a frame of width x height pixels: column i
// at i/100 of the width, row j at j/80 of the height, mass 1, no motion.
// position.z, dropImpulse and springForce keep what they hold.
void ResetSurface(int32_t width, int32_t height);
