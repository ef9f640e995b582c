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
    // A 4 x 3 source (5 pixels a row) into a region with `top` rows and `left`
    // pixels of border before it: destination (x, y) shows source
    // (clamp(x - left, 0, 3), clamp(y - top, 0, 2)).  The destination's rows
    // have room for 10 pixels and there is one row after the region: what lies
    // beyond the region stays untouched.
    struct Geometry {
        const char* what;
        KitSize region;
        int top, left;
    };
    const Geometry geometries[] = {
        {"one pixel of border all round", {6, 5}, 1, 1},
        // right border 9 - 2 - 4 = 3 pixels, wider than the left; 1 row below
        {"wider border right than left", {9, 5}, 1, 2},
    };
    for (const Geometry& g : geometries) {
        for (const Member& m : kMembers) {
            SCOPED_TRACE(testing::Message() << g.what << ", " << m.channels << " channels");
            const int c = m.channels;
            std::vector<uint8_t> src(3 * 5 * c);
            for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(1 + i);
            const int dstStep = 10 * c;
            const int rows = g.region.height + 1;
            std::vector<uint8_t> dst(rows * dstStep, 0xEE);
            ASSERT_EQ(m.copy(src.data(), 5 * c, {4, 3}, dst.data(), dstStep, g.region, g.top,
                             g.left),
                      kit::kitNoErr);
            for (int y = 0; y < rows; ++y) {
                for (int x = 0; x < 10; ++x) {
                    for (int b = 0; b < c; ++b) {
                        const uint8_t got = dst[y * dstStep + x * c + b];
                        if (x >= g.region.width || y >= g.region.height) {
                            ASSERT_EQ(got, 0xEE) << x << "," << y;
                            continue;
                        }
                        const int sx = std::clamp(x - g.left, 0, 3);
                        const int sy = std::clamp(y - g.top, 0, 2);
                        ASSERT_EQ(got, src[sy * 5 * c + sx * c + b]) << x << "," << y;
                    }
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
