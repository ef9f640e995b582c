// The image object's layout, allocation and zero-border crop.
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <vector>

#include "IppiImage.h"

namespace {

struct AllocateCase {
    int32_t format, width, height;
    int32_t step, size;
};

// step = bytes per pixel x 4 x ((width + 31) / 4): room for the width rounded
// up to four plus 28 pixels.  720 in format 1: 3 x 4 x 187 = 2244, not 2160;
// 101 in format 3: 4 x 4 x 33 = 528, not 404.
const AllocateCase kAllocateCases[] = {
    {kFormatRgb8, 720, 576, 2244, 2244 * 576},
    {kFormatGray32f, 101, 81, 528, 528 * 81},
    {kFormatGray8, 0, 5, 28, 140},
    {kFormatRgba8, 0, 3, 112, 336},
    {kFormatRgb32f, 1, 1, 12 * 4 * 8, 384},
    {kFormatRgba32f, 5, 2, 16 * 4 * 9, 1152},
    {77, 10, 2, 40, 80},  // unknown formats count one byte a pixel
};

TEST(Allocate, SizesTheRowStepAndZeroFills) {
    for (const AllocateCase& c : kAllocateCases) {
        TIppiImage image(c.format);
        ASSERT_TRUE(image.Allocate(c.width, c.height));
        SCOPED_TRACE(testing::Message() << "format " << c.format << " width " << c.width);
        EXPECT_EQ(image.step, c.step);
        EXPECT_EQ(image.size, c.size);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.roiWidth, c.width);
        EXPECT_EQ(image.roiHeight, c.height);
        EXPECT_EQ(image.data, image.buffer);
        if (c.format == kFormatRgba8) continue;
        for (int32_t k = 0; k < image.size; ++k) ASSERT_EQ(image.buffer[k], 0) << k;
    }
}

TEST(Allocate, FormatTwoHasOpaqueAlphaOverThePictureOnly) {
    TIppiImage image(kFormatRgba8);
    ASSERT_TRUE(image.Allocate(3, 2));
    for (int32_t k = 0; k < image.size; ++k) {
        const int column = (k % image.step) / 4;
        const bool alpha = k % 4 == 3 && column < 3;
        EXPECT_EQ(image.buffer[k], alpha ? 255 : 0) << k;
    }
}

TEST(Allocate, StartsAgainFromZerosEachTime) {
    TIppiImage image(kFormatGray8);
    ASSERT_TRUE(image.Allocate(4, 4));
    image.buffer[0] = 9;
    ASSERT_TRUE(image.Allocate(4, 4));
    EXPECT_EQ(image.buffer[0], 0);
}

TEST(Allocate, RefusesSizesItCannotHoldAndLeavesTheImageEmpty) {
    // The last two once overflowed 64 bits while the byte count was formed:
    // in format 4 the step of width INT_MIN is -25,769,803,392 bytes and that
    // of INT_MAX 25,769,804,112, either times a height of INT_MAX.
    const int32_t sizes[][2] = {{-1, 4},           {4, -1},           {INT_MAX, 1},
                                {60000, 60000},    {INT_MIN, INT_MAX}, {INT_MAX, INT_MAX}};
    for (const auto& s : sizes) {
        TIppiImage image(kFormatRgb32f);
        ASSERT_TRUE(image.Allocate(2, 2));
        EXPECT_FALSE(image.Allocate(s[0], s[1]));
        EXPECT_EQ(image.buffer, nullptr);
        EXPECT_EQ(image.data, nullptr);
        EXPECT_EQ(image.width, 0);
        EXPECT_EQ(image.height, 0);
        EXPECT_EQ(image.size, 0);
    }
}

TEST(ReleaseBuffer, KeepsTheRecordedSizes) {
    TIppiImage image(kFormatRgb8);
    ASSERT_TRUE(image.Allocate(5, 3));
    image.ReleaseBuffer();
    EXPECT_EQ(image.buffer, nullptr);
    EXPECT_EQ(image.data, nullptr);
    EXPECT_EQ(image.width, 5);
    EXPECT_EQ(image.step, 3 * 4 * 9);
}

TEST(Construction, IsEmptyWithFloorResizeSet) {
    TIppiImage image(kFormatRgba32f);
    EXPECT_EQ(image.buffer, nullptr);
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.height, 0);
    EXPECT_EQ(image.floorResize, 1);
    EXPECT_EQ(image.format, kFormatRgba32f);
}

// A grey picture whose pixel (x, y) holds 10 * (y + 1) + x + 1, so that no
// pixel is 0 and each one tells where it came from.
void FillNumbered(TIppiImage& image, int width, int height) {
    ASSERT_TRUE(image.Allocate(width, height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.buffer[(height - 1 - y) * image.step + x] = uint8_t(10 * (y + 1) + x + 1);
        }
    }
}

uint8_t PictureAt(const TIppiImage& image, int x, int y) {
    return image.buffer[(image.height - 1 - y) * image.step + x];
}

struct CropCase {
    int x0, y0, x1, y1;
};

// Picture pixel (i, j) of the destination is source pixel (x0 + i, y0 + j)
// where that lies inside the 4 x 3 source, else 0.  The first case is the
// worked example (-1, -1, 4, 3): 6 x 5, a zero ring around the source.
const CropCase kCropCases[] = {
    {-1, -1, 4, 3}, {0, 0, 3, 2}, {1, 1, 2, 1}, {-2, 0, 1, 2}, {2, -1, 5, 1},
    {0, 1, 3, 5},   // past the last picture row only: zero rows at the buffer's start
    {4, 0, 6, 2}, {-3, 0, -1, 2}, {0, 3, 3, 4}, {0, -4, 3, -1},  // wholly outside
};

TEST(CropZeroBorder, CopiesTheRectangleWithZerosOutsideThePicture) {
    TIppiImage source(kFormatGray8);
    FillNumbered(source, 4, 3);
    for (const CropCase& c : kCropCases) {
        SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << "," << c.x1 << "," << c.y1);
        TIppiImage destination(kFormatRgb8);
        source.CropZeroBorder(destination, c.x0, c.y0, c.x1, c.y1, false);
        ASSERT_EQ(destination.format, kFormatGray8);
        ASSERT_EQ(destination.width, c.x1 - c.x0 + 1);
        ASSERT_EQ(destination.height, c.y1 - c.y0 + 1);
        for (int j = 0; j < destination.height; ++j) {
            for (int i = 0; i < destination.width; ++i) {
                const int x = c.x0 + i, y = c.y0 + j;
                const bool inside = x >= 0 && x < 4 && y >= 0 && y < 3;
                EXPECT_EQ(PictureAt(destination, i, j), inside ? PictureAt(source, x, y) : 0)
                    << i << "," << j;
            }
        }
    }
}

// Sizing the destination frees its pixels, and a destination kept at its
// size shares them: cropping an image into itself must still read the pixels
// it had.  The kept rectangle (-1, 1, 2, 3) has the picture's 4 x 3 size; in
// place, its top zero row would be written over memory row 0 before that row
// is copied.
TEST(CropZeroBorder, AnImageCanBeItsOwnDestination) {
    struct SelfCase {
        CropCase rect;
        bool keepSize;
    };
    const SelfCase cases[] = {{{-1, 0, 2, 3}, false}, {{-1, 1, 2, 3}, true}};
    for (const SelfCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "keepSize " << c.keepSize);
        const CropCase& r = c.rect;
        TIppiImage image(kFormatGray8);
        FillNumbered(image, 4, 3);
        TIppiImage expected(kFormatGray8);
        image.CropZeroBorder(expected, r.x0, r.y0, r.x1, r.y1, false);
        image.CropZeroBorder(image, r.x0, r.y0, r.x1, r.y1, c.keepSize);
        ASSERT_EQ(image.width, expected.width);
        ASSERT_EQ(image.height, expected.height);
        for (int32_t k = 0; k < image.size; ++k) ASSERT_EQ(image.buffer[k], expected.buffer[k]) << k;
    }
}

TEST(CropZeroBorder, KeepSizeCopiesIntoAMatchingDestinationOnly) {
    TIppiImage source(kFormatRgb8);
    ASSERT_TRUE(source.Allocate(5, 4));
    for (int32_t k = 0; k < source.size; ++k) source.buffer[k] = uint8_t(k % 251 + 1);

    TIppiImage same(kFormatRgb8);
    ASSERT_TRUE(same.Allocate(5, 4));
    source.CropZeroBorder(same, 0, 0, 4, 3, true);
    for (int r = 0; r < 4; ++r) {
        for (int b = 0; b < 15; ++b) {
            EXPECT_EQ(same.buffer[r * same.step + b], source.buffer[r * source.step + b]);
        }
    }
    // A destination of another size or format is left alone: copying into it
    // would read past the source.
    TIppiImage larger(kFormatRgb8);
    ASSERT_TRUE(larger.Allocate(9, 9));
    source.CropZeroBorder(larger, 0, 0, 4, 3, true);
    for (int32_t k = 0; k < larger.size; ++k) ASSERT_EQ(larger.buffer[k], 0);
    TIppiImage otherFormat(kFormatGray8);
    ASSERT_TRUE(otherFormat.Allocate(5, 4));
    source.CropZeroBorder(otherFormat, 0, 0, 4, 3, true);
    for (int32_t k = 0; k < otherFormat.size; ++k) ASSERT_EQ(otherFormat.buffer[k], 0);
}

TEST(CopyFrom, CopiesFormatSizeAndPixels) {
    for (int32_t format : {kFormatGray8, kFormatRgb8, kFormatRgba8}) {
        TIppiImage source(format);
        ASSERT_TRUE(source.Allocate(7, 5));
        for (int32_t k = 0; k < source.size; ++k) source.buffer[k] = uint8_t(k * 7 + 1);
        TIppiImage copy(kFormatGray32f);
        copy.CopyFrom(source);
        ASSERT_EQ(copy.format, format);
        ASSERT_EQ(copy.width, 7);
        ASSERT_EQ(copy.height, 5);
        const int rowBytes = 7 * BytesPerPixel(format);
        for (int r = 0; r < 5; ++r) {
            for (int b = 0; b < rowBytes; ++b) {
                ASSERT_EQ(copy.buffer[r * copy.step + b], source.buffer[r * source.step + b]);
            }
        }
    }
}

// Float pictures are not copied: the copy has the source's format and size
// and is all zero.
TEST(CopyFrom, GivesAZeroPictureForFloatFormats) {
    TIppiImage source(kFormatGray32f);
    ASSERT_TRUE(source.Allocate(3, 3));
    reinterpret_cast<float*>(source.buffer)[0] = 1.5f;
    TIppiImage copy(kFormatRgb8);
    copy.CopyFrom(source);
    EXPECT_EQ(copy.format, kFormatGray32f);
    EXPECT_EQ(copy.width, 3);
    for (int32_t k = 0; k < copy.size; ++k) ASSERT_EQ(copy.buffer[k], 0);
}

// A copy of itself keeps the picture, in every format (a float picture would
// otherwise come back zero, a byte picture be read after it was freed).
TEST(CopyFrom, OfItselfKeepsThePicture) {
    for (int32_t format : {kFormatRgb8, kFormatGray32f}) {
        TIppiImage image(format);
        ASSERT_TRUE(image.Allocate(3, 2));
        image.buffer[0] = 9;
        uint8_t* const pixels = image.buffer;
        image.CopyFrom(image);
        EXPECT_EQ(image.buffer, pixels);
        EXPECT_EQ(image.buffer[0], 9);
        EXPECT_EQ(image.width, 3);
        EXPECT_EQ(image.height, 2);
    }
}

// Under the Itanium C++ ABI on x86 a pointer to a virtual member function
// holds 1 plus the byte offset of the function's slot in the table of virtual
// operations (its first word; the second adjusts `this`).
template <typename Member>
std::ptrdiff_t SlotWord(Member member) {
    struct {
        std::ptrdiff_t ptr;
        std::ptrdiff_t adjust;
    } raw;
    static_assert(sizeof(member) == sizeof(raw), "a member pointer of two words");
    std::memcpy(&raw, &member, sizeof(raw));
    return raw.ptr;
}

// The seven operations fill the first seven slots in this order, so the
// destructor (which cannot be named by a member pointer) comes after them.
TEST(VirtualOperations, FillTheTableInTheirOrderBeforeTheDestructor) {
#if !defined(__x86_64__) && !defined(__i386__)
    GTEST_SKIP() << "member pointers laid out as on x86 only";
#endif
    struct Slot {
        const char* what;
        std::ptrdiff_t word;
    };
    const Slot slots[] = {
        {"LoadFromBitmap", SlotWord(&TIppiImage::LoadFromBitmap)},
        {"StoreToBitmap", SlotWord(&TIppiImage::StoreToBitmap)},
        {"ResizeBy", SlotWord(&TIppiImage::ResizeBy)},
        {"RotateAboutCentre", SlotWord(&TIppiImage::RotateAboutCentre)},
        {"RotateAbout", SlotWord(&TIppiImage::RotateAbout)},
        {"CropZeroBorder", SlotWord(&TIppiImage::CropZeroBorder)},
        {"CropReplicateBorder", SlotWord(&TIppiImage::CropReplicateBorder)},
    };
    std::ptrdiff_t slot = 0;
    for (const Slot& s : slots) {
        // Slot k: 1 + k x 8 bytes on a 64-bit target.
        EXPECT_EQ(s.word, 1 + slot * std::ptrdiff_t{sizeof(void*)}) << s.what;
        ++slot;
    }
}

TEST(StaticImages, ExistWithTheirFormats) {
    EXPECT_EQ(gOutputImage.format, kFormatRgb8);
    for (const TIppiImage* image : {&gDispX, &gDispY, &gDispXField, &gDispYField}) {
        EXPECT_EQ(image->format, kFormatGray32f);
    }
}

}  // namespace
