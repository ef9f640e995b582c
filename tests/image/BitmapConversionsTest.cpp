// The image's conversions to and from the column-wise container: container
// column i, pixel j (from the top, blue first) is image memory row H - 1 - j,
// column i (red first).
#include <gtest/gtest.h>

#include <new>
#include <random>
#include <vector>

#include "ArrayNewFailure.h"
#include "Bitmap.h"
#include "IppiImage.h"

namespace {

uint8_t* PixelAt(const TIppiImage& image, int32_t memoryRow, int32_t column) {
    return image.buffer + memoryRow * image.step + column * BytesPerPixel(image.format);
}

// A container whose every byte tells its place: column i, pixel j has blue
// 10 i + j, green 100 + 10 i + j, red 200 + 10 i + j and alpha 0.
void FillNumbered(TBitmap& b, int32_t width, int32_t height) {
    ASSERT_TRUE(b.Allocate(width, height));
    for (int32_t i = 0; i < width; ++i) {
        for (int32_t j = 0; j < height; ++j) {
            const uint8_t n = static_cast<uint8_t>(10 * i + j);
            b.columns[i][j] = TBitmapPixel{n, static_cast<uint8_t>(100 + n),
                                           static_cast<uint8_t>(200 + n), 0};
        }
    }
}

// A 2 x 3 container: memory row 0 holds pixel 2 of each column, row 2 pixel
// 0; bytes 0, 1, 2 are red, green, blue, and format 2 has alpha 255 although
// the container's alpha is 0.
TEST(LoadFromBitmap, TurnsColumnsIntoBottomUpRedFirstRows) {
    TBitmap b;
    FillNumbered(b, 2, 3);
    for (const int32_t format : {kFormatRgb8, kFormatRgba8}) {
        SCOPED_TRACE(format);
        TIppiImage image(format);
        image.LoadFromBitmap(b);
        ASSERT_EQ(image.width, 2);
        ASSERT_EQ(image.height, 3);
        EXPECT_EQ(image.format, format);
        for (int32_t m = 0; m < 3; ++m) {
            for (int32_t i = 0; i < 2; ++i) {
                const TBitmapPixel& c = b.columns[i][2 - m];
                const uint8_t* p = PixelAt(image, m, i);
                EXPECT_EQ(p[0], c.red) << m << "," << i;
                EXPECT_EQ(p[1], c.green) << m << "," << i;
                EXPECT_EQ(p[2], c.blue) << m << "," << i;
                if (format == kFormatRgba8) {
                    EXPECT_EQ(p[3], 255) << m << "," << i;
                }
            }
        }
    }
}

// (1225 red + 2404 green + 467 blue + 256) >> 12: pure red 76, pure green
// 149, pure blue 29, white 255 -- red weighed as red although the container
// stores blue first.
TEST(LoadFromBitmap, GreyWeighsTheContainersRedAsRed) {
    TBitmap b;
    ASSERT_TRUE(b.Allocate(4, 1));
    b.columns[0][0] = TBitmapPixel{0, 0, 255, 0};
    b.columns[1][0] = TBitmapPixel{0, 255, 0, 0};
    b.columns[2][0] = TBitmapPixel{255, 0, 0, 0};
    b.columns[3][0] = TBitmapPixel{255, 255, 255, 0};
    TIppiImage image(kFormatGray8);
    image.LoadFromBitmap(b);
    ASSERT_EQ(image.width, 4);
    ASSERT_EQ(image.height, 1);
    const uint8_t expected[] = {76, 149, 29, 255};
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(image.buffer[i], expected[i]) << i;
}

TEST(LoadFromBitmap, FloatFormatsTakeTheSizeAndStayZero) {
    TBitmap b;
    FillNumbered(b, 5, 4);
    TIppiImage image(kFormatGray32f);
    image.LoadFromBitmap(b);
    EXPECT_EQ(image.format, kFormatGray32f);
    ASSERT_EQ(image.width, 5);
    ASSERT_EQ(image.height, 4);
    for (int32_t k = 0; k < image.size; ++k) ASSERT_EQ(image.buffer[k], 0) << k;
}

// A 4 x 2 image: pixel 0 of column x is memory row 1, column x, its bytes
// reversed into blue, green, red; alpha 0; depth 24 without a table.
TEST(StoreToBitmap, TurnsRowsIntoTopDownBlueFirstColumns) {
    TIppiImage image(kFormatRgb8);
    ASSERT_TRUE(image.Allocate(4, 2));
    for (int32_t m = 0; m < 2; ++m) {
        for (int32_t x = 0; x < 4; ++x) {
            uint8_t* p = PixelAt(image, m, x);
            for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(100 * k + 10 * m + x);
        }
    }
    TBitmap b;
    b.bitDepth = 8;
    b.palette = new TBitmapPixel[256];
    image.StoreToBitmap(b);
    ASSERT_EQ(b.width, 4);
    ASSERT_EQ(b.height, 2);
    EXPECT_EQ(b.bitDepth, 24);
    EXPECT_EQ(b.palette, nullptr);
    for (int32_t x = 0; x < 4; ++x) {
        for (int32_t j = 0; j < 2; ++j) {
            const uint8_t* p = PixelAt(image, 1 - j, x);
            const TBitmapPixel& c = b.columns[x][j];
            EXPECT_EQ(c.blue, p[2]) << x << "," << j;
            EXPECT_EQ(c.green, p[1]) << x << "," << j;
            EXPECT_EQ(c.red, p[0]) << x << "," << j;
            EXPECT_EQ(c.alpha, 0) << x << "," << j;
        }
    }
}

TEST(StoreToBitmap, FloatFormatsGiveZeroPixels) {
    TIppiImage image(kFormatGray32f);
    ASSERT_TRUE(image.Allocate(3, 5));
    for (int32_t k = 0; k < image.size; ++k) image.buffer[k] = 0x3F;
    TBitmap b;
    image.StoreToBitmap(b);
    ASSERT_EQ(b.width, 3);
    ASSERT_EQ(b.height, 5);
    EXPECT_EQ(b.bitDepth, 24);
    for (int32_t i = 0; i < 3; ++i) {
        for (int32_t j = 0; j < 5; ++j) {
            const TBitmapPixel& c = b.columns[i][j];
            EXPECT_TRUE(c.blue == 0 && c.green == 0 && c.red == 0 && c.alpha == 0) << i << "," << j;
        }
    }
}

// An image with a side of 0 leaves the container's size and pixels; 0 x 0
// returns at once (depth and table stay too), one side 0 still ends at depth
// 24 without a table.
TEST(StoreToBitmap, EmptyImagesLeaveThePixels) {
    struct Case {
        int32_t width, height;
        bool trueColour;
    };
    const Case cases[] = {{0, 0, false}, {0, 3, true}, {3, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        TIppiImage image(kFormatRgb8);
        ASSERT_TRUE(image.Allocate(c.width, c.height));
        TBitmap b;
        FillNumbered(b, 2, 2);
        b.bitDepth = 8;
        b.palette = new TBitmapPixel[256];
        TBitmapPixel** columns = b.columns;
        image.StoreToBitmap(b);
        EXPECT_EQ(b.width, 2);
        EXPECT_EQ(b.height, 2);
        EXPECT_EQ(b.columns, columns);
        EXPECT_EQ(b.columns[1][1].blue, 11);
        EXPECT_EQ(b.columns[1][1].red, 211);
        EXPECT_EQ(b.bitDepth, c.trueColour ? 24 : 8);
        EXPECT_EQ(b.palette == nullptr, c.trueColour);
    }
}

// Store then load gives the picture back: formats 0 and 1 unchanged, format
// 2 with alpha 255.  Narrow pictures (width below height) hand the kit
// columns longer than the picture is wide.
TEST(BitmapRoundTrip, StoreThenLoadGivesThePictureBack) {
    const int32_t sizes[][2] = {{1, 1}, {4, 2}, {3, 7}, {7, 3}, {1, 9}, {9, 1}, {37, 70}};
    std::mt19937 random(20240611);
    for (const int32_t format : {kFormatGray8, kFormatRgb8, kFormatRgba8}) {
        for (const auto& s : sizes) {
            SCOPED_TRACE(testing::Message() << "format " << format << ", " << s[0] << " x "
                                            << s[1]);
            TIppiImage original(format);
            ASSERT_TRUE(original.Allocate(s[0], s[1]));
            const int bytes = BytesPerPixel(format);
            for (int32_t m = 0; m < s[1]; ++m) {
                uint8_t* row = PixelAt(original, m, 0);
                for (int32_t k = 0; k < s[0] * bytes; ++k) row[k] = static_cast<uint8_t>(random());
            }
            TBitmap b;
            original.StoreToBitmap(b);
            TIppiImage back(format);
            back.LoadFromBitmap(b);
            ASSERT_EQ(back.width, s[0]);
            ASSERT_EQ(back.height, s[1]);
            ASSERT_EQ(back.size, original.size);
            for (int32_t k = 0; k < original.size; ++k) {
                const int32_t column = (k % original.step) / bytes;
                const bool alpha = format == kFormatRgba8 && k % 4 == 3 && column < s[0];
                ASSERT_EQ(back.buffer[k], alpha ? 255 : original.buffer[k]) << "byte " << k;
            }
        }
    }
}

// The container's allocation failing inside StoreToBitmap passes on to the
// caller; the image is unchanged and nothing is left behind.
TEST(StoreToBitmap, OutOfMemoryPassesOn) {
    TIppiImage image(kFormatRgb8);
    ASSERT_TRUE(image.Allocate(3, 2));
    image.buffer[0] = 42;
    const int64_t live = LiveArrays();
    for (int succeeding = 0; succeeding < 2; ++succeeding) {
        TBitmap b;
        ArrayNewFailure failure(succeeding);
        EXPECT_THROW(image.StoreToBitmap(b), std::bad_alloc);
        EXPECT_EQ(b.width, 0);
    }
    EXPECT_EQ(LiveArrays(), live);
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.buffer[0], 42);
}

// 23,000,000 columns of one pixel.  Memory row i of a transposed temporary
// stands for column i, and a row of one pixel still takes room for 32, so
// such a temporary needs 23,000,000 x 32 x 3 = 2,208,000,000 bytes in format
// 1 (x 4 = 2,944,000,000 in format 2, x 16 in format 3): past 32 bits.  The
// picture itself fits: a row of 3 x 4 x ((23,000,000 + 31) / 4) =
// 69,000,084 bytes (92,000,112 in format 2).
constexpr int32_t kLongSide = 23000000;

// A container that claims kLongSide columns of one pixel, all of them one
// shared pixel, instead of 23 million allocations; its own column is put
// back before it is destroyed.
class LongContainer {
public:
    LongContainer() : shared_(kLongSide, &pixel_), own_(bitmap.columns) {
        bitmap.columns = shared_.data();
        bitmap.width = kLongSide;
    }
    ~LongContainer() {
        bitmap.columns = own_;
        bitmap.width = 1;
    }

    TBitmap bitmap;

private:
    TBitmapPixel pixel_{10, 20, 30, 0};
    std::vector<TBitmapPixel*> shared_;
    TBitmapPixel** own_;
};

// A temporary that cannot be had fails the conversion with the container's
// own failure, before the image is touched, rather than leaving a black
// picture of the container's size.
TEST(LoadFromBitmap, TemporaryThatCannotBeHadThrowsAndKeepsTheImage) {
    LongContainer container;
    for (const int32_t format : {kFormatRgb8, kFormatRgba8}) {
        SCOPED_TRACE(format);
        TIppiImage image(format);
        ASSERT_TRUE(image.Allocate(2, 2));
        image.buffer[0] = 42;
        uint8_t* const pixels = image.buffer;
        EXPECT_THROW(image.LoadFromBitmap(container.bitmap), std::bad_alloc);
        EXPECT_EQ(image.buffer, pixels);
        EXPECT_EQ(image.width, 2);
        EXPECT_EQ(image.height, 2);
        EXPECT_EQ(image.buffer[0], 42);
    }
}

// The same for an image of kLongSide x 1 stored into a container, in each
// format's chain: format 1 through a, b and c, format 2 through b and c, a
// float picture through c alone.  The container keeps its size, pixels,
// depth and table rather than ending white at the image's size.
TEST(StoreToBitmap, TemporaryThatCannotBeHadThrowsAndKeepsTheContainer) {
    for (const int32_t format : {kFormatRgb8, kFormatRgba8, kFormatGray32f}) {
        SCOPED_TRACE(format);
        TIppiImage image(format);
        ASSERT_TRUE(image.Allocate(kLongSide, 1));
        TBitmap b;
        FillNumbered(b, 2, 2);
        b.bitDepth = 8;
        b.palette = new TBitmapPixel[256];
        TBitmapPixel** const columns = b.columns;
        EXPECT_THROW(image.StoreToBitmap(b), std::bad_alloc);
        EXPECT_EQ(b.columns, columns);
        EXPECT_EQ(b.width, 2);
        EXPECT_EQ(b.height, 2);
        EXPECT_EQ(b.columns[1][1].red, 211);
        EXPECT_EQ(b.bitDepth, 8);
        EXPECT_NE(b.palette, nullptr);
    }
}

}  // namespace
