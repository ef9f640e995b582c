// Reading and writing frames as PNG files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <png.h>

#include "NoisyPicture.h"
#include "Picture.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;

using PngFiles = TempFolderTest;

// Every byte comes back, alpha included.
TEST_F(PngFiles, WriteThenReadGivesThePictureBack) {
    render::Picture p = render::TestPattern(37, 23);
    p.pixels[5].alpha = 10;
    const std::string path = (dir / "a.png").string();
    std::string error;
    ASSERT_TRUE(render::WritePng(path, p, &error)) << error;
    EXPECT_EQ(Files(), std::vector<std::string>{"a.png"}) << "no temporary file left";

    render::Picture back;
    ASSERT_TRUE(render::ReadPng(path, &back, &error)) << error;
    EXPECT_EQ(back.width, 37);
    EXPECT_EQ(back.height, 23);
    ASSERT_EQ(back.pixels.size(), p.pixels.size());
    EXPECT_EQ(std::memcmp(back.pixels.data(), p.pixels.data(), p.pixels.size() * 4), 0);
}

// The file as libpng reads it, in the host's layout; empty when it cannot.
render::Picture ReadWithLibpng(const std::string& path) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    render::Picture p;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return p;
    image.format = PNG_FORMAT_ARGB;
    p.pixels.resize(std::size_t(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, p.pixels.data(), 0, nullptr)) return {};
    p.width = int(image.width);
    p.height = int(image.height);
    return p;
}

// The colour type in the file's header: 2 is RGB, 6 RGBA.
int ColourType(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    char head[26] = {};
    f.read(head, sizeof head);
    return head[25];
}

struct WriteCase {
    const char* name;
    int width, height;
    bool noisy;   // else the test pattern
    bool opaque;  // else some pixels are not
    int colourType;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class WrittenPicture : public TempFolderTest, public ::testing::WithParamInterface<WriteCase> {};

// Sizes that catch a row written at the wrong stride, a filter taken from
// the wrong row, or a pixel lost at the end of a row: one pixel, one column,
// one row, odd widths (the last pixel of a row is packed alone), and noise,
// in which every sample differs from the one above.
TEST_P(WrittenPicture, ReadsBackWithLibpngPixelForPixel) {
    const WriteCase& c = GetParam();
    render::Picture p = c.noisy ? NoisyPicture(c.width, c.height, 7, c.opaque)
                                : render::TestPattern(c.width, c.height);
    if (!c.noisy && !c.opaque) p.pixels.back().alpha = 254; // only the very last
    const std::string path = (dir / "p.png").string();
    std::string error;
    ASSERT_TRUE(render::WritePng(path, p, &error)) << error;

    EXPECT_EQ(ColourType(path), c.colourType) << "opaque pictures are stored as RGB";
    const render::Picture back = ReadWithLibpng(path);
    ASSERT_EQ(back.width, c.width);
    ASSERT_EQ(back.height, c.height);
    for (std::size_t i = 0; i < p.pixels.size(); ++i) {
        const PF_Pixel &a = back.pixels[i], &b = p.pixels[i];
        ASSERT_TRUE(a.alpha == b.alpha && a.red == b.red && a.green == b.green && a.blue == b.blue)
            << "pixel " << i % c.width << "," << i / c.width;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, WrittenPicture,
    ::testing::Values(WriteCase{"OnePixel", 1, 1, true, true, 2},
                      WriteCase{"OneColumn", 1, 17, true, true, 2},
                      WriteCase{"OneRow", 33, 1, true, true, 2},
                      WriteCase{"OddWidth", 3, 5, true, true, 2},
                      WriteCase{"NoisyOdd", 101, 67, true, true, 2},
                      WriteCase{"NoisyEven", 256, 64, true, true, 2},
                      WriteCase{"Pattern", 320, 240, false, true, 2},
                      WriteCase{"NoisyAlpha", 37, 9, true, false, 6},
                      // RGB rows are under way when the last pixel turns out
                      // not to be opaque.
                      WriteCase{"LastPixelNotOpaque", 41, 13, false, false, 6},
                      WriteCase{"OnePixelNotOpaque", 1, 1, false, false, 6}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

// A write that cannot finish leaves the old file as it was and nothing else.
TEST_F(PngFiles, AFailedWriteLeavesNothingBehind) {
    const render::Picture p = render::TestPattern(8, 8);
    std::string error;
    // The target is a folder: the temporary file is written, the rename fails.
    fs::create_directory(dir / "taken.png");
    EXPECT_FALSE(render::WritePng((dir / "taken.png").string(), p, &error));
    EXPECT_NE(error.find("taken.png"), std::string::npos) << error;
    EXPECT_EQ(Files(), std::vector<std::string>{"taken.png"});
    EXPECT_FALSE(render::WritePng((dir / "missing/x.png").string(), p, &error));
}

TEST_F(PngFiles, ANonPictureIsRefusedWithAReason) {
    const std::string path = (dir / "text.png").string();
    std::ofstream(path) << "not a picture";
    render::Picture p;
    std::string error;
    EXPECT_FALSE(render::ReadPng(path, &p, &error));
    EXPECT_NE(error.find("cannot read picture"), std::string::npos) << error;
    EXPECT_FALSE(render::ReadPng((dir / "none.png").string(), &p, &error));
}

}  // namespace
