// The kit's constant-border copies and channel fill.
#include <gtest/gtest.h>

#include <vector>

#include "ImageKit/Copy.h"
#include "kit/BorderedCopyRefusals.h"

namespace {

using kit::KitSize;

// A 2 x 2 three-channel source into a 5 x 4 region with one top row and two
// left pixels of border: rows 0 and 3 are all value, rows 1 and 2 hold two
// value pixels, the source row, one value pixel.
TEST(CopyConstBorder8uC3, SurroundsTheSourceWithTheValue) {
    const uint8_t src[2][6] = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
    std::vector<uint8_t> dst(4 * 15, 0);
    const uint8_t value[3] = {200, 201, 202};
    ASSERT_EQ(kit::CopyConstBorder8uC3(&src[0][0], 6, {2, 2}, dst.data(), 15, {5, 4}, 1, 2, value),
              kit::kitNoErr);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 5; ++c) {
            const bool copied = (r == 1 || r == 2) && (c == 2 || c == 3);
            for (int b = 0; b < 3; ++b) {
                const uint8_t expected = copied ? src[r - 1][(c - 2) * 3 + b] : value[b];
                EXPECT_EQ(dst[r * 15 + c * 3 + b], expected) << r << "," << c;
            }
        }
    }
}

TEST(CopyConstBorder8uC4, RefusesAndWritesNothing) {
    const std::vector<uint8_t> src(64, 9);
    const uint8_t value[4] = {1, 2, 3, 4};
    for (const BorderedCopyRefusal& c : kBorderedCopyRefusals) {
        std::vector<uint8_t> dst(64, 0xAB);
        uint8_t* const destination = c.nullDestination ? nullptr : dst.data();
        EXPECT_EQ(kit::CopyConstBorder8uC4(src.data(), c.srcStep, c.srcSize, destination, c.dstStep,
                                           c.dstSize, c.top, c.left, value),
                  c.status)
            << c.what;
        for (uint8_t b : dst) ASSERT_EQ(b, 0xAB) << c.what;
    }
    std::vector<uint8_t> dst(64, 0xAB);
    EXPECT_EQ(kit::CopyConstBorder8uC1(nullptr, 4, {2, 2}, dst.data(), 4, {4, 4}, 0, 0, 0),
              kit::kitNullPtrErr);
}

TEST(SetChannel8uC4, SetsOneByteOfEachPixelInTheRegion) {
    std::vector<uint8_t> image(2 * 20, 0);
    ASSERT_EQ(kit::SetChannel8uC4(7, image.data() + 3, 20, {3, 2}), kit::kitNoErr);
    for (int k = 0; k < 40; ++k) {
        const bool set = k % 20 < 12 && k % 4 == 3;
        EXPECT_EQ(image[k], set ? 7 : 0) << k;
    }
}

// Each case breaks the rule named first; the ones that break two show which
// check comes first: null before size before step.
TEST(SetChannel8uC4, RefusesAndWritesNothing) {
    struct Case {
        const char* what;
        bool nullImage;
        KitSize size;
        int step;
        int status;
    };
    const Case cases[] = {
        {"step too small", false, {3, 2}, 11, kit::kitStepErr},
        {"null image and empty region", true, {0, 2}, 20, kit::kitNullPtrErr},
        {"empty region and step too small", false, {3, 0}, 11, kit::kitSizeErr},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> image(40, 0xAB);
        EXPECT_EQ(kit::SetChannel8uC4(7, c.nullImage ? nullptr : image.data(), c.step, c.size),
                  c.status)
            << c.what;
        for (uint8_t b : image) ASSERT_EQ(b, 0xAB) << c.what;
    }
}

}  // namespace
