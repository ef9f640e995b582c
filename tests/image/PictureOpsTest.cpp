// The image object's picture operations: resize, the two rotations and the
// replicated-border crop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "ArrayNewFailure.h"
#include "IppiImage.h"

namespace {

// Byte b of picture pixel (x, y): memory row height - 1 - y.
uint8_t& PictureByte(TIppiImage& image, int x, int y, int b = 0) {
    return image.buffer[(image.height - 1 - y) * image.step + x * BytesPerPixel(image.format) + b];
}

// A picture whose every byte differs from its neighbours.
void FillPattern(TIppiImage& image, int width, int height) {
    ASSERT_TRUE(image.Allocate(width, height));
    const int rowBytes = width * BytesPerPixel(image.format);
    for (int m = 0; m < height; ++m)
        for (int k = 0; k < rowBytes; ++k) image.buffer[m * image.step + k] = static_cast<uint8_t>(1 + 7 * m + 3 * k);
}

// Only the picture's pixels are ever written: the spare pixels at each row's
// end stay zero.
void ExpectSparePixelsZero(const TIppiImage& image) {
    const int rowBytes = image.width * BytesPerPixel(image.format);
    for (int m = 0; m < image.height; ++m)
        for (int k = rowBytes; k < image.step; ++k) ASSERT_EQ(image.buffer[m * image.step + k], 0) << m << "," << k;
}

bool AllZero(const TIppiImage& image) {
    return std::all_of(image.buffer, image.buffer + image.size, [](uint8_t b) { return b == 0; });
}

bool SamePicture(const TIppiImage& a, const TIppiImage& b) {
    return a.format == b.format && a.width == b.width && a.height == b.height && a.step == b.step &&
           std::memcmp(a.buffer, b.buffer, static_cast<size_t>(a.size)) == 0;
}

// ---- ResizeBy -------------------------------------------------------------

struct ResizeSizeCase {
    int width, height;
    double factor;
    bool floorResize;
    int newWidth, newHeight;
};

const ResizeSizeCase kResizeSizes[] = {
    // floor(720 x (1 - 2e-16)) = 719: below 2 the small subtraction survives
    {720, 576, 1.0, true, 719, 575},
    {101, 81, 2.0, true, 201, 161},  // 2 - 2e-16 is still below 2
    {101, 81, 3.0, true, 303, 243},  // above 2 the subtraction rounds away
    {101, 81, 0.5, true, 50, 40},
    {101, 81, 0.5, false, 50, 40},   // 50.5 and 40.5 go to the even neighbour
    {101, 81, 1.5, false, 152, 122}, // 151.5 -> 152, 121.5 -> 122
    {720, 576, 1.0, false, 720, 576},
};

TEST(ResizeBy, SizesTheDestinationByItsRoundingFlag) {
    for (const ResizeSizeCase& c : kResizeSizes) {
        TIppiImage source(kFormatGray8);
        ASSERT_TRUE(source.Allocate(c.width, c.height));
        TIppiImage destination(kFormatRgba32f);
        destination.floorResize = c.floorResize;
        source.ResizeBy(destination, c.factor, 16);
        SCOPED_TRACE(testing::Message() << c.width << " by " << c.factor << " flag " << c.floorResize);
        EXPECT_EQ(destination.format, kFormatGray8);
        EXPECT_EQ(destination.width, c.newWidth);
        EXPECT_EQ(destination.height, c.newHeight);
    }
}

TEST(ResizeBy, ResamplesEveryFormat) {
    // A constant picture resized by 1.5 stays constant over the resized
    // region: trunc(10 x 1.5) = 15 columns, trunc(8 x 1.5) = 12 rows, the
    // destination's whole 14 x 11 (floor of 15 - 3e-15 and 12 - 2.4e-15).
    for (int32_t format : {kFormatGray8, kFormatRgb8, kFormatRgba8, kFormatGray32f, kFormatRgb32f,
                           kFormatRgba32f}) {
        TIppiImage source(format);
        ASSERT_TRUE(source.Allocate(10, 8));
        const bool floats = format >= kFormatGray32f;
        const int channels = floats ? BytesPerPixel(format) / 4 : BytesPerPixel(format);
        for (int m = 0; m < 8; ++m) {
            for (int k = 0; k < 10 * channels; ++k) {
                uint8_t* row = source.buffer + m * source.step;
                if (floats) {
                    const float v = 77.0f;
                    std::memcpy(row + 4 * k, &v, 4);
                } else {
                    row[k] = 77;
                }
            }
        }
        TIppiImage destination(kFormatGray8);
        source.ResizeBy(destination, 1.5, 16);
        ASSERT_EQ(destination.format, format);
        ASSERT_EQ(destination.width, 14);
        ASSERT_EQ(destination.height, 11);
        for (int m = 0; m < 11; ++m) {
            const uint8_t* row = destination.buffer + m * destination.step;
            for (int k = 0; k < 14 * channels; ++k) {
                if (floats) {
                    float v;
                    std::memcpy(&v, row + 4 * k, 4);
                    ASSERT_NEAR(v, 77.0f, 77.0f * 1e-6f) << format << " " << m << "," << k;
                } else {
                    ASSERT_EQ(row[k], 77) << format << " " << m << "," << k;
                }
            }
        }
        ExpectSparePixelsZero(destination);
    }
}

// The interpolation code reaches the kit.  A 4 x 2 picture whose rows are
// both 0, 70, 140, 210, by 2.0: 7 x 3 (floor of 8 and 4 less a little).
// Nearest takes column trunc((i + 0.5) / 2); linear samples i x 3 / 7, the
// step (4 - 1) / (4 x 2 - 1).  Lanczos on a picture 2 rows high falls back to
// linear, so nearest is the code that tells whether the code was heard.
TEST(ResizeBy, HandsTheInterpolationCodeToTheKit) {
    struct Case {
        const char* what;
        int interpolation;
        uint8_t row[7];
    };
    const Case cases[] = {
        {"nearest", 1, {0, 0, 70, 70, 140, 140, 210}},
        {"linear", 2, {0, 30, 60, 90, 120, 150, 180}},
    };
    TIppiImage source(kFormatGray8);
    ASSERT_TRUE(source.Allocate(4, 2));
    for (int m = 0; m < 2; ++m)
        for (int x = 0; x < 4; ++x) source.buffer[m * source.step + x] = static_cast<uint8_t>(70 * x);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TIppiImage destination(kFormatGray8);
        source.ResizeBy(destination, 2.0, c.interpolation);
        ASSERT_EQ(destination.width, 7);
        ASSERT_EQ(destination.height, 3);
        for (int m = 0; m < 3; ++m)
            for (int x = 0; x < 7; ++x)
                EXPECT_EQ(destination.buffer[m * destination.step + x], c.row[x]) << x << "," << m;
    }
}

TEST(ResizeBy, SizeThatCannotBeHeldLeavesTheDestinationEmpty) {
    TIppiImage source(kFormatRgb8);
    FillPattern(source, 6, 4);
    for (double factor : {1e12, std::nan(""), HUGE_VAL}) {
        TIppiImage destination(kFormatRgb8);
        ASSERT_TRUE(destination.Allocate(3, 3));
        source.ResizeBy(destination, factor, 16);
        EXPECT_EQ(destination.buffer, nullptr) << factor;
        EXPECT_EQ(destination.width, 0) << factor;
        EXPECT_EQ(destination.height, 0) << factor;
    }
    TIppiImage destination(kFormatRgb8);
    source.ResizeBy(destination, 0.3, 16);  // floor(1.8) x floor(1.2)
    EXPECT_EQ(destination.width, 1);
    EXPECT_EQ(destination.height, 1);
}

// The kit's working memory (its plans and row buffers) failing: the
// destination keeps its picture, rather than a zero picture of the new size,
// and the failure passes on as std::bad_alloc.  The image resized into
// itself keeps its picture too.
TEST(ResizeBy, KitMemoryFailureThrowsAndKeepsTheDestination) {
    struct Case {
        const char* what;
        bool self;
    };
    for (const Case& c : {Case{"another destination", false}, Case{"the source itself", true}}) {
        SCOPED_TRACE(c.what);
        TIppiImage source(kFormatRgb8);
        FillPattern(source, 6, 4);
        TIppiImage other(kFormatGray8);
        FillPattern(other, 3, 2);
        TIppiImage& destination = c.self ? source : other;
        std::vector<uint8_t> before(destination.buffer, destination.buffer + destination.size);
        uint8_t* const pixels = destination.buffer;
        const int32_t format = destination.format, width = destination.width;
        {
            ScalarNewFailure failure(0);
            EXPECT_THROW(source.ResizeBy(destination, 2.5, 16), std::bad_alloc);
            EXPECT_TRUE(failure.Struck());
        }
        EXPECT_EQ(destination.buffer, pixels);
        EXPECT_EQ(destination.format, format);
        EXPECT_EQ(destination.width, width);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), destination.buffer));
    }
}

// ---- Rotations -------------------------------------------------------------

TEST(Rotate, CentresAreHandedOverInMemoryRows) {
    // A half turn about the kit's centre (cx, cy) in memory coordinates moves
    // memory pixel (x, m) to (2 cx - x, 2 cy - m).  Pixels with nothing
    // mapped onto them keep the zero fill.
    struct Case {
        const char* what;
        int width, height;
        int centreX, centreRow;  // the centre the kit is handed, memory coordinates
        void (*turn)(const TIppiImage& from, TIppiImage& to);
    };
    const Case cases[] = {
        // The picture centre (2, 2) of a 4 x 4 picture is memory row 4 - 1 - 2 = 1.
        {"RotateAbout (2, 2) of 4 x 4", 4, 4, 2, 1,
         [](const TIppiImage& s, TIppiImage& d) { s.RotateAbout(d, 180.0, 2.0, 2.0); }},
        // (4 / 2, 4 / 2) = (2, 2), memory row 2.
        {"RotateAboutCentre of 4 x 4", 4, 4, 2, 2,
         [](const TIppiImage& s, TIppiImage& d) { s.RotateAboutCentre(d, 180.0); }},
        // (7 / 2, 4 / 2) = (3, 2): the width's half is the column.
        {"RotateAboutCentre of 7 x 4", 7, 4, 3, 2,
         [](const TIppiImage& s, TIppiImage& d) { s.RotateAboutCentre(d, 180.0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TIppiImage source(kFormatGray8);
        FillPattern(source, c.width, c.height);
        TIppiImage destination(kFormatGray8);
        c.turn(source, destination);
        ASSERT_EQ(destination.width, c.width);
        ASSERT_EQ(destination.height, c.height);
        for (int m = 0; m < c.height; ++m) {
            for (int x = 0; x < c.width; ++x) {
                const int fromX = 2 * c.centreX - x, fromM = 2 * c.centreRow - m;
                const bool mapped = fromX >= 0 && fromX < c.width && fromM >= 0 && fromM < c.height;
                const uint8_t expected = mapped ? source.buffer[fromM * source.step + fromX] : 0;
                EXPECT_EQ(destination.buffer[m * destination.step + x], expected)
                    << "memory " << x << "," << m;
            }
        }
        ExpectSparePixelsZero(destination);
    }
}

// The rotations ask the kit for smoothed edges.  A half turn of a 4 x 1
// picture of 200s about (1.25, 0) maps destination column u back to source
// x = 2.5 - u.  Column 3 lands on x = -0.5, the picture's left outline: half
// covered, it blends the sample into the zero fill, 200 x 0.5 = 100, where
// an unsmoothed edge would be written whole.
TEST(Rotate, SmoothsTheTurnedPicturesEdges) {
    TIppiImage source(kFormatGray8);
    ASSERT_TRUE(source.Allocate(4, 1));
    std::memset(source.buffer, 200, 4);
    TIppiImage destination(kFormatGray8);
    source.RotateAbout(destination, 180.0, 1.25, 0.0);
    ASSERT_EQ(destination.width, 4);
    const uint8_t expected[] = {200, 200, 200, 100};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(destination.buffer[x], expected[x]) << x;
}

TEST(Rotate, WholeTurnsKeepThePicture) {
    for (int32_t format : {kFormatGray8, kFormatRgb8, kFormatRgba8}) {
        TIppiImage source(format);
        FillPattern(source, 7, 5);
        for (double angle : {0.0, 360.0, -720.0}) {
            TIppiImage aboutCentre(format), aboutPoint(format);
            source.RotateAboutCentre(aboutCentre, angle);
            source.RotateAbout(aboutPoint, angle, 1.25, 3.5);
            EXPECT_TRUE(SamePicture(aboutCentre, source)) << format << " " << angle;
            EXPECT_TRUE(SamePicture(aboutPoint, source)) << format << " " << angle;
        }
    }
}

TEST(Rotate, AnglesAWholeTurnApartGiveTheSamePicture) {
    TIppiImage source(kFormatRgb8);
    FillPattern(source, 9, 6);
    TIppiImage minus90(kFormatRgb8), plus270(kFormatRgb8), minus30(kFormatRgb8), plus330(kFormatRgb8);
    source.RotateAbout(minus90, -90.0, 3.3, 2.7);
    source.RotateAbout(plus270, 270.0, 3.3, 2.7);
    source.RotateAboutCentre(minus30, -30.0);
    source.RotateAboutCentre(plus330, 330.0);
    EXPECT_TRUE(SamePicture(minus90, plus270));
    EXPECT_TRUE(SamePicture(minus30, plus330));
    EXPECT_FALSE(AllZero(minus30));
}

TEST(Rotate, DestinationTakesTheSourceFormatAndSize) {
    TIppiImage source(kFormatRgba8);
    FillPattern(source, 5, 3);
    TIppiImage destination(kFormatGray32f);
    ASSERT_TRUE(destination.Allocate(40, 40));
    source.RotateAbout(destination, 33.0, 2.0, 1.0);
    EXPECT_EQ(destination.format, kFormatRgba8);
    EXPECT_EQ(destination.width, 5);
    EXPECT_EQ(destination.height, 3);
    EXPECT_EQ(destination.step, 4 * 4 * 9);
    ExpectSparePixelsZero(destination);
}

// ---- CropReplicateBorder ------------------------------------------------------

struct CropCase {
    int x0, y0, x1, y1;
};

// Rectangles that meet the 4 x 3 picture: each destination pixel shows the
// nearest picture pixel, destination (i, j) = source (clamp(x0 + i, 0, 3),
// clamp(y0 + j, 0, 2)).  The first is the one-pixel frame all round: the
// middle 4 x 3 is the picture, the outer columns and rows repeat its edges,
// the corners its corners.
const CropCase kMeetingCrops[] = {
    {-1, -1, 4, 3}, {2, 1, 6, 5}, {-2, 0, 1, 1}, {1, -3, 2, 0}, {0, 0, 3, 2}, {-1, 2, 0, 4},
};

TEST(CropReplicateBorder, RepeatsTheNearestEdgePixel) {
    for (int32_t format : {kFormatGray8, kFormatRgb8, kFormatRgba8}) {
        TIppiImage source(format);
        FillPattern(source, 4, 3);
        const int b = BytesPerPixel(format);
        for (const CropCase& c : kMeetingCrops) {
            SCOPED_TRACE(testing::Message() << "format " << format << " rectangle " << c.x0 << ","
                                            << c.y0 << "," << c.x1 << "," << c.y1);
            TIppiImage destination(kFormatGray32f);
            source.CropReplicateBorder(destination, c.x0, c.y0, c.x1, c.y1, false);
            ASSERT_EQ(destination.format, format);
            ASSERT_EQ(destination.width, c.x1 - c.x0 + 1);
            ASSERT_EQ(destination.height, c.y1 - c.y0 + 1);
            for (int j = 0; j < destination.height; ++j) {
                for (int i = 0; i < destination.width; ++i) {
                    const int sx = std::clamp(c.x0 + i, 0, 3), sy = std::clamp(c.y0 + j, 0, 2);
                    for (int k = 0; k < b; ++k)
                        ASSERT_EQ(PictureByte(destination, i, j, k), PictureByte(source, sx, sy, k)) << i << "," << j;
                }
            }
            ExpectSparePixelsZero(destination);

            // Into a destination that already is the rectangle in the
            // source's format, keepSize gives the same picture.
            TIppiImage kept(format);
            ASSERT_TRUE(kept.Allocate(c.x1 - c.x0 + 1, c.y1 - c.y0 + 1));
            source.CropReplicateBorder(kept, c.x0, c.y0, c.x1, c.y1, true);
            EXPECT_TRUE(SamePicture(kept, destination));
        }
    }
}

TEST(CropReplicateBorder, RectangleWhollyOutsideGivesAZeroPicture) {
    TIppiImage source(kFormatGray8);
    FillPattern(source, 4, 3);
    const CropCase outside[] = {{4, 0, 6, 2}, {-3, 0, -1, 2}, {0, 3, 3, 5}, {0, -4, 3, -1}};
    for (const CropCase& c : outside) {
        TIppiImage destination(kFormatGray8);
        source.CropReplicateBorder(destination, c.x0, c.y0, c.x1, c.y1, false);
        EXPECT_EQ(destination.width, c.x1 - c.x0 + 1);
        EXPECT_EQ(destination.height, c.y1 - c.y0 + 1);
        EXPECT_TRUE(AllZero(destination)) << c.x0 << "," << c.y0 << "," << c.x1 << "," << c.y1;
    }
}

TEST(CropReplicateBorder, KeepSizeIntoAnotherShapeWritesNothing) {
    TIppiImage source(kFormatGray8);
    FillPattern(source, 4, 3);
    TIppiImage destination(kFormatGray8);
    ASSERT_TRUE(destination.Allocate(5, 5));
    std::memset(destination.buffer, 0x5A, static_cast<size_t>(destination.size));
    source.CropReplicateBorder(destination, -1, -1, 4, 3, true);  // 6 x 5 asked
    EXPECT_TRUE(std::all_of(destination.buffer, destination.buffer + destination.size,
                            [](uint8_t v) { return v == 0x5A; }));
}

// ---- Float pictures --------------------------------------------------------

TEST(PictureOps, FloatPicturesAreNeitherTurnedNorCropped) {
    for (int32_t format : {kFormatGray32f, kFormatRgb32f, kFormatRgba32f}) {
        TIppiImage source(format);
        FillPattern(source, 5, 4);
        TIppiImage centre(kFormatGray8), point(kFormatGray8), crop(kFormatGray8);
        source.RotateAboutCentre(centre, 0.0);
        source.RotateAbout(point, 0.0, 1.0, 1.0);
        source.CropReplicateBorder(crop, -1, -1, 5, 4, false);
        for (const TIppiImage* image : {&centre, &point}) {
            EXPECT_EQ(image->format, format);
            EXPECT_EQ(image->width, 5);
            EXPECT_EQ(image->height, 4);
            EXPECT_TRUE(AllZero(*image)) << format;
        }
        EXPECT_EQ(crop.format, format);
        EXPECT_EQ(crop.width, 7);
        EXPECT_EQ(crop.height, 6);
        EXPECT_TRUE(AllZero(crop)) << format;
    }
}

// ---- An image as its own destination ------------------------------------------

TEST(PictureOps, AnImageCanBeItsOwnDestination) {
    // Sizing the destination must not free the pixels still to be read: the
    // result is what a separate destination receives.
    TIppiImage source(kFormatRgb8);
    FillPattern(source, 6, 5);
    struct Operation {
        const char* what;
        void (*run)(const TIppiImage& from, TIppiImage& to);
    };
    const Operation operations[] = {
        {"ResizeBy", [](const TIppiImage& s, TIppiImage& d) { s.ResizeBy(d, 2.5, 16); }},
        {"RotateAboutCentre", [](const TIppiImage& s, TIppiImage& d) { s.RotateAboutCentre(d, 30.0); }},
        {"RotateAbout", [](const TIppiImage& s, TIppiImage& d) { s.RotateAbout(d, -45.0, 1.0, 2.0); }},
        {"CropReplicateBorder",
         [](const TIppiImage& s, TIppiImage& d) { s.CropReplicateBorder(d, -2, 1, 7, 6, false); }},
        {"CropReplicateBorder keeping the size",
         [](const TIppiImage& s, TIppiImage& d) { s.CropReplicateBorder(d, 1, -1, 6, 3, true); }},
    };
    for (const Operation& op : operations) {
        TIppiImage separate(kFormatRgb8);
        separate.CopyFrom(source);  // the keep-size case needs the source's shape
        op.run(source, separate);
        TIppiImage self(kFormatRgb8);
        self.CopyFrom(source);
        op.run(self, self);
        EXPECT_TRUE(SamePicture(self, separate)) << op.what;
    }
}

}  // namespace
