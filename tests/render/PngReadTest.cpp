// Reading PNG files of every colour type and bit depth into the host's
// 8-bit layout, and the reasons given for files that cannot be read.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <vector>

#include "Picture.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;

// How a file holds its samples.
enum class Chunk { kNone, kLinearGamma, kSrgb };

struct PngKind {
    const char* name;
    int colourType; // PNG_COLOR_TYPE_*
    int depth;      // bits a sample (a palette index)
    bool transparency; // palette: a tRNS chunk for some entries
    bool interlaced;
    Chunk chunk;
};

void PrintTo(const PngKind& kind, std::ostream* out) { *out << kind.name; }

// Odd sides, so that every pass of an interlaced file is partial.
constexpr int kWidth = 19, kHeight = 11;
constexpr int kPaletteSize = 16;
constexpr int kTransparentEntries = 12; // entries 12..15 have no tRNS entry: opaque

// The one picture every kind holds, as far as it can: colour, a grey level
// that takes every value from 128 on at (0,0), and alpha (0 along the top
// row and the left column, where colour must survive too).
uint8_t Red(int x, int y) { return uint8_t(x * 37 + y * 11); }
uint8_t Green(int x, int y) { return uint8_t(x * 5 + y * 71 + 60); }
uint8_t Blue(int x, int y) { return uint8_t(255 - x * 13 - y * 3); }
uint8_t Grey(int x, int y) { return uint8_t(128 + x * 13 + y * 29); }
uint8_t Alpha(int x, int y) { return uint8_t(x * y * 17); }
int PaletteIndex(int x, int y) { return (x + 3 * y) % kPaletteSize; }
png_color PaletteColour(int i) {
    return {png_byte(i * 16 + 8), png_byte(255 - i * 16), png_byte(i * 97)};
}
png_byte PaletteAlpha(int i) { return png_byte(i * 23); }

// What a file of this kind holds of the picture, as 8-bit samples: a grey
// level of depth d < 8 is the top d bits of Grey, l, which reads as
// l x 255 / (2^d - 1).
PF_Pixel Held(const PngKind& kind, int x, int y) {
    const bool alpha = (kind.colourType & PNG_COLOR_MASK_ALPHA) != 0;
    PF_Pixel p{alpha ? Alpha(x, y) : uint8_t(255), Red(x, y), Green(x, y), Blue(x, y)};
    if (kind.colourType == PNG_COLOR_TYPE_PALETTE) {
        const int i = PaletteIndex(x, y);
        const png_color c = PaletteColour(i);
        const bool seeThrough = kind.transparency && i < kTransparentEntries;
        return {seeThrough ? PaletteAlpha(i) : uint8_t(255), c.red, c.green, c.blue};
    }
    if ((kind.colourType & PNG_COLOR_MASK_COLOR) == 0) {
        int grey = Grey(x, y);
        if (kind.depth < 8) {
            const int top = (1 << kind.depth) - 1;
            grey = (grey >> (8 - kind.depth)) * 255 / top;
        }
        p.red = p.green = p.blue = uint8_t(grey);
    }
    return p;
}

// One 8-bit sample as the file stores it.  At 16 bits v x 257 is the same
// value; a small offset either way (at most 100, under 0.4 of an 8-bit
// step) must still read as v.
void PutSample(const PngKind& kind, int value, int x, int y, std::vector<png_byte>* row) {
    if (kind.depth != 16) {
        row->push_back(png_byte(value));
        return;
    }
    const int offset = (x * 7 + y * 3) % 201 - 100;
    const int wide = std::min(65535, std::max(0, value * 257 + offset));
    row->push_back(png_byte(wide >> 8));
    row->push_back(png_byte(wide & 255));
}

// The file's rows, a byte a sample below 8 bits (the writer packs them).
std::vector<std::vector<png_byte>> FileRows(const PngKind& kind) {
    std::vector<std::vector<png_byte>> rows(kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const PF_Pixel held = Held(kind, x, y);
            std::vector<png_byte>& row = rows[y];
            switch (kind.colourType) {
            case PNG_COLOR_TYPE_PALETTE: row.push_back(png_byte(PaletteIndex(x, y))); break;
            case PNG_COLOR_TYPE_GRAY:
                PutSample(kind, kind.depth < 8 ? Grey(x, y) >> (8 - kind.depth) : held.red, x,
                          y, &row);
                break;
            case PNG_COLOR_TYPE_GRAY_ALPHA:
                PutSample(kind, held.red, x, y, &row);
                PutSample(kind, held.alpha, x, y, &row);
                break;
            default:
                for (int v : {held.red, held.green, held.blue}) PutSample(kind, v, x, y, &row);
                if (kind.colourType == PNG_COLOR_TYPE_RGB_ALPHA) {
                    PutSample(kind, held.alpha, x, y, &row);
                }
            }
        }
    }
    return rows;
}

// Writes a PNG with libpng's own writer.  libpng reports errors by
// longjmp: nothing here but plain data.
bool WriteFile(const char* path, const PngKind& kind, png_uint_32 width, png_uint_32 height,
               png_bytep* rows) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, kind.depth, kind.colourType,
                 kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (kind.colourType == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[kPaletteSize];
        png_byte alphas[kTransparentEntries];
        for (int i = 0; i < kPaletteSize; ++i) palette[i] = PaletteColour(i);
        for (int i = 0; i < kTransparentEntries; ++i) alphas[i] = PaletteAlpha(i);
        png_set_PLTE(png, info, palette, kPaletteSize);
        if (kind.transparency) png_set_tRNS(png, info, alphas, kTransparentEntries, nullptr);
    }
    if (kind.chunk == Chunk::kLinearGamma) png_set_gAMA(png, info, 1.0);
    if (kind.chunk == Chunk::kSrgb) {
        png_set_sRGB_gAMA_and_cHRM(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    }
    png_write_info(png, info);
    if (kind.depth < 8) png_set_packing(png);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

bool WriteKind(const std::string& path, const PngKind& kind) {
    std::vector<std::vector<png_byte>> rows = FileRows(kind);
    std::vector<png_bytep> pointers;
    for (auto& row : rows) pointers.push_back(row.data());
    return WriteFile(path.c_str(), kind, kWidth, kHeight, pointers.data());
}

std::string Show(const PF_Pixel& p) {
    return std::to_string(p.alpha) + "," + std::to_string(p.red) + "," +
           std::to_string(p.green) + "," + std::to_string(p.blue);
}

class PngKinds : public TempFolderTest, public ::testing::WithParamInterface<PngKind> {};

// Each kind reads as the 8-bit picture it holds, whatever its depth and
// chunks: no gamma applied, colour kept under alpha 0, alpha 255 where the
// file has none.  ±1 covers an encoder's rounding; a sample taken as linear
// light (mid grey 128 x 257 reading as 186) or a level scaled wrongly is far
// outside it.
TEST_P(PngKinds, ReadAsTheSameEightBitPixels) {
    const PngKind& kind = GetParam();
    const std::string path = (dir / "kind.png").string();
    ASSERT_TRUE(WriteKind(path, kind));
    render::Picture picture;
    std::string error;
    ASSERT_TRUE(render::ReadPng(path, &picture, &error)) << error;
    ASSERT_EQ(picture.width, kWidth);
    ASSERT_EQ(picture.height, kHeight);
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const PF_Pixel want = Held(kind, x, y);
            const PF_Pixel got = picture.pixels[std::size_t(y) * kWidth + x];
            const bool near = std::abs(got.alpha - want.alpha) <= 1 &&
                              std::abs(got.red - want.red) <= 1 &&
                              std::abs(got.green - want.green) <= 1 &&
                              std::abs(got.blue - want.blue) <= 1;
            if (!near && ++wrong <= 3) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << Show(got) << ", not "
                              << Show(want);
            }
        }
    }
    EXPECT_EQ(wrong, 0) << "pixels off by more than 1";
}

constexpr int kRgb = PNG_COLOR_TYPE_RGB, kRgba = PNG_COLOR_TYPE_RGB_ALPHA,
              kGrey = PNG_COLOR_TYPE_GRAY, kGreyAlpha = PNG_COLOR_TYPE_GRAY_ALPHA,
              kPalette = PNG_COLOR_TYPE_PALETTE;

INSTANTIATE_TEST_SUITE_P(
    Files, PngKinds,
    ::testing::Values(PngKind{"Rgb8", kRgb, 8, false, false, Chunk::kNone},
                      PngKind{"Rgba8", kRgba, 8, false, false, Chunk::kNone},
                      PngKind{"Rgb16", kRgb, 16, false, false, Chunk::kNone},
                      PngKind{"Rgba16", kRgba, 16, false, false, Chunk::kNone},
                      PngKind{"Grey8", kGrey, 8, false, false, Chunk::kNone},
                      PngKind{"Grey16", kGrey, 16, false, false, Chunk::kNone},
                      PngKind{"GreyAlpha8", kGreyAlpha, 8, false, false, Chunk::kNone},
                      PngKind{"GreyAlpha16", kGreyAlpha, 16, false, false, Chunk::kNone},
                      PngKind{"Grey1", kGrey, 1, false, false, Chunk::kNone},
                      PngKind{"Grey2", kGrey, 2, false, false, Chunk::kNone},
                      PngKind{"Grey4", kGrey, 4, false, false, Chunk::kNone},
                      PngKind{"Palette8", kPalette, 8, false, false, Chunk::kNone},
                      PngKind{"Palette8Transparent", kPalette, 8, true, false, Chunk::kNone},
                      PngKind{"Palette4Transparent", kPalette, 4, true, false, Chunk::kNone},
                      PngKind{"Rgb8Interlaced", kRgb, 8, false, true, Chunk::kNone},
                      PngKind{"Rgba16Interlaced", kRgba, 16, false, true, Chunk::kNone},
                      PngKind{"Grey2Interlaced", kGrey, 2, false, true, Chunk::kNone},
                      PngKind{"PaletteInterlaced", kPalette, 4, true, true, Chunk::kNone},
                      PngKind{"Rgb8LinearGamma", kRgb, 8, false, false, Chunk::kLinearGamma},
                      PngKind{"Rgb16LinearGamma", kRgb, 16, false, false, Chunk::kLinearGamma},
                      PngKind{"Rgba8Srgb", kRgba, 8, false, false, Chunk::kSrgb},
                      PngKind{"Rgb16Srgb", kRgb, 16, false, false, Chunk::kSrgb},
                      PngKind{"Grey16Srgb", kGrey, 16, false, false, Chunk::kSrgb},
                      PngKind{"GreyAlpha16LinearGamma", kGreyAlpha, 16, false, false,
                              Chunk::kLinearGamma}),
    [](const ::testing::TestParamInfo<PngKind>& info) { return info.param.name; });

using PngSamples = TempFolderTest;

// Every 16-bit value v reads as the nearest 8-bit value,
// (v x 255 + 32767) / 65535: 0..128 read as 0, 129 as 1 (129 x 255 = 32895
// is past half of 65535), 32896 (128 x 257 + 0) as 128, 65535 as 255.
TEST_F(PngSamples, SixteenBitValuesRoundToTheNearestEightBitValue) {
    const PngKind kind{"Grey16", kGrey, 16, false, false, Chunk::kNone};
    std::vector<std::vector<png_byte>> rows(256);
    std::vector<png_bytep> pointers;
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) rows[y].insert(rows[y].end(), {png_byte(y), png_byte(x)});
        pointers.push_back(rows[y].data());
    }
    const std::string path = (dir / "all.png").string();
    ASSERT_TRUE(WriteFile(path.c_str(), kind, 256, 256, pointers.data()));
    render::Picture picture;
    std::string error;
    ASSERT_TRUE(render::ReadPng(path, &picture, &error)) << error;
    int wrong = 0;
    for (int v = 0; v < 65536; ++v) {
        const int want = (v * 255 + 32767) / 65535;
        const PF_Pixel got = picture.pixels[v];
        if ((got.red != want || got.green != want || got.blue != want) && ++wrong <= 3) {
            ADD_FAILURE() << v << " reads as " << int(got.red) << ", not " << want;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// A file that cannot be read: the message names the file and says what is
// wrong with it, and the picture is left as it was.
struct BadFile {
    const char* name;
    void (*make)(const fs::path& file);
    const char* reason;
};

void PrintTo(const BadFile& file, std::ostream* out) { *out << file.name; }

void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string ReadBytes(const fs::path& file) {
    std::ifstream f(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// A good 8-bit RGB file, as bytes.
std::string GoodPng(const fs::path& file) {
    EXPECT_TRUE(WriteKind(file.string(), {"Rgb8", kRgb, 8, false, false, Chunk::kNone}));
    return ReadBytes(file);
}

// One row of a 1-bit grey picture `width` x `height`: a few bytes for any
// size.
void WriteLarge(const fs::path& file, png_uint_32 width, png_uint_32 height) {
    const PngKind kind{"Grey1", kGrey, 1, false, false, Chunk::kNone};
    std::vector<png_byte> row(width, 0);
    std::vector<png_bytep> rows(height, row.data());
    EXPECT_TRUE(WriteFile(file.c_str(), kind, width, height, rows.data()));
}

const BadFile kBadFiles[] = {
    {"Missing", [](const fs::path&) {}, "No such file or directory"},
    {"Folder", [](const fs::path& f) { fs::create_directory(f); }, "it is a folder"},
    {"Empty", [](const fs::path& f) { WriteBytes(f, ""); }, "the file is empty"},
    {"Text", [](const fs::path& f) { WriteBytes(f, "not a picture"); }, "it is not a PNG file"},
    {"ShorterThanASignature", [](const fs::path& f) { WriteBytes(f, "\x89PNG"); },
     "it is not a PNG file"},
    {"Jpeg", [](const fs::path& f) { WriteBytes(f, "\xFF\xD8\xFF\xE0\x00\x10JFIF"); },
     "it is not a PNG file (it looks like a JPEG)"},
    // Half the file: the rows run out.
    {"CutInThePicture",
     [](const fs::path& f) {
         const std::string png = GoodPng(f);
         WriteBytes(f, png.substr(0, png.size() / 2));
     },
     "the file is cut short"},
    // Every row is there; the end chunk (12 bytes) is not.
    {"CutAfterThePicture",
     [](const fs::path& f) {
         const std::string png = GoodPng(f);
         WriteBytes(f, png.substr(0, png.size() - 12));
     },
     "the file is cut short"},
    // A byte of the compressed rows changed: the chunk's check fails.
    {"Damaged",
     [](const fs::path& f) {
         std::string png = GoodPng(f);
         png[png.find("IDAT") + 10] ^= 0x55;
         WriteBytes(f, png);
     },
     "the PNG file is damaged"},
    {"TooWide", [](const fs::path& f) { WriteLarge(f, render::kMaxSide + 1, 1); },
     "is 16385 x 1 pixels; at most 16384 a side"},
    {"TooTall", [](const fs::path& f) { WriteLarge(f, 1, render::kMaxSide + 1); },
     "is 1 x 16385 pixels; at most 16384 a side"},
    // Past libpng's own default limit of a million pixels a side.
    {"FarTooWide", [](const fs::path& f) { WriteLarge(f, 1000001, 1); },
     "is 1000001 x 1 pixels; at most 16384 a side"},
};

class UnreadableFile : public TempFolderTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(UnreadableFile, IsRefusedWithTheReason) {
    const fs::path file = dir / "picture.png";
    GetParam().make(file);
    render::Picture picture;
    picture.width = 7;
    std::string error;
    EXPECT_FALSE(render::ReadPng(file.string(), &picture, &error));
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(picture.width, 7) << "left as it was";
}

INSTANTIATE_TEST_SUITE_P(Files, UnreadableFile, ::testing::ValuesIn(kBadFiles),
                         [](const ::testing::TestParamInfo<BadFile>& info) {
                             return info.param.name;
                         });

}  // namespace
