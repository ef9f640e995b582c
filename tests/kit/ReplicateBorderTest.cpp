// The kit's replicated-border copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ImageKit/ReplicateBorder.h"
#include "kit/BorderedCopyRefusals.h"

namespace {

using kit::KitSize;

using CopyMember = int (*)(const uint8_t*, int, KitSize, uint8_t*, int, KitSize, int, int);

struct Member {
    int channels;
    CopyMember copy;
};

const Member kMembers[] = {{1, kit::CopyReplicateBorder8uC1},
                           {3, kit::CopyReplicateBorder8uC3},
                           {4, kit::CopyReplicateBorder8uC4}};

TEST(CopyReplicateBorder, BorderShowsTheNearestEdgePixel) {
    // A 4 x 3 source into a 6 x 5 region, one row and one pixel of border
    // before it: destination (x, y) shows source (clamp(x - 1, 0, 3),
    // clamp(y - 1, 0, 2)); the destination's row ends beyond the region (its
    // step has room for 8 pixels) and the rows after it stay untouched.
    for (const Member& m : kMembers) {
        const int c = m.channels;
        std::vector<uint8_t> src(3 * 5 * c);
        for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(1 + i);
        const int dstStep = 8 * c;
        std::vector<uint8_t> dst(6 * dstStep, 0xEE);
        ASSERT_EQ(m.copy(src.data(), 5 * c, {4, 3}, dst.data(), dstStep, {6, 5}, 1, 1),
                  kit::kitNoErr);
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 8; ++x) {
                for (int b = 0; b < c; ++b) {
                    const uint8_t got = dst[y * dstStep + x * c + b];
                    if (x >= 6 || y >= 5) {
                        EXPECT_EQ(got, 0xEE) << c << ": " << x << "," << y;
                        continue;
                    }
                    const int sx = std::clamp(x - 1, 0, 3), sy = std::clamp(y - 1, 0, 2);
                    EXPECT_EQ(got, src[sy * 5 * c + sx * c + b]) << c << ": " << x << "," << y;
                }
            }
        }
    }
}

TEST(CopyReplicateBorder, RefusesAsTheConstantBorderCopyDoes) {
    const std::vector<uint8_t> src(64, 9);
    for (const BorderedCopyRefusal& c : kBorderedCopyRefusals) {
        std::vector<uint8_t> dst(64, 0xAB);
        uint8_t* const destination = c.nullDestination ? nullptr : dst.data();
        EXPECT_EQ(kit::CopyReplicateBorder8uC4(src.data(), c.srcStep, c.srcSize, destination,
                                               c.dstStep, c.dstSize, c.top, c.left),
                  c.status)
            << c.what;
        for (uint8_t b : dst) ASSERT_EQ(b, 0xAB) << c.what;
    }
    std::vector<uint8_t> dst(64, 0xAB);
    EXPECT_EQ(kit::CopyReplicateBorder8uC1(src.data(), 4, {2, 2}, nullptr, 4, {4, 4}, 0, 0),
              kit::kitNullPtrErr);
}

}  // namespace
