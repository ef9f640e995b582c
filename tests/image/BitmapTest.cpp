// The column-wise container: construction, sizing, the bit-depth rule and
// the standard colour tables.
#include <gtest/gtest.h>

#include <new>

#include "ArrayNewFailure.h"
#include "Bitmap.h"

namespace {

bool IsWhite(const TBitmapPixel& p) {
    return p.blue == 255 && p.green == 255 && p.red == 255 && p.alpha == 0;
}

void ExpectAllWhite(const TBitmap& b, int32_t width, int32_t height) {
    ASSERT_EQ(b.width, width);
    ASSERT_EQ(b.height, height);
    ASSERT_NE(b.columns, nullptr);
    for (int32_t i = 0; i < width; ++i) {
        for (int32_t j = 0; j < height; ++j) {
            EXPECT_TRUE(IsWhite(b.columns[i][j])) << "column " << i << " pixel " << j;
        }
    }
}

TEST(Bitmap, StartsOneByOneAtDepth24WithoutTable) {
    const TBitmap b;
    EXPECT_EQ(b.GetWidth(), 1);
    EXPECT_EQ(b.GetHeight(), 1);
    EXPECT_EQ(b.bitDepth, 24);
    EXPECT_EQ(b.palette, nullptr);
    ASSERT_NE(b.columns, nullptr);
    EXPECT_NE(b.columns[0], nullptr);
    EXPECT_EQ(b.extraValue1, 0);
    EXPECT_EQ(b.extraValue2, 0);
    EXPECT_EQ(b.extraBlock1, nullptr);
    EXPECT_EQ(b.extraBlock1Size, 0);
    EXPECT_EQ(b.extraBlock2, nullptr);
    EXPECT_EQ(b.extraBlock2Size, 0);
}

TEST(BitmapAllocate, GivesWhiteColumnsAndDropsTheOldPixels) {
    TBitmap b;
    ASSERT_TRUE(b.Allocate(3, 2));
    ExpectAllWhite(b, 3, 2);
    b.columns[2][1].red = 7;
    ASSERT_TRUE(b.Allocate(1, 4));
    ExpectAllWhite(b, 1, 4);
    EXPECT_EQ(b.bitDepth, 24);
}

TEST(BitmapAllocate, RefusesSizesOfZeroOrLessAndKeepsThePixels) {
    const int32_t sizes[][2] = {{0, 5}, {5, 0}, {-1, 3}, {3, INT32_MIN}};
    for (const auto& s : sizes) {
        TBitmap b;
        ASSERT_TRUE(b.Allocate(2, 3));
        b.columns[1][2] = TBitmapPixel{1, 2, 3, 4};
        TBitmapPixel** columns = b.columns;
        EXPECT_FALSE(b.Allocate(s[0], s[1])) << s[0] << " x " << s[1];
        EXPECT_EQ(b.width, 2);
        EXPECT_EQ(b.height, 3);
        EXPECT_EQ(b.columns, columns);
        EXPECT_EQ(b.columns[1][2].blue, 1);
        EXPECT_EQ(b.columns[1][2].alpha, 4);
    }
}

// Byte counts past 32 bits throw before anything is released: 40000 x 40000
// pixels are 6.4e9 bytes; 300e6 columns of one pixel are 1.2e9 pixel bytes
// but 2.4e9 bytes of column pointers.
TEST(BitmapAllocate, ThrowsForByteCountsPast32BitsAndKeepsThePixels) {
    const int32_t sizes[][2] = {{40000, 40000}, {300000000, 1}, {1, 600000000}};
    for (const auto& s : sizes) {
        const int64_t live = LiveArrays();
        {
            TBitmap b;
            ASSERT_TRUE(b.Allocate(2, 2));
            EXPECT_THROW(b.Allocate(s[0], s[1]), std::bad_alloc) << s[0] << " x " << s[1];
            ExpectAllWhite(b, 2, 2);
        }
        EXPECT_EQ(LiveArrays(), live);
    }
}

// Allocate(3, 4) takes four arrays: the column array and three columns.
// Whichever fails, the old pixels are gone, the container is 0 x 0 with no
// columns, nothing leaks, and it can be sized again.
TEST(BitmapAllocate, FailingPartWayLeavesAnEmptyContainerSafeToDestroy) {
    for (int succeeding = 0; succeeding < 4; ++succeeding) {
        SCOPED_TRACE(succeeding);
        const int64_t live = LiveArrays();
        {
            TBitmap b;
            ASSERT_TRUE(b.Allocate(2, 2));
            ArrayNewFailure failure(succeeding);
            EXPECT_THROW(b.Allocate(3, 4), std::bad_alloc);
            EXPECT_TRUE(failure.Struck());
            EXPECT_EQ(b.width, 0);
            EXPECT_EQ(b.height, 0);
            EXPECT_EQ(b.columns, nullptr);
        }
        EXPECT_EQ(LiveArrays(), live);
    }
    TBitmap b;
    {
        ArrayNewFailure failure(0);
        EXPECT_THROW(b.Allocate(3, 4), std::bad_alloc);
    }
    ASSERT_TRUE(b.Allocate(3, 4));
    ExpectAllWhite(b, 3, 4);
}

TEST(BitmapSetTrueColour, ReleasesAnyTableAndSetsDepth24) {
    const int64_t live = LiveArrays();
    {
        TBitmap b;
        b.bitDepth = 8;
        b.palette = new TBitmapPixel[256];
        EXPECT_TRUE(b.SetTrueColour());
        EXPECT_EQ(b.bitDepth, 24);
        EXPECT_EQ(b.palette, nullptr);
        EXPECT_TRUE(b.SetTrueColour());  // without a table as well
        EXPECT_EQ(b.bitDepth, 24);
        EXPECT_EQ(b.palette, nullptr);
    }
    EXPECT_EQ(LiveArrays(), live);
}

TEST(BitmapPalette, OtherDepthsWriteNothing) {
    for (const int32_t depth : {24, 2, 16, 32, 0}) {
        TBitmap b;
        b.bitDepth = depth;
        b.palette = new TBitmapPixel[2]{{9, 9, 9, 9}, {9, 9, 9, 9}};
        EXPECT_FALSE(b.FillStandardPalette()) << depth;
        EXPECT_EQ(b.palette[0].blue, 9);
        EXPECT_EQ(b.palette[1].alpha, 9);
    }
    TBitmap noTable;
    noTable.bitDepth = 8;
    EXPECT_FALSE(noTable.FillStandardPalette());
}

struct PaletteEntry {
    int32_t depth;
    int entry;
    uint8_t red, green, blue;
};

// Depth 8, first pass R = 32 (n & 7), G = 32 ((n >> 3) & 7), B = 64 (n >> 6):
//   63 = 0b00111111: R 224, G 224, B 0;  64: R 0, G 0, B 64;
//   245 = 0b11110101: R 160, G 192, B 192 (untouched by the later passes).
// Entries 0..6 are the half-intensity corners (1: R 128; 6: G 128, B 128),
// and the fixed colours overwrite 7, 8, 9 and 246..255.
// Depth 4: n < 8 half intensity, n >= 8 full, entry 8 light grey.
const PaletteEntry kPaletteEntries[] = {
    {1, 0, 0, 0, 0},         {1, 1, 255, 255, 255},
    {4, 0, 0, 0, 0},         {4, 1, 128, 0, 0},       {4, 6, 0, 128, 128},
    {4, 8, 192, 192, 192},   {4, 9, 255, 0, 0},       {4, 12, 0, 0, 255},
    {4, 15, 255, 255, 255},
    {8, 0, 0, 0, 0},         {8, 1, 128, 0, 0},       {8, 6, 0, 128, 128},
    {8, 7, 192, 192, 192},   {8, 8, 192, 220, 192},   {8, 9, 166, 202, 240},
    {8, 10, 64, 32, 0},      {8, 63, 224, 224, 0},    {8, 64, 0, 0, 64},
    {8, 245, 160, 192, 192}, {8, 246, 255, 251, 240}, {8, 247, 160, 160, 164},
    {8, 248, 128, 128, 128}, {8, 249, 255, 0, 0},     {8, 250, 0, 255, 0},
    {8, 251, 255, 255, 0},   {8, 252, 0, 0, 255},     {8, 253, 255, 0, 255},
    {8, 254, 0, 255, 255},
    {8, 255, 255, 255, 255},
};

TEST(BitmapPalette, StandardTablesHoldTheirColours) {
    for (const int32_t depth : {1, 4, 8}) {
        TBitmap b;
        b.bitDepth = depth;
        const int32_t count = PowerOfTwo(depth);
        b.palette = new TBitmapPixel[count];
        for (int32_t n = 0; n < count; ++n) b.palette[n] = TBitmapPixel{7, 7, 7, 7};
        ASSERT_TRUE(b.FillStandardPalette()) << depth;
        for (int32_t n = 0; n < count; ++n) EXPECT_EQ(b.palette[n].alpha, 0) << n;
        for (const PaletteEntry& e : kPaletteEntries) {
            if (e.depth != depth) continue;
            const TBitmapPixel& p = b.palette[e.entry];
            EXPECT_EQ(p.red, e.red) << depth << ": " << e.entry;
            EXPECT_EQ(p.green, e.green) << depth << ": " << e.entry;
            EXPECT_EQ(p.blue, e.blue) << depth << ": " << e.entry;
        }
    }
}

TEST(PowerOfTwo, DoublesOneNTimes) {
    const int32_t cases[][2] = {{0, 1}, {-3, 1}, {1, 2}, {10, 1024}, {24, 16777216},
                                {30, 1073741824}};
    for (const auto& c : cases) EXPECT_EQ(PowerOfTwo(c[0]), c[1]) << c[0];
}

}  // namespace
