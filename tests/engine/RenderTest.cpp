// The displacement render: fields from the surface, and the resample-and-shade
// pass over chosen fields.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Grid.h"
#include "IppiImage.h"
#include "Render.h"
#include "Settings.h"
#include "quindoWaveLib.h"

namespace {

// A frame of width x height with every source byte set by `byte(x, y, c)`,
// picture row y at memory row height - 1 - y.
class RenderTest : public testing::Test {
protected:
    void Prepare(int width, int height, float light) {
        Filter_InitPlugin();
        Filter_SetParameters(width, height, 4 * width, 0, 0, 0, 0, 0, 0, 0, 0, light);
        ASSERT_TRUE(source.Allocate(width, height));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                for (int c = 0; c < 3; ++c) Source(x, y)[c] = uint8_t((x * 7 + y * 13 + c * 50) % 256);
            }
        }
        ASSERT_TRUE(gDispXField.Allocate(width + 1, height + 1));
        ASSERT_TRUE(gDispYField.Allocate(width + 1, height + 1));
    }
    uint8_t* Source(int x, int y) {
        return source.data + (source.height - 1 - y) * source.step + 3 * x;
    }
    static const uint8_t* Output(int x, int y) {
        return gOutputImage.data + (gOutputImage.height - 1 - y) * gOutputImage.step + 3 * x;
    }
    // Field picture pixel (x, y) lies at memory row H - y.
    static float& Field(TIppiImage& field, int x, int y) {
        return reinterpret_cast<float*>(field.data + (gImageHeight - y) * field.step)[x];
    }
    static uint8_t AtLeastOne(uint8_t b) { return b < 1 ? 1 : b; }

    TIppiImage source{kFormatRgb8};
};

TEST_F(RenderTest, ASurfaceAtRestGivesTheSourceWithBytesRaisedToOne) {
    Prepare(64, 40, 1.0f);
    Source(3, 4)[0] = Source(3, 4)[1] = Source(3, 4)[2] = 0;
    ASSERT_TRUE(RenderFrame(source));
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 64; ++x) {
            for (int c = 0; c < 3; ++c) ASSERT_EQ(Output(x, y)[c], AtLeastOne(Source(x, y)[c]));
        }
    }
    EXPECT_EQ(Output(3, 4)[0], 1);
}

struct ShadeCase {
    const char* what;
    float light;
    float dX, dY;         // field values at pixel (10, 10)
    int sampleX, sampleY; // where the source pixel comes from
    uint8_t in;           // source bytes there
    uint8_t out;          // expected output bytes
};

// Away from the edges with light L: t = -(dX + dY), k = 1 - L/2 * |t|^(1/4).
const ShadeCase kShadeCases[] = {
    // Light 1, dX = 1: sample (9, 10), t = -1, k = 0.5: 200 -> 100.
    {"light 1 halves a pixel moved by one", 1.0f, 1.0f, 0.0f, 9, 10, 200, 100},
    // |t| = 16: q = 2, k = 0: channels 1, never 0.
    {"a slope of 16 gives channels of 1", 1.0f, 8.0f, 8.0f, 2, 2, 200, 1},
    // Light 0: the pure warp.
    {"light 0 only warps", 0.0f, 3.0f, -2.0f, 7, 12, 90, 90},
    // dX = 3, dY = -3: t = 0, no darkening at all.
    {"opposite displacements cancel in the slope", 1.0f, 3.0f, -3.0f, 7, 13, 200, 200},
    // Negative light brightens: k = 1 + 0.5 * 1 = 1.5: 200 -> 300 -> 255.
    {"a negative light brightens and clamps at 255", -1.0f, 1.0f, 0.0f, 9, 10, 200, 255},
    // Negative light on a dark pixel: 100 x 1.5 = 150.
    {"a negative light scales up", -1.0f, 0.0f, 1.0f, 10, 9, 100, 150},
    // 12.9 samples column 12 (10 - (-2.9)); t = -2.9 + ... : check the column only via light 0.
    {"sample positions truncate", 0.0f, -2.9f, 0.0f, 12, 10, 77, 77},
};

TEST_F(RenderTest, ShadesByTheFourthRootOfTheSlope) {
    for (const ShadeCase& c : kShadeCases) {
        SCOPED_TRACE(c.what);
        Prepare(32, 24, c.light);
        Field(gDispXField, 10, 10) = c.dX;
        Field(gDispYField, 10, 10) = c.dY;
        for (int ch = 0; ch < 3; ++ch) Source(c.sampleX, c.sampleY)[ch] = c.in;
        ResampleAndShade(source);
        for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(Output(10, 10)[ch], c.out);
    }
}

// A channel value of 254.9 is written as 254: 255 x k with k just below 1.
TEST_F(RenderTest, ChannelValuesTruncate) {
    Prepare(32, 24, 0.0001f);
    Field(gDispXField, 10, 10) = 1.0f;
    for (int ch = 0; ch < 3; ++ch) Source(9, 10)[ch] = 255;
    ResampleAndShade(source);
    EXPECT_EQ(Output(10, 10)[0], 254);
}

// Outside the picture the edge is sampled and t counts only the distance
// actually moved: at x = 0 a field value of 5 samples column 0, t = 0.
TEST_F(RenderTest, DisplacementsPointingOutsideSampleTheEdge) {
    Prepare(32, 24, 1.0f);
    Field(gDispXField, 0, 5) = 5.0f;
    Field(gDispXField, 31, 6) = -50.0f;
    Field(gDispYField, 4, 23) = -1e30f;
    Field(gDispYField, 5, 3) = std::numeric_limits<float>::infinity();
    ResampleAndShade(source);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(Output(0, 5)[c], AtLeastOne(Source(0, 5)[c]));
        EXPECT_EQ(Output(31, 6)[c], AtLeastOne(Source(31, 6)[c]));
        EXPECT_EQ(Output(4, 23)[c], AtLeastOne(Source(4, 23)[c]));
    }
    // Pushed down to row 0 from row 3: t = -3, darkened but from row 0.
    const double k = 1.0 - 0.5 * float(std::sqrt(double(float(std::sqrt(3.0)))));
    EXPECT_EQ(Output(5, 3)[0], uint8_t(float(Source(5, 0)[0] * k) < 1 ? 1 : float(Source(5, 0)[0] * k)));
}

// Fields that are not numbers (an overflowed surface) still sample inside
// the picture.
TEST_F(RenderTest, FieldsThatAreNotNumbersStayInsideThePicture) {
    Prepare(32, 24, 1.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (TIppiImage* field : {&gDispXField, &gDispYField}) {
        float* cells = reinterpret_cast<float*>(field->data);
        for (int32_t k = 0; k < field->size / 4; ++k) cells[k] = (k % 2) ? nan : -nan;
    }
    ResampleAndShade(source);
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 32; ++x) ASSERT_GE(Output(x, y)[0], 1);
    }
}

TEST_F(RenderTest, ASurfaceOfNaNsRendersWithoutLeavingThePicture) {
    Prepare(48, 30, 0.6f);
    for (TGridNode& n : gWorkGrid.nodes) n.position.x = n.position.y = std::nanf("");
    ASSERT_TRUE(RenderFrame(source));
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 48; ++x) ASSERT_GE(Output(x, y)[1], 1);
    }
}

struct ExtentCase {
    int width, height;
    int columnsWritten, rowsWritten;  // field columns and memory rows the resize fills
};

// 100 x float(W / 100) + 1e-7: 720 -> 719.99998 -> 719 columns (column 719
// stays undisplaced); 576 -> 575 rows (picture rows 0 and 1 undisplaced);
// 640 -> 640.0000095 -> 640; 480 -> yF = 6 exactly -> 480 rows.
const ExtentCase kExtents[] = {{720, 576, 719, 575}, {640, 480, 640, 480}};

TEST_F(RenderTest, TheResizeFillsAsManyFieldCellsAsTheFloatFactorsGive) {
    for (const ExtentCase& c : kExtents) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        Prepare(c.width, c.height, 1.0f);
        // Every inner node displaced by one pixel in both axes.
        for (int i = 1; i < 100; ++i) {
            for (int j = 1; j < 80; ++j) {
                gWorkGrid.at(i, j).position.x += 1.0f;
                gWorkGrid.at(i, j).position.y += 1.0f;
            }
        }
        ASSERT_TRUE(RenderFrame(source));
        for (int m = 0; m <= c.height; ++m) {
            const float* row = reinterpret_cast<const float*>(gDispXField.data + m * gDispXField.step);
            const bool rowWritten = m < c.rowsWritten;
            // Somewhere in the middle of a written row the field is 1.
            if (rowWritten && m > c.height / 4 && m < 3 * c.height / 4) {
                ASSERT_GT(row[c.width / 2], 0.5f) << m;
            }
            for (int u = 0; u <= c.width; ++u) {
                if (!rowWritten || u >= c.columnsWritten) {
                    ASSERT_EQ(row[u], 0.0f) << m << "," << u;
                }
            }
        }
        // Picture row 0 is never displaced or shaded.
        for (int x = 0; x < c.width; ++x) {
            for (int ch = 0; ch < 3; ++ch) ASSERT_EQ(Output(x, 0)[ch], AtLeastOne(Source(x, 0)[ch]));
        }
    }
}

TEST(FrameSizeFits, AcceptsWhatThePicturesCanHold) {
    EXPECT_TRUE(FrameSizeFits(1, 1));
    EXPECT_TRUE(FrameSizeFits(3840, 2160));
    EXPECT_FALSE(FrameSizeFits(0, 10));
    EXPECT_FALSE(FrameSizeFits(10, 0));
    EXPECT_FALSE(FrameSizeFits(-4, 10));
    EXPECT_FALSE(FrameSizeFits(2147483647, 1));
    EXPECT_FALSE(FrameSizeFits(30000, 30000));  // a 3.6 GB field
}

}  // namespace
