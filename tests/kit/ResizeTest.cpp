// The kit's resize: output extent, sample mapping, kernels, edges, fallbacks
// and refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "../ImageKit/src/ResampleCore.h"
#include "ImageKit/Resize.h"

namespace {

using kit::KitRect;
using kit::KitSize;

constexpr float kCanary = -12345.0f;

// A one-channel float picture with spare room at each row's end, as the
// engine's pictures have.
struct FloatPicture {
    int width;
    int height;
    int stride;  // floats per row
    std::vector<float> pixels;

    FloatPicture(int w, int h, float fill = 0.0f)
        : width(w), height(h), stride(w + 5), pixels(static_cast<size_t>(stride) * h, fill) {}
    int step() const { return stride * 4; }
    KitSize size() const { return {width, height}; }
    float& at(int x, int y) { return pixels[static_cast<size_t>(y) * stride + x]; }
    float at(int x, int y) const { return pixels[static_cast<size_t>(y) * stride + x]; }
};

// Whole numbers 1 .. 255 at random: far enough from zero that the Lanczos
// side taps at whole positions (about 1e-17) vanish in the float sums.
FloatPicture RandomPicture(int w, int h, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> value(1, 255);
    FloatPicture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.at(x, y) = static_cast<float>(value(random));
    return p;
}

int Resize(const FloatPicture& src, KitRect roi, FloatPicture& dst, double xf, double yf,
           int code) {
    return kit::Resize32fC1(src.pixels.data(), src.size(), src.step(), roi, dst.pixels.data(),
                            dst.step(), dst.size(), xf, yf, code);
}

KitRect Whole(const FloatPicture& p) {
    return {0, 0, p.width, p.height};
}

bool SameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// ---- Output extent ------------------------------------------------------

struct ExtentCase {
    const char* what;
    KitSize source;
    KitRect roi;
    double xf, yf;
    KitSize destination;
    int status;
    int columns, rows;  // written block when the status is 0
};

const double kF72 = static_cast<float>(7.2);  // 7.19999980926513671875
const double kF64 = static_cast<float>(6.4);  // 6.400000095367431640625

const ExtentCase kExtents[] = {
    // 100 * 7.1999998 + 1e-7 = 719.99998..; 80 * 7.1999998 = 575.99998..
    {"engine at 720 x 576", {101, 81}, {0, 0, 100, 80}, kF72, kF72, {721, 577}, 0, 719, 575},
    // 100 * 6.4000001 = 640.00001; 80 * 6.0 = 480
    {"engine at 640 x 480", {101, 81}, {0, 0, 100, 80}, kF64, 6.0, {641, 481}, 0, 640, 480},
    // the double nearest 7.2 is a hair above it: 720 and 576
    {"exact 7.2", {101, 81}, {0, 0, 100, 80}, 7.2, 7.2, {800, 600}, 0, 720, 576},
    {"destination smaller than the result", {10, 10}, {0, 0, 10, 10}, 3.0, 3.0, {20, 25}, 0, 20,
     25},
    // region clipped to the image: 101 - 95 = 6 columns, times 2
    {"region clipped to the image", {101, 81}, {95, 0, 20, 80}, 2.0, 1.0, {50, 90}, 0, 12, 80},
    // 1 * 0.7 + 1e-7 truncates to 0 but reaches 0.5: one pixel
    {"1 x 1 by 0.7", {1, 1}, {0, 0, 1, 1}, 0.7, 0.7, {4, 4}, 0, 1, 1},
    // 3 * 0.2 = 0.6: one pixel each way
    {"3 x 3 by 0.2", {3, 3}, {0, 0, 3, 3}, 0.2, 0.2, {4, 4}, 0, 1, 1},
    // 0.4 + 1e-7 < 0.5: no rows at all
    {"1 x 1 by 0.7 x 0.4", {1, 1}, {0, 0, 1, 1}, 0.7, 0.4, {4, 4}, kit::kitResizeNoOperationErr,
     0, 0},
    {"3 x 3 by 0.1", {3, 3}, {0, 0, 3, 3}, 0.1, 0.1, {4, 4}, kit::kitResizeNoOperationErr, 0, 0},
    // 11 * (15 / 11) = 14.999999999999998 in double, and 13 * (15 / 13) too:
    // the 1e-7 lifts both to 15
    {"11 x 13 by 15/11 x 15/13", {11, 13}, {0, 0, 11, 13}, 15.0 / 11, 15.0 / 13, {20, 20}, 0, 15,
     15},
};

TEST(Resize32fC1, WritesTheExtentBlockAndNothingElse) {
    for (const ExtentCase& c : kExtents) {
        const FloatPicture src(c.source.width, c.source.height, 3.5f);
        FloatPicture dst(c.destination.width, c.destination.height, kCanary);
        ASSERT_EQ(Resize(src, c.roi, dst, c.xf, c.yf, kit::kitInterLanczos), c.status) << c.what;
        for (int y = 0; y < dst.height; ++y) {
            for (int x = 0; x < dst.stride; ++x) {
                const bool written = x < c.columns && y < c.rows;
                ASSERT_EQ(dst.at(x, y) != kCanary, written) << c.what << " at " << x << "," << y;
            }
        }
    }
}

// ---- Refusals -----------------------------------------------------------

struct RefusalCase {
    const char* what;
    bool nullSource, nullDestination;
    KitSize source;
    int sourceStep;  // 0: the picture's own
    KitRect roi;
    KitSize destination;
    int destinationStep;  // 0: the picture's own
    double xf, yf;
    int code;
    int status;
};

const RefusalCase kRefusals[] = {
    {"null source", true, false, {8, 8}, 0, {0, 0, 8, 8}, {16, 16}, 0, 2, 2, 16, kit::kitNullPtrErr},
    {"null destination", false, true, {8, 8}, 0, {0, 0, 8, 8}, {16, 16}, 0, 2, 2, 16,
     kit::kitNullPtrErr},
    {"empty source", false, false, {0, 8}, 0, {0, 0, 8, 8}, {16, 16}, 0, 2, 2, 16,
     kit::kitSizeErr},
    {"empty destination", false, false, {8, 8}, 0, {0, 0, 8, 8}, {16, 0}, 0, 2, 2, 16,
     kit::kitSizeErr},
    {"empty region", false, false, {8, 8}, 0, {0, 0, 0, 8}, {16, 16}, 0, 2, 2, 16,
     kit::kitSizeErr},
    {"source step below its width", false, false, {8, 8}, 28, {0, 0, 8, 8}, {16, 16}, 0, 2, 2, 16,
     kit::kitStepErr},
    {"destination step below its width", false, false, {8, 8}, 0, {0, 0, 8, 8}, {16, 16}, 60, 2,
     2, 16, kit::kitStepErr},
    {"step not a whole number of floats", false, false, {8, 8}, 34, {0, 0, 8, 8}, {16, 16}, 0, 2,
     2, 16, kit::kitStepErr},
    {"region starting right of the image", false, false, {8, 8}, 0, {8, 0, 2, 2}, {16, 16}, 0, 2,
     2, 16, kit::kitRoiOutsideImage},
    {"region starting above the image", false, false, {8, 8}, 0, {0, -1, 2, 2}, {16, 16}, 0, 2, 2,
     16, kit::kitRoiOutsideImage},
    {"zero x factor", false, false, {8, 8}, 0, {0, 0, 8, 8}, {16, 16}, 0, 0, 2, 16,
     kit::kitResizeFactorErr},
    {"negative y factor", false, false, {8, 8}, 0, {0, 0, 8, 8}, {16, 16}, 0, 2, -1, 16,
     kit::kitResizeFactorErr},
    {"NaN factor", false, false, {8, 8}, 0, {0, 0, 8, 8}, {16, 16}, 0, std::nan(""), 2, 16,
     kit::kitResizeFactorErr},
    {"unknown code", false, false, {8, 8}, 0, {0, 0, 8, 8}, {16, 16}, 0, 2, 2, 3,
     kit::kitInterpolationErr},
    {"supersampling while enlarging", false, false, {8, 8}, 0, {0, 0, 8, 8}, {16, 16}, 0, 0.5, 1.5,
     8, kit::kitInterpolationErr},
    {"nothing left", false, false, {8, 8}, 0, {0, 0, 8, 8}, {16, 16}, 0, 0.05, 0.5, 16,
     kit::kitResizeNoOperationErr},
    // Two rules broken at once: the status of the check that comes first.
    // The order is null, size, step, region, factor, code, then the extent.
    {"null source and empty region", true, false, {8, 8}, 0, {0, 0, 0, 8}, {16, 16}, 0, 2, 2, 16,
     kit::kitNullPtrErr},
    {"empty source and step below its width", false, false, {8, 0}, 28, {0, 0, 8, 8}, {16, 16}, 0,
     2, 2, 16, kit::kitSizeErr},
    {"step below its width and region outside", false, false, {8, 8}, 28, {8, 0, 2, 2}, {16, 16},
     0, 2, 2, 16, kit::kitStepErr},
    {"region outside and zero factor", false, false, {8, 8}, 0, {8, 0, 2, 2}, {16, 16}, 0, 0, 2,
     16, kit::kitRoiOutsideImage},
    {"zero factor and unknown code", false, false, {8, 8}, 0, {0, 0, 8, 8}, {16, 16}, 0, 0, 2, 3,
     kit::kitResizeFactorErr},
    {"unknown code and nothing left", false, false, {8, 8}, 0, {0, 0, 8, 8}, {16, 16}, 0, 0.05,
     0.5, 3, kit::kitInterpolationErr},
};

TEST(Resize32fC1, RefusesAndWritesNothing) {
    const FloatPicture src = RandomPicture(8, 8, 1);
    for (const RefusalCase& c : kRefusals) {
        FloatPicture dst(16, 16, kCanary);
        const int status = kit::Resize32fC1(
            c.nullSource ? nullptr : src.pixels.data(), c.source,
            c.sourceStep ? c.sourceStep : src.step(), c.roi,
            c.nullDestination ? nullptr : dst.pixels.data(),
            c.destinationStep ? c.destinationStep : dst.step(), c.destination, c.xf, c.yf, c.code);
        EXPECT_EQ(status, c.status) << c.what;
        for (float v : dst.pixels) ASSERT_EQ(v, kCanary) << c.what;
    }
}

// ---- Lanczos weights ----------------------------------------------------

TEST(Lanczos, TableHoldsTheKernel) {
    const float* L = kit::resample::LanczosTable();
    const double pi = 3.14159265358979323846;
    const double pi2 = pi * pi;
    EXPECT_EQ(L[0], 1.0f);
    EXPECT_NEAR(L[50], 6.0 / pi2, 1e-7);            // t = 1/2: 3 * 1 * (1/2) / (pi^2 / 4)
    EXPECT_NEAR(L[150], -4.0 / (3.0 * pi2), 1e-7);  // t = 3/2: 3 * -1 * 1 / (9 pi^2 / 4)
    EXPECT_NEAR(L[250], 0.24 / pi2, 1e-7);          // t = 5/2: 3 * 1 * (1/2) / (25 pi^2 / 4)
    for (int n : {100, 200, 300}) EXPECT_NEAR(L[n], 0.0, 1e-15) << n;  // the zeros at t = 1, 2, 3
}

TEST(Lanczos, WeightsAreNormalisedAndSymmetric) {
    for (float f : {0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9999999f, -1e-7f}) {
        float w[kit::resample::kLanczosTaps];
        kit::resample::LanczosWeights(f, w);
        float sum = 0.0f;
        for (float v : w) sum += v;
        EXPECT_NEAR(sum, 1.0f, 3e-7f) << f;
    }
    // Halfway the taps pair up at |d| = 0.5, 1.5, 2.5: bitwise equal weights.
    // Their table values 6/pi^2, -4/(3 pi^2), 0.24/pi^2 sum to 2 * 0.0994299..
    // * 10 = 0.9942986, so the middle pair weighs 0.6079271 / 0.9942986.
    float w[kit::resample::kLanczosTaps];
    kit::resample::LanczosWeights(0.5f, w);
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(SameBits(w[k], w[5 - k])) << k;
    EXPECT_NEAR(w[2], 0.6079271 / 0.9942986, 1e-6);
    // At a whole position the sample sits on tap 2: weight 1, the last tap
    // (d = 3) is outside the kernel and the others are the kernel's zeros.
    kit::resample::LanczosWeights(0.0f, w);
    EXPECT_EQ(w[2], 1.0f);
    EXPECT_EQ(w[5], 0.0f);
}

// Weights worked out apart from the code: the kernel K(t) = 3 sin(pi t)
// sin(pi t / 3) / (pi t)^2 in 30-digit arithmetic, read between the table's
// points t = n / 100 as the kit reads it, then divided by the six values'
// sum.  The kit's float table, interpolation and division each round by up
// to about 6e-8; the tolerance, stated once, allows for three such roundings.
constexpr double kWeightTolerance = 2e-7;

TEST(Lanczos, WeightsMatchValuesWorkedOutApart) {
    struct Case {
        const char* what;
        float f;
        double weights[kit::resample::kLanczosTaps];
    };
    const Case cases[] = {
        // |d| = 2.5, 1.5, 0.5 twice: K = 0.24 / pi^2, -4 / (3 pi^2), 6 / pi^2.
        // Times 75 pi^2 these are 18, -100, 450, summing to 736 over the six
        // taps, so the weights are 18 / 736, -100 / 736 and 450 / 736.
        {"halfway", 0.5f, {9.0 / 368, -25.0 / 184, 225.0 / 368, 225.0 / 368, -25.0 / 184, 9.0 / 368}},
        // |d| = 2.25, 1.25, 0.25, 0.75, 1.75, 2.75, all on the table's points:
        // K = 0.03002109145, -0.1328710184, 0.8900670517, 0.2701898230,
        // -0.0677913359, 0.007355926047, summing to 0.996971538.
        {"a quarter", 0.25f,
         {0.03011228536, -0.1332746355, 0.8927707741, 0.2710105683, -0.06799726303,
          0.00737827086}},
        // |d| = 2.4375, 1.4375, 0.4375, 0.5625, 1.5625, 2.5625: 100 |d| falls a
        // quarter or three quarters of the way between two points, e.g. K at
        // 243.75 is 0.75 K(2.44) + 0.25 K(2.43) = 0.02787420529 (the kernel
        // itself there is 0.02787694437).  The six sum to 0.9944958224.
        {"between the table's points", 0.4375f,
         {0.02802847901, -0.1447455975, 0.6926815123, 0.5263611343, -0.1225165585,
          0.02019103042}},
    };
    for (const Case& c : cases) {
        float w[kit::resample::kLanczosTaps];
        kit::resample::LanczosWeights(c.f, w);
        for (int k = 0; k < kit::resample::kLanczosTaps; ++k) {
            EXPECT_NEAR(w[k], c.weights[k], kWeightTolerance) << c.what << ", tap " << k;
        }
    }
}

// The resize as a literal, per-pixel reading of its arithmetic: for every
// output pixel, each of the six tapped rows is filtered across in float, then
// the six row values are combined down.  The kit must match it bit for bit.
float ReferenceLanczos(const FloatPicture& src, KitRect roi, double px, double py) {
    const int X = static_cast<int>(px + 1e-7);
    const int Y = static_cast<int>(py + 1e-7);
    float wx[6];
    float wy[6];
    kit::resample::LanczosWeights(static_cast<float>(px - X), wx);
    kit::resample::LanczosWeights(static_cast<float>(py - Y), wy);
    auto clamp = [](int v, int n) { return v < 0 ? 0 : v >= n ? n - 1 : v; };
    float out = 0.0f;
    for (int ky = 0; ky < 6; ++ky) {
        const int row = clamp(roi.y + Y - 2 + ky, src.height);
        float across = 0.0f;
        for (int kx = 0; kx < 6; ++kx) across += wx[kx] * src.at(clamp(roi.x + X - 2 + kx, src.width), row);
        out += wy[ky] * across;
    }
    return out;
}

TEST(Resize32fC1, LanczosMatchesTheLiteralReadingBitForBit) {
    // The engine's call: a 101 x 81 picture, region 100 x 80, into a field
    // one pixel larger than a 720 x 576 frame, by float(7.2) both ways.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-3.0f, 3.0f);
    FloatPicture src(101, 81);
    for (float& v : src.pixels) v = value(random);
    FloatPicture dst(721, 577, kCanary);
    const KitRect roi{0, 0, 100, 80};
    ASSERT_EQ(Resize(src, roi, dst, kF72, kF72, kit::kitInterLanczos), kit::kitNoErr);
    const double sx = 99.0 / (100.0 * kF72 - 1.0);
    const double sy = 79.0 / (80.0 * kF72 - 1.0);
    double py = 0.0;
    for (int y = 0; y < 575; ++y, py += sy) {
        double px = 0.0;
        for (int x = 0; x < 719; ++x, px += sx) {
            const float expected = ReferenceLanczos(src, roi, px, py);
            ASSERT_TRUE(SameBits(dst.at(x, y), expected))
                << x << "," << y << ": " << dst.at(x, y) << " vs " << expected;
        }
    }
}

// A fixed scene, hashed: the engine's call on a fixed 101 x 81 picture.  Any
// change to the table, the weights or the order of the sums changes the hash.
TEST(Resize32fC1, LanczosDeterminism) {
    FloatPicture src(101, 81);
    uint32_t state = 12345;
    for (float& v : src.pixels) {
        state = state * 1664525u + 1013904223u;
        v = static_cast<float>(state >> 8) * (6.0f / 16777216.0f) - 3.0f;  // exact, in [-3, 3)
    }
    FloatPicture dst(721, 577, 0.0f);
    ASSERT_EQ(Resize(src, {0, 0, 100, 80}, dst, kF72, kF72, kit::kitInterLanczos), kit::kitNoErr);
    uint64_t hash = 14695981039346656037ull;  // FNV-1a over the bits, row by row
    for (int y = 0; y < dst.height; ++y) {
        for (int x = 0; x < dst.width; ++x) {
            uint32_t bits;
            const float v = dst.at(x, y);
            std::memcpy(&bits, &v, sizeof bits);
            for (int b = 0; b < 4; ++b) hash = (hash ^ ((bits >> (8 * b)) & 0xFFu)) * 1099511628211ull;
        }
    }
    EXPECT_EQ(hash, 0xe2b29eadeeaa5266ull) << "actual hash: 0x" << std::hex << hash;
}

// ---- Kernel properties ----------------------------------------------------

// Float weights normalised in float sum to one only up to rounding, so a
// constant comes back within a few units in the last place; nearest and
// supersampling at 1/2 are exact.
constexpr float kConstantTolerance = 1e-6f;

TEST(Resize32fC1, ConstantPictureStaysConstantForEveryCode) {
    struct Case {
        int code;
        double xf, yf;
    };
    const Case cases[] = {{1, 2.5, 0.6}, {2, 2.5, 0.6}, {4, 1.7, 3.1}, {16, 1.7, 0.6},
                          {16, 7.2, 7.2}, {8, 0.5, 0.75}, {8, 0.3, 1.0}};
    const float c = 37.25f;
    const FloatPicture src(24, 20, c);
    for (const Case& k : cases) {
        FloatPicture dst(200, 160, kCanary);
        ASSERT_EQ(Resize(src, Whole(src), dst, k.xf, k.yf, k.code), kit::kitNoErr) << k.code;
        const int columns = static_cast<int>(24 * k.xf + 1e-7);
        const int rows = static_cast<int>(20 * k.yf + 1e-7);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x)
                ASSERT_NEAR(dst.at(x, y), c, c * kConstantTolerance) << k.code << " " << x << "," << y;
    }
}

TEST(Resize32fC1, FactorOneReproducesThePictureForEveryCode) {
    const FloatPicture src = RandomPicture(16, 12, 3);
    for (int code : {1, 2, 4, 8, 16}) {
        FloatPicture dst(16, 12, kCanary);
        ASSERT_EQ(Resize(src, Whole(src), dst, 1.0, 1.0, code), kit::kitNoErr);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) ASSERT_EQ(dst.at(x, y), src.at(x, y)) << code;
    }
}

TEST(Resize32fC1, SupersamplingAveragesTheCoveredPixels) {
    // By 1/2 each output covers a 2 x 2 block, every pixel weighing 1/4:
    // (1 + 3 + 9 + 11) / 4 = 6 and (5 + 7 + 13 + 15) / 4 = 10.  By 1/3 the
    // first output covers columns 0..2: (1 + 3 + 5) / 3 = 3 in row 0.
    FloatPicture src(4, 2);
    const float values[2][4] = {{1, 3, 5, 7}, {9, 11, 13, 15}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) src.at(x, y) = values[y][x];
    FloatPicture dst(2, 1, kCanary);
    ASSERT_EQ(Resize(src, Whole(src), dst, 0.5, 0.5, kit::kitInterSuper), kit::kitNoErr);
    EXPECT_EQ(dst.at(0, 0), 6.0f);
    EXPECT_EQ(dst.at(1, 0), 10.0f);
    // By 3/4 output i covers [4i/3, 4(i+1)/3): 0.75 of column 0 and 0.25 of
    // column 1 give 1.5, half of columns 1 and 2 give 4, a quarter of column
    // 2 and three quarters of column 3 give 6.5.
    FloatPicture threeQuarters(3, 2, kCanary);
    ASSERT_EQ(Resize(src, Whole(src), threeQuarters, 0.75, 1.0, kit::kitInterSuper), kit::kitNoErr);
    const float expected[3] = {1.5f, 4.0f, 6.5f};
    for (int x = 0; x < 3; ++x) EXPECT_NEAR(threeQuarters.at(x, 0), expected[x], 1e-5f) << x;
}

TEST(Resize32fC1, LinearAndCubicFollowAStraightLine) {
    // A ramp v = x.  Linear interpolation gives the sample position itself;
    // Catmull-Rom reproduces straight lines away from the edges (within two
    // pixels of them the repeated edge bends the line).  By 2 on 10 columns:
    // 20 outputs at p = i * 9 / 19.
    FloatPicture src(10, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) src.at(x, y) = static_cast<float>(x);
    for (int code : {kit::kitInterLinear, kit::kitInterCubic}) {
        FloatPicture dst(20, 20, kCanary);
        ASSERT_EQ(Resize(src, Whole(src), dst, 2.0, 2.0, code), kit::kitNoErr);
        for (int x = 0; x < 20; ++x) {
            const double p = x * 9.0 / 19.0;
            if (code == kit::kitInterCubic && (p < 1.0 || p > 8.0)) continue;
            EXPECT_NEAR(dst.at(x, 7), p, 1e-5) << code << " " << x;
        }
    }
}

// ---- Edges --------------------------------------------------------------

TEST(Resize32fC1, TapsReadRealPixelsBeyondTheRegionAndRepeatTheImageEdge) {
    // Region: the first 6 columns of a 12-column picture, enlarged by 2.  The
    // last outputs tap columns 6..8, beyond the region but inside the image.
    const FloatPicture wide = RandomPicture(12, 10, 5);
    // The same first 6 columns as a picture of their own: there the taps
    // beyond column 5 repeat it.
    FloatPicture narrow(6, 10);
    FloatPicture repeated = wide;
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 6; ++x) narrow.at(x, y) = wide.at(x, y);
        for (int x = 6; x < 12; ++x) repeated.at(x, y) = wide.at(5, y);
    }
    const KitRect roi{0, 0, 6, 10};
    FloatPicture fromWide(12, 20), fromNarrow(12, 20), fromRepeated(12, 20);
    ASSERT_EQ(Resize(wide, roi, fromWide, 2.0, 2.0, kit::kitInterLanczos), kit::kitNoErr);
    ASSERT_EQ(Resize(narrow, roi, fromNarrow, 2.0, 2.0, kit::kitInterLanczos), kit::kitNoErr);
    ASSERT_EQ(Resize(repeated, roi, fromRepeated, 2.0, 2.0, kit::kitInterLanczos), kit::kitNoErr);
    EXPECT_EQ(fromRepeated.pixels, fromNarrow.pixels);
    EXPECT_NE(fromWide.pixels, fromNarrow.pixels);
}

TEST(Resize32fC1, RegionPositionsCountFromItsOrigin) {
    // A region inside a larger picture resizes as the same pixels would on
    // their own when the taps stay inside the region: by 1 the output is the
    // region itself.
    const FloatPicture src = RandomPicture(20, 16, 9);
    const KitRect roi{5, 4, 10, 8};
    FloatPicture dst(10, 8, kCanary);
    ASSERT_EQ(Resize(src, roi, dst, 1.0, 1.0, kit::kitInterLanczos), kit::kitNoErr);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(dst.at(x, y), src.at(5 + x, 4 + y));
}

// ---- Small-source fallbacks ----------------------------------------------

TEST(Resize32fC1, SmallRegionsFallBackToNarrowerKernels) {
    struct Case {
        int width, height, code, sameAs;
    };
    const Case cases[] = {
        {7, 20, kit::kitInterLanczos, kit::kitInterCubic},   // under 8 wide
        {20, 7, kit::kitInterLanczos, kit::kitInterCubic},   // under 8 high
        {3, 10, kit::kitInterLanczos, kit::kitInterLinear},  // under 4: on to linear
        {10, 3, kit::kitInterCubic, kit::kitInterLinear},
        {1, 10, kit::kitInterLanczos, kit::kitInterNearest}, // under 2: nearest
        {10, 1, kit::kitInterLinear, kit::kitInterNearest},
    };
    for (const Case& c : cases) {
        const FloatPicture src = RandomPicture(c.width, c.height, 11);
        FloatPicture asked(40, 40, kCanary), expected(40, 40, kCanary);
        ASSERT_EQ(Resize(src, Whole(src), asked, 2.5, 1.5, c.code), kit::kitNoErr);
        ASSERT_EQ(Resize(src, Whole(src), expected, 2.5, 1.5, c.sameAs), kit::kitNoErr);
        EXPECT_EQ(asked.pixels, expected.pixels) << c.width << "x" << c.height << " " << c.code;
    }
    // At 8 x 8 Lanczos is itself.
    const FloatPicture src = RandomPicture(8, 8, 11);
    FloatPicture lanczos(40, 40, kCanary), cubic(40, 40, kCanary);
    ASSERT_EQ(Resize(src, Whole(src), lanczos, 2.5, 1.5, kit::kitInterLanczos), kit::kitNoErr);
    ASSERT_EQ(Resize(src, Whole(src), cubic, 2.5, 1.5, kit::kitInterCubic), kit::kitNoErr);
    EXPECT_NE(lanczos.pixels, cubic.pixels);
}

// ---- Channels and 8-bit pixels --------------------------------------------

template <typename T>
using ResizeMember = int (*)(const T*, KitSize, int, KitRect, T*, int, KitSize, double, double, int);

struct ScaleCase {
    int code;
    double xf, yf;
};

const ScaleCase kChannelCases[] = {{1, 2.5, 1.5}, {2, 2.5, 0.7}, {4, 1.3, 2.0}, {8, 0.5, 0.8},
                                   {16, 3.1, 2.7}, {16, 0.6, 0.9}};

// Resampling an interleaved picture gives, channel by channel, the bits that
// the one-channel member gives for that channel's plane.
template <typename T, int C>
void ExpectChannelsResampledAlike(ResizeMember<T> many, ResizeMember<T> one) {
    const int w = 13, h = 11, W = 48, H = 40;
    const int stride = w * C + 3;  // elements per source row, spare room included
    std::mt19937 random(21);
    std::uniform_int_distribution<int> value(0, 255);
    std::vector<T> src(static_cast<size_t>(stride) * h);
    for (T& v : src) v = static_cast<T>(value(random));
    for (const ScaleCase& k : kChannelCases) {
        std::vector<T> out(static_cast<size_t>(W) * C * H, T(7));
        ASSERT_EQ(many(src.data(), {w, h}, stride * int{sizeof(T)}, {0, 0, w, h}, out.data(),
                       W * C * int{sizeof(T)}, {W, H}, k.xf, k.yf, k.code),
                  kit::kitNoErr);
        for (int c = 0; c < C; ++c) {
            std::vector<T> plane(static_cast<size_t>(w) * h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) plane[y * w + x] = src[y * stride + x * C + c];
            std::vector<T> planeOut(static_cast<size_t>(W) * H, T(7));
            ASSERT_EQ(one(plane.data(), {w, h}, w * int{sizeof(T)}, {0, 0, w, h}, planeOut.data(),
                          W * int{sizeof(T)}, {W, H}, k.xf, k.yf, k.code),
                      kit::kitNoErr);
            for (int i = 0; i < W * H; ++i) {
                ASSERT_EQ(std::memcmp(&out[static_cast<size_t>(i) * C + c], &planeOut[i], sizeof(T)), 0)
                    << "code " << k.code << " channel " << c << " pixel " << i;
            }
        }
    }
}

TEST(ResizeMembers, ChannelsAreResampledAlike) {
    ExpectChannelsResampledAlike<float, 3>(kit::Resize32fC3, kit::Resize32fC1);
    ExpectChannelsResampledAlike<float, 4>(kit::Resize32fC4, kit::Resize32fC1);
    ExpectChannelsResampledAlike<uint8_t, 3>(kit::Resize8uC3, kit::Resize8uC1);
    ExpectChannelsResampledAlike<uint8_t, 4>(kit::Resize8uC4, kit::Resize8uC1);
}

TEST(ResizeMembers, EightBitResultsAreTheFloatResultsRoundedAndSaturated) {
    // A hard edge from 0 to 255 rings under Lanczos and cubic: the float
    // results overshoot both ends, and the 8-bit ones are those results
    // rounded to nearest and held to 0..255.
    const int w = 16, h = 10, W = 40, H = 25;
    FloatPicture floatSrc(w, h);
    std::vector<uint8_t> byteSrc(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint8_t v = x < 7 ? 0 : 255;
            floatSrc.at(x, y) = v;
            byteSrc[y * w + x] = v;
        }
    }
    for (int code : {kit::kitInterCubic, kit::kitInterLanczos}) {
        FloatPicture floatOut(W, H);
        std::vector<uint8_t> byteOut(static_cast<size_t>(W) * H);
        ASSERT_EQ(Resize(floatSrc, Whole(floatSrc), floatOut, 2.5, 2.5, code), kit::kitNoErr);
        ASSERT_EQ(kit::Resize8uC1(byteSrc.data(), {w, h}, w, {0, 0, w, h}, byteOut.data(), W,
                                  {W, H}, 2.5, 2.5, code),
                  kit::kitNoErr);
        float lowest = 0.0f, highest = 255.0f;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                const float v = floatOut.at(x, y);
                lowest = std::min(lowest, v);
                highest = std::max(highest, v);
                const int expected = v <= 0.0f ? 0 : v >= 255.0f ? 255 : static_cast<int>(std::round(v));
                ASSERT_EQ(byteOut[y * W + x], expected) << code << " " << x << "," << y;
            }
        }
        EXPECT_LT(lowest, 0.0f) << code;
        EXPECT_GT(highest, 255.0f) << code;
    }
}

TEST(ResizeMembers, EightBitConstantStaysExactlyConstant) {
    // The float sums land within a unit in the last place of the constant,
    // and rounding takes them back to it.
    const std::vector<uint8_t> src(12 * 9 * 4, 173);
    for (const ScaleCase& k : kChannelCases) {
        std::vector<uint8_t> out(40 * 30 * 4, 0);
        ASSERT_EQ(kit::Resize8uC4(src.data(), {12, 9}, 48, {0, 0, 12, 9}, out.data(), 160, {40, 30},
                                  k.xf, k.yf, k.code),
                  kit::kitNoErr);
        const int columns = static_cast<int>(12 * k.xf + 1e-7);
        const int rows = static_cast<int>(9 * k.yf + 1e-7);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns * 4; ++x) ASSERT_EQ(out[y * 160 + x], 173) << k.code;
    }
}

}  // namespace
