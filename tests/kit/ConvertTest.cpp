// The kit's pixel-layout conversions: grey, channel copies and reorders,
// transposition, in-place mirrors, and their refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <numeric>
#include <vector>

#include "ImageKit/Convert.h"

namespace {

using kit::KitSize;

constexpr uint8_t kCanary = 0xA5;

// `rows` rows `step` bytes apart whose bytes count 1, 2, 3, ...: every byte
// tells where it came from.
std::vector<uint8_t> Numbered(int rows, int step) {
    std::vector<uint8_t> v(static_cast<size_t>(rows) * step);
    std::iota(v.begin(), v.end(), uint8_t{1});
    return v;
}

TEST(RgbToGray8uAC4C1, WeighsByteZeroAsRedAndIgnoresByteThree) {
    struct Case {
        uint8_t pixel[4];
        uint8_t grey;
    };
    // (1225 b0 + 2404 b1 + 467 b2 + 256) >> 12:
    //   red   1225 x 255 + 256 = 312631 -> 76
    //   green 2404 x 255 + 256 = 613276 -> 149
    //   blue   467 x 255 + 256 = 119341 -> 29
    //   10, 20, 30: 12250 + 48080 + 14010 + 256 = 74596 -> 18, whatever byte 3
    //   equal bytes g: 4096 g + 256 -> g
    const Case cases[] = {
        {{255, 0, 0, 0}, 76},    {{0, 255, 0, 0}, 149},     {{0, 0, 255, 0}, 29},
        {{10, 20, 30, 0}, 18},   {{10, 20, 30, 255}, 18},   {{255, 255, 255, 0}, 255},
        {{128, 128, 128, 9}, 128}, {{0, 0, 0, 255}, 0},
    };
    const int n = static_cast<int>(std::size(cases));
    std::vector<uint8_t> src;
    for (const Case& c : cases) src.insert(src.end(), c.pixel, c.pixel + 4);
    std::vector<uint8_t> grey(n + 1, kCanary);
    ASSERT_EQ(kit::RgbToGray8uAC4C1(src.data(), 4 * n, grey.data(), n, {n, 1}), kit::kitNoErr);
    for (int i = 0; i < n; ++i) EXPECT_EQ(grey[i], cases[i].grey) << i;
    EXPECT_EQ(grey[n], kCanary);
}

using TwoImageMember = int (*)(const uint8_t*, int, uint8_t*, int, KitSize);

// Runs `run` over `roi` from a numbered source, rows `srcStep` apart, into
// `dstRows` rows `dstStep` apart filled with the canary, and checks every
// destination byte, spare bytes included, against expected(source, row, byte).
template <typename Expected>
void ExpectEveryDestinationByte(TwoImageMember run, KitSize roi, int srcStep, int dstStep,
                                int dstRows, Expected expected) {
    const std::vector<uint8_t> src = Numbered(roi.height, srcStep);
    std::vector<uint8_t> dst(static_cast<size_t>(dstRows) * dstStep, kCanary);
    ASSERT_EQ(run(src.data(), srcStep, dst.data(), dstStep, roi), kit::kitNoErr);
    for (int r = 0; r < dstRows; ++r) {
        for (int k = 0; k < dstStep; ++k) {
            EXPECT_EQ(dst[r * dstStep + k], expected(src, r, k)) << "row " << r << " byte " << k;
        }
    }
}

// Members that move bytes 0 to 2 of each pixel to bytes 0 to 2 of the
// destination pixel; a fourth destination byte keeps its value.
struct ColourCopy {
    const char* name;
    TwoImageMember run;
    int srcBytes, dstBytes;
};

const ColourCopy kColourCopies[] = {
    {"CopyDropAlpha8uAC4C3", kit::CopyDropAlpha8uAC4C3, 4, 3},
    {"CopyColorKeepAlpha8uAC4", kit::CopyColorKeepAlpha8uAC4, 4, 4},
    {"CopyIntoColor8uC3AC4", kit::CopyIntoColor8uC3AC4, 3, 4},
    {"Copy8uC3", kit::Copy8uC3, 3, 3},
};

TEST(ColourCopies, MoveTheThreeColourBytesAndNothingElse) {
    const KitSize roi{3, 2};
    for (const ColourCopy& m : kColourCopies) {
        SCOPED_TRACE(m.name);
        // Both sides have two spare bytes at each row's end.
        const int srcStep = roi.width * m.srcBytes + 2;
        const int dstStep = roi.width * m.dstBytes + 2;
        ExpectEveryDestinationByte(
            m.run, roi, srcStep, dstStep, roi.height,
            [&](const std::vector<uint8_t>& src, int r, int k) {
                const int c = k / m.dstBytes;
                const int b = k % m.dstBytes;
                const bool colour = c < roi.width && b < 3;
                return colour ? src[r * srcStep + c * m.srcBytes + b] : kCanary;
            });
    }
}

TEST(CopyPlanesToPixels8uP3C3, InterleavesThePlanes) {
    // Two rows of two pixels, plane step 3 (one spare byte).
    const uint8_t p0[] = {1, 2, 0, 3, 4, 0};
    const uint8_t p1[] = {11, 12, 0, 13, 14, 0};
    const uint8_t p2[] = {21, 22, 0, 23, 24, 0};
    const uint8_t* const distinct[3] = {p0, p1, p2};
    std::vector<uint8_t> dst(2 * 7, kCanary);
    ASSERT_EQ(kit::CopyPlanesToPixels8uP3C3(distinct, 3, dst.data(), 7, {2, 2}), kit::kitNoErr);
    const std::vector<uint8_t> interleaved = {1, 11, 21, 2, 12, 22, kCanary,
                                              3, 13, 23, 4, 14, 24, kCanary};
    EXPECT_EQ(dst, interleaved);

    // One plane three times: each grey byte becomes three equal bytes.
    const uint8_t* const same[3] = {p1, p1, p1};
    ASSERT_EQ(kit::CopyPlanesToPixels8uP3C3(same, 3, dst.data(), 7, {2, 2}), kit::kitNoErr);
    const std::vector<uint8_t> grey = {11, 11, 11, 12, 12, 12, kCanary,
                                       13, 13, 13, 14, 14, 14, kCanary};
    EXPECT_EQ(dst, grey);
}

struct TransposeCase {
    int bytes;
    TwoImageMember run;
};

const TransposeCase kTransposes[] = {
    {1, kit::Transpose8uC1},
    {3, kit::Transpose8uC3},
    {4, kit::Transpose8uC4},
};

// A 3 x 2 region becomes 2 x 3: destination row r, column c is source row c,
// column r, every byte of the pixel; spare bytes on both sides stay.
TEST(Transpose8u, TurnsRowsIntoColumns) {
    const KitSize roi{3, 2};
    for (const TransposeCase& t : kTransposes) {
        SCOPED_TRACE(t.bytes);
        const int srcStep = roi.width * t.bytes + 1;
        const int dstStep = roi.height * t.bytes + 1;
        ExpectEveryDestinationByte(
            t.run, roi, srcStep, dstStep, roi.width,
            [&](const std::vector<uint8_t>& src, int r, int k) {
                const int c = k / t.bytes;
                return c < roi.height ? src[c * srcStep + r * t.bytes + k % t.bytes] : kCanary;
            });
    }
}

// Larger than the kit's tiles, with ragged edges on both sides.
TEST(Transpose8u, CrossesTileEdges) {
    const KitSize roi{70, 37};
    const int srcStep = roi.width * 3;
    const int dstStep = roi.height * 3;
    std::vector<uint8_t> src(static_cast<size_t>(roi.height) * srcStep);
    for (size_t k = 0; k < src.size(); ++k) src[k] = static_cast<uint8_t>(k * 7 + k / 251);
    std::vector<uint8_t> dst(static_cast<size_t>(roi.width) * dstStep, kCanary);
    ASSERT_EQ(kit::Transpose8uC3(src.data(), srcStep, dst.data(), dstStep, roi), kit::kitNoErr);
    for (int r = 0; r < roi.width; ++r) {
        for (int c = 0; c < roi.height; ++c) {
            for (int b = 0; b < 3; ++b) {
                ASSERT_EQ(dst[r * dstStep + c * 3 + b], src[c * srcStep + r * 3 + b])
                    << r << "," << c;
            }
        }
    }
}

TEST(SwapChannels8uC3, TakesEachChannelFromItsOrderEntry) {
    struct Case {
        int order[3];
        uint8_t expected[3];
    };
    // Source pixel (10, 20, 30): destination channel k = source channel order[k].
    const Case cases[] = {
        {{2, 1, 0}, {30, 20, 10}},
        {{1, 2, 0}, {20, 30, 10}},
        {{0, 0, 0}, {10, 10, 10}},
    };
    for (const Case& c : cases) {
        const uint8_t src[] = {10, 20, 30, 10, 20, 30};
        std::vector<uint8_t> dst(7, kCanary);
        ASSERT_EQ(kit::SwapChannels8uC3(src, 6, dst.data(), 7, {2, 1}, c.order), kit::kitNoErr);
        const std::vector<uint8_t> expected = {c.expected[0], c.expected[1], c.expected[2],
                                               c.expected[0], c.expected[1], c.expected[2],
                                               kCanary};
        EXPECT_EQ(dst, expected) << c.order[0] << c.order[1] << c.order[2];

        // In place: each pixel is read whole before it is written.
        uint8_t same[] = {10, 20, 30, 10, 20, 30};
        ASSERT_EQ(kit::SwapChannels8uC3(same, 6, same, 6, {2, 1}, c.order), kit::kitNoErr);
        EXPECT_TRUE(std::equal(same, same + 6, expected.begin()));
    }
}

TEST(SwapChannelsInPlace8uC4, TakesEachChannelFromItsFormerPlace) {
    struct Case {
        int order[4];
        uint8_t expected[4];
    };
    const Case cases[] = {
        {{2, 1, 0, 3}, {30, 20, 10, 40}},  // red and blue exchanged, alpha stays
        {{3, 2, 1, 0}, {40, 30, 20, 10}},
        {{0, 0, 0, 0}, {10, 10, 10, 10}},
    };
    for (const Case& c : cases) {
        // Two rows of one pixel, step 5: the spare byte stays.
        std::vector<uint8_t> image = {10, 20, 30, 40, kCanary, 10, 20, 30, 40, kCanary};
        ASSERT_EQ(kit::SwapChannelsInPlace8uC4(image.data(), 5, {1, 2}, c.order), kit::kitNoErr);
        const std::vector<uint8_t> expected = {c.expected[0], c.expected[1], c.expected[2],
                                               c.expected[3], kCanary, c.expected[0],
                                               c.expected[1], c.expected[2], c.expected[3],
                                               kCanary};
        EXPECT_EQ(image, expected);
    }
}

struct MirrorMember {
    const char* name;
    int (*run)(uint8_t*, int, KitSize, int);
    int bytes;
    int moved;  // leading bytes of a pixel that travel
};

const MirrorMember kMirrors[] = {
    {"MirrorInPlace8uC1", kit::MirrorInPlace8uC1, 1, 1},
    {"MirrorInPlace8uC3", kit::MirrorInPlace8uC3, 3, 3},
    {"MirrorColorInPlace8uAC4", kit::MirrorColorInPlace8uAC4, 4, 3},
};

// Every member over odd and even sizes, single rows and columns, each axis.
// Place (r, c) receives the moved bytes of (h - 1 - r, c) for axis 0, of
// (r, w - 1 - c) for axis 1 and of (h - 1 - r, w - 1 - c) for axis 2; the
// other bytes and the spare bytes at the row ends stay.
TEST(MirrorInPlace, ReversesRowsPixelsOrBoth) {
    const KitSize sizes[] = {{3, 2}, {2, 3}, {3, 3}, {4, 1}, {1, 4}, {1, 1}};
    for (const MirrorMember& m : kMirrors) {
        for (const KitSize roi : sizes) {
            for (int axis = 0; axis <= 2; ++axis) {
                SCOPED_TRACE(testing::Message() << m.name << " " << roi.width << "x"
                                                << roi.height << " axis " << axis);
                const int step = roi.width * m.bytes + 2;
                const std::vector<uint8_t> before = Numbered(roi.height, step);
                std::vector<uint8_t> image = before;
                ASSERT_EQ(m.run(image.data(), step, roi, axis), kit::kitNoErr);
                for (int r = 0; r < roi.height; ++r) {
                    for (int k = 0; k < step; ++k) {
                        const int c = k / m.bytes;
                        const int b = k % m.bytes;
                        int fromRow = r, fromColumn = c;
                        if (c < roi.width && b < m.moved) {
                            if (axis != kit::kitAxisVertical) fromRow = roi.height - 1 - r;
                            if (axis != kit::kitAxisHorizontal) fromColumn = roi.width - 1 - c;
                        }
                        const int from = fromRow * step + fromColumn * m.bytes + b;
                        EXPECT_EQ(image[r * step + k], before[from]) << "row " << r << " byte " << k;
                    }
                }
            }
        }
    }
}

// One call of a member with everything it might take; each member uses what
// it needs (the source is ignored by the in-place ones).
struct Call {
    const uint8_t* src;
    int srcStep;
    uint8_t* dst;
    int dstStep;
    KitSize roi;
    const int* order;
    int axis;
};

struct Member {
    const char* name;
    int (*run)(const Call&);
    bool readsSource;
    bool takesOrder;
    bool takesAxis;
};

template <TwoImageMember F>
int TwoImages(const Call& c) {
    return F(c.src, c.srcStep, c.dst, c.dstStep, c.roi);
}

template <int (*F)(uint8_t*, int, KitSize, int)>
int Mirrored(const Call& c) {
    return F(c.dst, c.dstStep, c.roi, c.axis);
}

int Planes(const Call& c) {
    const uint8_t* const planes[3] = {c.src, c.src, c.src};
    return kit::CopyPlanesToPixels8uP3C3(planes, c.srcStep, c.dst, c.dstStep, c.roi);
}

int Swap3(const Call& c) {
    return kit::SwapChannels8uC3(c.src, c.srcStep, c.dst, c.dstStep, c.roi, c.order);
}

int Swap4(const Call& c) {
    return kit::SwapChannelsInPlace8uC4(c.dst, c.dstStep, c.roi, c.order);
}

const Member kMembers[] = {
    {"RgbToGray8uAC4C1", TwoImages<kit::RgbToGray8uAC4C1>, true, false, false},
    {"CopyDropAlpha8uAC4C3", TwoImages<kit::CopyDropAlpha8uAC4C3>, true, false, false},
    {"CopyColorKeepAlpha8uAC4", TwoImages<kit::CopyColorKeepAlpha8uAC4>, true, false, false},
    {"CopyIntoColor8uC3AC4", TwoImages<kit::CopyIntoColor8uC3AC4>, true, false, false},
    {"Copy8uC3", TwoImages<kit::Copy8uC3>, true, false, false},
    {"CopyPlanesToPixels8uP3C3", Planes, true, false, false},
    {"Transpose8uC1", TwoImages<kit::Transpose8uC1>, true, false, false},
    {"Transpose8uC3", TwoImages<kit::Transpose8uC3>, true, false, false},
    {"Transpose8uC4", TwoImages<kit::Transpose8uC4>, true, false, false},
    {"SwapChannels8uC3", Swap3, true, true, false},
    {"SwapChannelsInPlace8uC4", Swap4, false, true, false},
    {"MirrorInPlace8uC1", Mirrored<kit::MirrorInPlace8uC1>, false, false, true},
    {"MirrorInPlace8uC3", Mirrored<kit::MirrorInPlace8uC3>, false, false, true},
    {"MirrorColorInPlace8uAC4", Mirrored<kit::MirrorColorInPlace8uAC4>, false, false, true},
};

struct Refusal {
    const char* what;
    void (*spoil)(Call&);
    int status;
    enum Applies { kAll, kSource, kOrder, kAxis } applies;
};

// Bad within the first three entries, so for both channel counts.
constexpr int kPastTheChannels[4] = {0, 1, 4, 3};
constexpr int kNegativeOrder[4] = {2, -1, 0, 3};

const Refusal kRefusals[] = {
    {"null destination", [](Call& c) { c.dst = nullptr; }, kit::kitNullPtrErr, Refusal::kAll},
    {"zero width", [](Call& c) { c.roi.width = 0; }, kit::kitSizeErr, Refusal::kAll},
    {"negative height", [](Call& c) { c.roi.height = -1; }, kit::kitSizeErr, Refusal::kAll},
    {"destination step below a row", [](Call& c) { c.dstStep = 1; }, kit::kitStepErr,
     Refusal::kAll},
    {"negative destination step", [](Call& c) { c.dstStep = -16; }, kit::kitStepErr,
     Refusal::kAll},
    {"null source", [](Call& c) { c.src = nullptr; }, kit::kitNullPtrErr, Refusal::kSource},
    {"source step below a row", [](Call& c) { c.srcStep = 1; }, kit::kitStepErr,
     Refusal::kSource},
    {"null order", [](Call& c) { c.order = nullptr; }, kit::kitNullPtrErr, Refusal::kOrder},
    {"order entry past the channels", [](Call& c) { c.order = kPastTheChannels; },
     kit::kitChannelOrderErr, Refusal::kOrder},
    {"negative order entry", [](Call& c) { c.order = kNegativeOrder; }, kit::kitChannelOrderErr,
     Refusal::kOrder},
    {"axis 3", [](Call& c) { c.axis = 3; }, kit::kitMirrorAxisErr, Refusal::kAxis},
    {"axis -1", [](Call& c) { c.axis = -1; }, kit::kitMirrorAxisErr, Refusal::kAxis},
};

bool Applies(const Refusal& r, const Member& m) {
    switch (r.applies) {
        case Refusal::kAll: return true;
        case Refusal::kSource: return m.readsSource;
        case Refusal::kOrder: return m.takesOrder;
        case Refusal::kAxis: return m.takesAxis;
    }
    return false;
}

// Every member refuses each bad argument it takes with its status and leaves
// both buffers byte for byte as they were; the unspoilt call succeeds, so the
// refusal is the spoilt argument's doing.
TEST(ConvertRefusals, WriteNothing) {
    const int order[4] = {2, 1, 0, 3};
    for (const Member& m : kMembers) {
        std::vector<uint8_t> src(64, 0x11);
        std::vector<uint8_t> dst(64, kCanary);
        const Call good{src.data(), 16, dst.data(), 16, {2, 2}, order, kit::kitAxisBoth};
        std::vector<uint8_t> scratch(64, kCanary);
        Call valid = good;
        valid.dst = scratch.data();
        EXPECT_EQ(m.run(valid), kit::kitNoErr) << m.name;

        for (const Refusal& r : kRefusals) {
            if (!Applies(r, m)) continue;
            Call call = good;
            r.spoil(call);
            EXPECT_EQ(m.run(call), r.status) << m.name << ": " << r.what;
            for (uint8_t b : dst) ASSERT_EQ(b, kCanary) << m.name << ": " << r.what;
            for (uint8_t b : src) ASSERT_EQ(b, 0x11) << m.name << ": " << r.what;
        }
    }
}

TEST(ConvertRefusals, PlanesNeedEveryPlane) {
    const std::vector<uint8_t> plane(16, 1);
    std::vector<uint8_t> dst(32, kCanary);
    const uint8_t* const missing[3] = {plane.data(), nullptr, plane.data()};
    EXPECT_EQ(kit::CopyPlanesToPixels8uP3C3(missing, 4, dst.data(), 8, {2, 2}),
              kit::kitNullPtrErr);
    EXPECT_EQ(kit::CopyPlanesToPixels8uP3C3(nullptr, 4, dst.data(), 8, {2, 2}),
              kit::kitNullPtrErr);
    for (uint8_t b : dst) ASSERT_EQ(b, kCanary);
}

}  // namespace
