// The kit's rotation about a centre: the mapping, whole turns, the edges and
// the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "ImageKit/Rotate.h"

namespace {

using kit::KitRect;
using kit::KitSize;

constexpr int kSmoothLinear = kit::kitInterLinear | kit::kitSmoothEdge;  // 0x80000002
constexpr uint8_t kCanary = 0xA5;

// An 8-bit picture of `channels` bytes per pixel, two spare pixels per row.
struct Picture {
    int width, height, channels, step;
    std::vector<uint8_t> bytes;

    Picture(int w, int h, int c, uint8_t fill)
        : width(w), height(h), channels(c), step((w + 2) * c),
          bytes(static_cast<size_t>(step) * h, fill) {}
    uint8_t& at(int x, int y, int c = 0) { return bytes[y * step + x * channels + c]; }
    uint8_t at(int x, int y, int c = 0) const { return bytes[y * step + x * channels + c]; }
    KitRect whole() const { return {0, 0, width, height}; }
};

Picture RandomPicture(int w, int h, int c, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> value(0, 255);
    Picture p(w, h, c, 0);
    for (uint8_t& b : p.bytes) b = static_cast<uint8_t>(value(random));
    return p;
}

int Rotate(const Picture& src, Picture& dst, KitRect dstRoi, double angle, double cx, double cy,
           int code = kSmoothLinear) {
    const auto member = src.channels == 1   ? kit::RotateCenter8uC1
                        : src.channels == 3 ? kit::RotateCenter8uC3
                                            : kit::RotateCenter8uC4;
    return member(src.bytes.data(), {src.width, src.height}, src.step, src.whole(),
                  dst.bytes.data(), dst.step, dstRoi, angle, cx, cy, code);
}

// The picture bytes only, leaving out the spare pixels at the row ends.
std::vector<uint8_t> PictureBytes(const Picture& p) {
    std::vector<uint8_t> out;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width * p.channels; ++x) out.push_back(p.bytes[y * p.step + x]);
    return out;
}

TEST(RotateCenter, WholeTurnsLeaveThePictureAsItIs) {
    for (int channels : {1, 3, 4}) {
        const Picture src = RandomPicture(9, 7, channels, 3);
        for (double angle : {0.0, 360.0, -360.0, 720.0}) {
            for (int code : {int{kit::kitInterLinear}, kSmoothLinear}) {
                Picture dst(9, 7, channels, kCanary);
                ASSERT_EQ(Rotate(src, dst, dst.whole(), angle, 4.0, 3.0, code), kit::kitNoErr);
                EXPECT_EQ(PictureBytes(dst), PictureBytes(src)) << channels << " " << angle;
            }
        }
    }
}

TEST(RotateCenter, AnglesAWholeTurnApartGiveTheSamePicture) {
    const Picture src = RandomPicture(12, 10, 3, 5);
    // The last pair: a negative angle too small to survive adding 360 is a
    // whole turn, like 0.
    const double pairs[][2] = {{-90.0, 270.0}, {-450.0, 270.0}, {45.0, -315.0}, {30.0, 390.0},
                               {-1e-20, 0.0}};
    for (const auto& pair : pairs) {
        Picture a(12, 10, 3, kCanary), b(12, 10, 3, kCanary);
        ASSERT_EQ(Rotate(src, a, a.whole(), pair[0], 5.5, 4.0), kit::kitNoErr);
        ASSERT_EQ(Rotate(src, b, b.whole(), pair[1], 5.5, 4.0), kit::kitNoErr);
        EXPECT_EQ(a.bytes, b.bytes) << pair[0] << " vs " << pair[1];
    }
}

TEST(RotateCenter, QuarterAndHalfTurnsFollowTheMapping) {
    // About (1.5, 1.5), a 4 x 4 picture turns onto itself.  The source pixel
    // (x, y) lands at (x cos a + y sin a + sx, -x sin a + y cos a + sy):
    // by 90 at (y, 3 - x), by 180 at (3 - x, 3 - y), by 270 at (3 - y, x).
    const Picture src = RandomPicture(4, 4, 1, 7);
    struct Case {
        double angle;
        int (*landX)(int, int);
        int (*landY)(int, int);
    };
    const Case cases[] = {
        {90.0, [](int, int y) { return y; }, [](int x, int) { return 3 - x; }},
        {180.0, [](int x, int) { return 3 - x; }, [](int, int y) { return 3 - y; }},
        {-90.0, [](int, int y) { return 3 - y; }, [](int x, int) { return x; }},
    };
    for (const Case& c : cases) {
        Picture dst(4, 4, 1, kCanary);
        ASSERT_EQ(Rotate(src, dst, dst.whole(), c.angle, 1.5, 1.5), kit::kitNoErr);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(dst.at(c.landX(x, y), c.landY(x, y)), src.at(x, y)) << c.angle;
    }
}

TEST(RotateCenter, UncoveredPixelsAndPixelsOutsideTheRegionStayUntouched) {
    // A half turn of a 4 x 4 picture about (2, 1): (x, y) lands at
    // (4 - x, 2 - y).  Destination column 0 and row 3 have nothing mapped
    // onto them, and only the 4 x 4 region of a larger destination is
    // written.
    const Picture src = RandomPicture(4, 4, 1, 9);
    Picture dst(7, 6, 1, kCanary);
    ASSERT_EQ(Rotate(src, dst, {0, 0, 4, 4}, 180.0, 2.0, 1.0), kit::kitNoErr);
    for (int y = 0; y < dst.height; ++y) {
        for (int x = 0; x < dst.step; ++x) {
            const bool mapped = x >= 1 && x < 4 && y < 3;
            if (mapped) {
                EXPECT_EQ(dst.at(x, y), src.at(4 - x, 2 - y)) << x << "," << y;
            } else {
                EXPECT_EQ(dst.bytes[y * dst.step + x], kCanary) << x << "," << y;
            }
        }
    }
}

TEST(RotateCenter, SmoothEdgeBlendsTheOutlineIntoTheDestination) {
    // A constant 200 picture turned by 30 degrees onto a background of 10.
    // Without smoothing every pixel is 200 or 10.  With it, each pixel that
    // the hard edge writes is at least a quarter covered (half along each
    // axis), so at least 10 + 190 / 4 = 57.5; some outline pixels take values
    // between; nothing leaves 10..200.
    const Picture src(20, 16, 1, 200);
    Picture hard(20, 16, 1, 10), smooth(20, 16, 1, 10);
    ASSERT_EQ(Rotate(src, hard, hard.whole(), 30.0, 10.0, 8.0, kit::kitInterLinear), kit::kitNoErr);
    ASSERT_EQ(Rotate(src, smooth, smooth.whole(), 30.0, 10.0, 8.0, kSmoothLinear), kit::kitNoErr);
    int between = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 20; ++x) {
            const int h = hard.at(x, y), s = smooth.at(x, y);
            EXPECT_TRUE(h == 200 || h == 10) << x << "," << y;
            EXPECT_TRUE(s >= 10 && s <= 200) << x << "," << y;
            if (h == 200) {
                EXPECT_GE(s, 58) << x << "," << y;
            }
            if (s > 10 && s < 200) ++between;
        }
    }
    EXPECT_GT(between, 0);
}

TEST(RotateCenter, RefusesAndWritesNothing) {
    const Picture src = RandomPicture(6, 6, 1, 11);
    struct Case {
        const char* what;
        KitSize srcSize;
        int srcStep;
        KitRect srcRoi;
        KitRect dstRoi;
        double angle, cx;
        int code;
        int status;
    };
    const Case cases[] = {
        {"empty source", {0, 6}, 8, {0, 0, 6, 6}, {0, 0, 6, 6}, 10, 3, kSmoothLinear, kit::kitSizeErr},
        {"empty destination region", {6, 6}, 8, {0, 0, 6, 6}, {0, 0, 6, 0}, 10, 3, kSmoothLinear,
         kit::kitSizeErr},
        {"destination region left of the image", {6, 6}, 8, {0, 0, 6, 6}, {-1, 0, 6, 6}, 10, 3,
         kSmoothLinear, kit::kitSizeErr},
        {"source step too small", {6, 6}, 5, {0, 0, 6, 6}, {0, 0, 6, 6}, 10, 3, kSmoothLinear,
         kit::kitStepErr},
        {"destination region past the step", {6, 6}, 8, {0, 0, 6, 6}, {3, 0, 6, 6}, 10, 3,
         kSmoothLinear, kit::kitStepErr},
        {"source region outside", {6, 6}, 8, {6, 0, 2, 2}, {0, 0, 6, 6}, 10, 3, kSmoothLinear,
         kit::kitRoiOutsideImage},
        {"nearest", {6, 6}, 8, {0, 0, 6, 6}, {0, 0, 6, 6}, 10, 3, kit::kitInterNearest,
         kit::kitInterpolationErr},
        {"cubic with smooth edge", {6, 6}, 8, {0, 0, 6, 6}, {0, 0, 6, 6}, 10, 3,
         kit::kitInterCubic | kit::kitSmoothEdge, kit::kitInterpolationErr},
        {"NaN angle", {6, 6}, 8, {0, 0, 6, 6}, {0, 0, 6, 6}, std::nan(""), 3, kSmoothLinear,
         kit::kitNonFiniteErr},
        {"infinite centre", {6, 6}, 8, {0, 0, 6, 6}, {0, 0, 6, 6}, 10, HUGE_VAL, kSmoothLinear,
         kit::kitNonFiniteErr},
    };
    for (const Case& c : cases) {
        Picture dst(6, 6, 1, kCanary);
        EXPECT_EQ(kit::RotateCenter8uC1(src.bytes.data(), c.srcSize, c.srcStep, c.srcRoi,
                                        dst.bytes.data(), dst.step, c.dstRoi, c.angle, c.cx, 3.0,
                                        c.code),
                  c.status)
            << c.what;
        for (uint8_t b : dst.bytes) ASSERT_EQ(b, kCanary) << c.what;
    }
    Picture dst(6, 6, 1, kCanary);
    EXPECT_EQ(kit::RotateCenter8uC3(nullptr, {6, 6}, 24, {0, 0, 6, 6}, dst.bytes.data(), 24,
                                    {0, 0, 2, 6}, 10, 3, 3, kSmoothLinear),
              kit::kitNullPtrErr);
}

}  // namespace
