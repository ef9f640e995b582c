// LanczosRows against Resize32fC1 with Lanczos: at every instruction-set
// level this processor runs, the same status and the same destination bytes,
// padding and untouched cells included; and the same rows from its taps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "ImageKit/LanczosRows.h"
#include "ImageKit/Resize.h"
#include "ImageKit/Simd.h"

namespace {

using kit::KitRect;
using kit::KitSize;
using kit::SimdLevel;

std::vector<SimdLevel> SupportedLevels() {
    std::vector<SimdLevel> levels;
    for (SimdLevel l : {SimdLevel::kBaseline, SimdLevel::kAvx2, SimdLevel::kAvx512}) {
        if (kit::SimdLevelSupported(l)) levels.push_back(l);
    }
    return levels;
}

struct Resize {
    KitSize srcSize;
    int srcStep;  // bytes
    KitRect roi;
    KitSize dstSize;
    int dstStep;  // bytes
    double xFactor, yFactor;
};

enum class Values {
    kSmooth,
    kExtreme,    // zeros of both signs, subnormals and values whose sums overflow
    kNonFinite,  // infinities and NaNs too: LanczosRows leaves these to the resize
};

std::vector<float> Source(const Resize& r, Values values, std::mt19937& rng) {
    std::vector<float> pixels(size_t(r.srcStep / 4) * r.srcSize.height);
    std::uniform_real_distribution<float> value(-30.0f, 30.0f);
    const float odd[] = {0.0f, -0.0f, 1e-42f, -3e38f, 3e38f, 2e38f,
                         std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN()};
    const size_t oddCount = values == Values::kNonFinite ? std::size(odd) : std::size(odd) - 2;
    for (float& p : pixels) {
        p = value(rng);
        if (values != Values::kSmooth && rng() % 7 == 0) p = odd[rng() % oddCount];
    }
    return pixels;
}

// The destination filled with a canary, so that every byte written or left
// alone is compared.
std::vector<uint8_t> Canvas(const Resize& r) {
    return std::vector<uint8_t>(size_t(r.dstStep) * r.dstSize.height, 0xA5);
}

uint32_t BitsOf(float v) {
    uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
}

// A caller that sums the taps itself, without a destination: the same
// status, the resized row's bits from the sum of its taps, and zeros from
// the last column written to the end of each filtered row, which reaches
// past the destination's width.
void ExpectTapsSumToTheRows(const Resize& r, const std::vector<float>& src,
                            const std::vector<uint8_t>& resized, int plainStatus,
                            kit::LanczosRows& rows) {
    ASSERT_EQ(rows.PrepareTaps(src.data(), r.srcSize, r.srcStep, r.roi, r.dstSize, r.xFactor,
                               r.yFactor),
              plainStatus);
    if (plainStatus != kit::kitNoErr || !rows.Ready()) return;
    const int floats = rows.RowFloats();
    EXPECT_EQ(floats % 16, 0);
    EXPECT_GT(floats, std::max(rows.Columns(), r.dstSize.width));
    for (int j = 0; j < rows.Rows(); ++j) {
        const float* taps[kit::LanczosRows::kTaps];
        float weights[kit::LanczosRows::kTaps];
        rows.RowTaps(j, taps, weights);
        const auto* row = reinterpret_cast<const float*>(resized.data() + size_t(j) * r.dstStep);
        for (int i = 0; i < floats; ++i) {
            float sum = 0.0f;
            for (int t = 0; t < kit::LanczosRows::kTaps; ++t) sum = sum + weights[t] * taps[t][i];
            const uint32_t expected = i < rows.Columns() ? BitsOf(row[i]) : 0u;
            ASSERT_EQ(BitsOf(sum), expected) << "row " << j << ", column " << i;
            if (i >= rows.Columns()) {
                for (int t = 0; t < kit::LanczosRows::kTaps; ++t) {
                    ASSERT_EQ(BitsOf(taps[t][i]), 0u) << "row " << j << ", column " << i;
                }
            }
        }
    }
}

void ExpectSameAsPlain(const Resize& r, Values values, std::mt19937& rng) {
    const std::vector<float> src = Source(r, values, rng);
    std::vector<uint8_t> expected = Canvas(r);
    const int plainStatus = kit::Resize32fC1(src.data(), r.srcSize, r.srcStep, r.roi,
                                             reinterpret_cast<float*>(expected.data()), r.dstStep,
                                             r.dstSize, r.xFactor, r.yFactor, kit::kitInterLanczos);
    for (SimdLevel level : SupportedLevels()) {
        SCOPED_TRACE(testing::Message() << "level " << int(level));
        kit::LanczosRows rows(level);
        // Twice: the second call reuses the plan.
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<uint8_t> actual = Canvas(r);
            EXPECT_EQ(rows.Resize(src.data(), r.srcSize, r.srcStep, r.roi,
                                  reinterpret_cast<float*>(actual.data()), r.dstStep, r.dstSize,
                                  r.xFactor, r.yFactor),
                      plainStatus);
            ASSERT_EQ(actual, expected) << "pass " << pass;
        }
        ExpectTapsSumToTheRows(r, src, expected, plainStatus, rows);
    }
}

TEST(LanczosRows, WritesWhatTheResizeWritesForRandomGeometries) {
    std::mt19937 rng(777);
    std::uniform_int_distribution<int> side(8, 160);
    std::uniform_real_distribution<double> factor(0.2, 24.0);
    for (int n = 0; n < 60; ++n) {
        Resize r{};
        r.srcSize = {side(rng), side(rng)};
        r.srcStep = 4 * (r.srcSize.width + int(rng() % 9));
        r.roi.x = int(rng() % (r.srcSize.width / 2));
        r.roi.y = int(rng() % (r.srcSize.height / 2));
        // Regions that stick out of the image are clipped, as the resize does.
        r.roi.width = 8 + int(rng() % r.srcSize.width);
        r.roi.height = 8 + int(rng() % r.srcSize.height);
        r.xFactor = factor(rng);
        r.yFactor = factor(rng);
        r.dstSize = {1 + int(r.roi.width * r.xFactor) + int(rng() % 5) - 2,
                     1 + int(r.roi.height * r.yFactor) + int(rng() % 5) - 2};
        if (r.dstSize.width < 1) r.dstSize.width = 1;
        if (r.dstSize.height < 1) r.dstSize.height = 1;
        r.dstStep = 4 * (r.dstSize.width + int(rng() % 40));
        SCOPED_TRACE(testing::Message()
                     << "case " << n << ": " << r.srcSize.width << "x" << r.srcSize.height
                     << " region " << r.roi.x << "," << r.roi.y << " " << r.roi.width << "x"
                     << r.roi.height << " by " << r.xFactor << ", " << r.yFactor);
        ExpectSameAsPlain(r, static_cast<Values>(n % 3), rng);
    }
}

// The engine's own geometry: 101 x 81 nodes, region 100 x 80, factors
// float(W / 100) and float(H / 80), destination (W + 1) x (H + 1).
TEST(LanczosRows, WritesTheEnginesDisplacementFields) {
    std::mt19937 rng(31);
    for (const auto& [w, h] : {std::pair{1920, 1080}, {720, 576}, {640, 480}, {101, 37}, {3, 2}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        Resize r{{101, 81}, 528, {0, 0, 100, 80}, {w + 1, h + 1}, 16 * ((w + 32) / 4),
                 float(w / 100.0), float(h / 80.0)};
        ExpectSameAsPlain(r, Values::kExtreme, rng);
    }
}

// Arguments that Resize32fC1 refuses are refused alike, and regions too
// small for Lanczos go to the resize's own fallback kernels.
TEST(LanczosRows, RefusesAndFallsBackAsTheResizeDoes) {
    std::mt19937 rng(5);
    const Resize cases[] = {
        {{20, 20}, 80, {0, 0, 20, 20}, {0, 10}, 80, 1.0, 1.0},          // empty destination
        {{20, 20}, 76, {0, 0, 20, 20}, {10, 10}, 80, 1.0, 1.0},         // source step too small
        {{20, 20}, 80, {25, 0, 4, 4}, {10, 10}, 80, 1.0, 1.0},          // region outside
        {{20, 20}, 80, {0, 0, 20, 20}, {10, 10}, 80, 0.0, 1.0},         // zero factor
        {{20, 20}, 80, {0, 0, 20, 20}, {10, 10}, 80, std::nan(""), 1.0},
        {{20, 20}, 80, {0, 0, 20, 20}, {10, 10}, 80, 0.01, 1.0},        // nothing to write
        {{20, 20}, 80, {0, 0, 7, 20}, {40, 40}, 160, 5.0, 2.0},         // 7 wide: cubic
        {{20, 20}, 80, {0, 0, 20, 3}, {40, 40}, 160, 2.0, 9.0},         // 3 high: linear
    };
    for (const Resize& r : cases) ExpectSameAsPlain(r, Values::kSmooth, rng);
    kit::LanczosRows rows;
    float pixel = 0.0f;
    EXPECT_EQ(rows.Prepare(nullptr, {4, 4}, 16, {0, 0, 4, 4}, &pixel, 16, {1, 1}, 1.0, 1.0),
              kit::kitNullPtrErr);
    EXPECT_FALSE(rows.Ready());
}

}  // namespace
