// Reading PNG files of every colour type and bit depth into the host's
// 8-bit layout, and the reasons given for files that cannot be read; what a
// read costs in memory, whatever the chunks it skips declare.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "Picture.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;

// How a file holds its samples, and what else it carries: small text,
// compressed text, international text, a colour profile and a private chunk
// (kSmallChunks), or compressed text and a profile that each inflate to
// 256 MiB (kBombs), before the picture and after it.
enum class Chunk { kNone, kLinearGamma, kSrgb, kSmallChunks, kBombs };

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

// --- Chunks as bytes --------------------------------------------------------

std::string BigEndian(uint32_t v) {
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// A whole chunk: length, type, data, and the check of type and data.
std::string ChunkBytes(const char* type, const std::string& data) {
    const std::string typed = type + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()));
    return BigEndian(uint32_t(data.size())) + typed + BigEndian(uint32_t(crc));
}

// Fields separated by zero bytes, as the text and profile chunks hold them.
std::string Fields(std::initializer_list<std::string> fields) {
    std::string joined;
    for (const std::string& f : fields) {
        if (&f != fields.begin()) joined += '\0';
        joined += f;
    }
    return joined;
}

std::string Deflated(const std::string& data) {
    uLongf size = compressBound(uLong(data.size()));
    std::string out(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                        reinterpret_cast<const Bytef*>(data.data()), uLong(data.size()), 9),
              Z_OK);
    out.resize(size);
    return out;
}

// A zlib stream of `head` and then `mebibytes` MiB of zero bytes, a
// thousandth of their size: one mebibyte of zeros is compressed once,
// flushed so that it refers to nothing before it, and repeated.
std::string InflatingTo(const std::string& head, int mebibytes) {
    z_stream z{};
    EXPECT_EQ(deflateInit(&z, 9), Z_OK);
    std::string out;
    auto put = [&](const std::string& in, int flush) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z.avail_in = uInt(in.size());
        unsigned char buffer[16384];
        do {
            z.next_out = buffer;
            z.avail_out = sizeof buffer;
            deflate(&z, flush);
            out.append(reinterpret_cast<char*>(buffer), sizeof buffer - z.avail_out);
        } while (z.avail_out == 0);
    };
    const std::string zeros(1 << 20, '\0');
    put(head, Z_FULL_FLUSH);
    const std::size_t start = out.size();
    put(zeros, Z_FULL_FLUSH);
    const std::string block = out.substr(start);
    for (int i = 1; i < mebibytes; ++i) out += block;
    put("", Z_FINISH);  // the last block, then the check of head and one mebibyte
    deflateEnd(&z);
    auto checkOf = [](const std::string& data) {
        return adler32(1, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size()));
    };
    const uLong zeroCheck = checkOf(zeros);
    uLong check = checkOf(head);
    for (int i = 0; i < mebibytes; ++i) check = adler32_combine(check, zeroCheck, z_off_t(1 << 20));
    out.resize(out.size() - 4);
    return out + BigEndian(uint32_t(check));
}

// The first 128 bytes of a display profile for RGB pictures, of `size` bytes.
std::string ProfileHeader(uint32_t size) {
    std::string h = BigEndian(size) + std::string(4, '\0') + BigEndian(0x02100000) +
                    "mntrRGB XYZ " + std::string(12, '\0') + "acsp" + std::string(28, '\0') +
                    BigEndian(0xF6D6) + BigEndian(0x10000) + BigEndian(0xD32D);  // D50 white
    return h + std::string(128 - h.size(), '\0');
}

// The data of an ordinary small chunk of each kind the reader skips.
std::string SmallChunkData(const std::string& type) {
    if (type == "tEXt") return Fields({"Title", "Drops on water"});
    if (type == "zTXt") return Fields({"Comment", "", Deflated("Ripples over a checkerboard.")});
    if (type == "iTXt") {
        // Keyword, compressed, method 0, language, translated keyword, text.
        return Fields({"Description", "\x01", "en", "Description", Deflated("Under water.")});
    }
    if (type == "iCCP") {
        // No tags, then data that does not deflate to almost nothing:
        // libpng reads the first 81 bytes of the chunk as its name and calls
        // one with fewer than 11 after them too short.
        std::string profile = ProfileHeader(132 + 256) + BigEndian(0);
        for (int i = 0; i < 256; ++i) profile += char(i * 37 + (i >> 3) * 11);
        return Fields({"Display", "", Deflated(profile)});
    }
    return "private data of some other program";
}

constexpr int kBombMebibytes = 256;

// Chunks of every kind before the picture, all but the profile after it.
void AddChunks(Chunk chunk, std::string* png) {
    std::string before, after;
    if (chunk == Chunk::kSmallChunks) {
        for (const char* type : {"tEXt", "zTXt", "iTXt", "iCCP", "quIX"}) {
            before += ChunkBytes(type, SmallChunkData(type));
            if (std::strcmp(type, "iCCP") != 0) after += ChunkBytes(type, SmallChunkData(type));
        }
    } else {
        const std::string zeros = InflatingTo("", kBombMebibytes);
        const std::string text = ChunkBytes("zTXt", Fields({"Comment", "", zeros})) +
                                 ChunkBytes("iTXt", Fields({"Comment", "\x01", "", "", zeros}));
        const std::string profile =
            InflatingTo(ProfileHeader(128 + (uint32_t(kBombMebibytes) << 20)), kBombMebibytes);
        before = text + ChunkBytes("iCCP", Fields({"Display", "", profile}));
        after = text;
    }
    constexpr std::size_t kAfterHeader = 8 + 25, kEnd = 12;  // signature and IHDR; IEND
    png->insert(png->size() - kEnd, after);
    png->insert(kAfterHeader, before);
}

bool WriteKind(const std::string& path, const PngKind& kind) {
    std::vector<std::vector<png_byte>> rows = FileRows(kind);
    std::vector<png_bytep> pointers;
    for (auto& row : rows) pointers.push_back(row.data());
    if (!WriteFile(path.c_str(), kind, kWidth, kHeight, pointers.data())) return false;
    if (kind.chunk != Chunk::kSmallChunks && kind.chunk != Chunk::kBombs) return true;
    std::ifstream in(path, std::ios::binary);
    std::string png{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    AddChunks(kind.chunk, &png);
    return bool(std::ofstream(path, std::ios::binary) << png);
}

// --- What a read costs ---------------------------------------------------------

// The most a read may hold beyond what the process held before it.  A
// 19 x 11 picture needs a few kilobytes; a skipped chunk needs nothing.
constexpr long kMemoryBoundKiB = 64 * 1024;

struct ChildRead {
    bool read = false;
    std::string error;
    long growthKiB = -1;  // -1: the peak could not be reset, so not measured
};

// Runs ReadPng on `path` in a child process and measures the most resident
// memory the read held: the child resets the kernel's record of its peak
// to what it holds, notes that, reads, and reports; its peak as wait4 gives
// it, less the start, is the read's.  libpng clears a chunk buffer when it
// allocates one, so a chunk buffered whole shows here in full.
ChildRead ReadInChild(const std::string& path) {
    int channel[2];
    if (pipe(channel) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return {};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(channel[0]);
        alarm(60);  // a hang fails the test instead of stopping the run
        long startKiB = -1;
        if (std::FILE* clear = std::fopen("/proc/self/clear_refs", "w")) {
            const bool reset = std::fputs("5", clear) >= 0;
            if (std::fclose(clear) == 0 && reset) {
                long pages = 0, resident = 0;
                if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
                    if (std::fscanf(statm, "%ld %ld", &pages, &resident) == 2) {
                        startKiB = resident * (sysconf(_SC_PAGESIZE) / 1024);
                    }
                    std::fclose(statm);
                }
            }
        }
        render::Picture picture;
        std::string error;
        const bool accepted = render::ReadPng(path, &picture, &error);
        const std::string report =
            std::string(1, accepted ? '1' : '0') + std::to_string(startKiB) + "\n" + error;
        const bool sent = write(channel[1], report.data(), report.size()) == ssize_t(report.size());
        _exit(sent ? 0 : 1);  // no destructors or exit handlers of the test's process
    }
    close(channel[1]);
    std::string report;
    char buffer[512];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0) report.append(buffer, std::size_t(n));
        else if (errno != EINTR) break;
    }
    close(channel[0]);
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) {
        ADD_FAILURE() << "no child process: " << std::strerror(errno);
        return {};
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || report.find('\n') == std::string::npos) {
        ADD_FAILURE() << "the reading process failed (status " << status << ")";
        return {};
    }
    ChildRead r;
    r.read = report[0] == '1';
    const long startKiB = std::stol(report.substr(1));
    r.error = report.substr(report.find('\n') + 1);
    if (startKiB >= 0) r.growthKiB = usage.ru_maxrss - startKiB;
    return r;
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

// Whatever else the file carries, the read holds little more than the
// picture: compressed chunks that inflate to 256 MiB are not inflated.
TEST_P(PngKinds, ReadInLittleMemory) {
    const std::string path = (dir / "kind.png").string();
    ASSERT_TRUE(WriteKind(path, GetParam()));
    const ChildRead r = ReadInChild(path);
    EXPECT_TRUE(r.read) << r.error;
    if (r.growthKiB < 0) GTEST_SKIP() << "the peak resident size cannot be reset here";
    EXPECT_LT(r.growthKiB, kMemoryBoundKiB) << "KiB held at most";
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
                              Chunk::kLinearGamma},
                      PngKind{"Rgba8SmallChunks", kRgba, 8, false, false, Chunk::kSmallChunks},
                      PngKind{"Grey16SmallChunks", kGrey, 16, false, false, Chunk::kSmallChunks},
                      PngKind{"PaletteInterlacedSmallChunks", kPalette, 4, true, true,
                              Chunk::kSmallChunks},
                      PngKind{"Rgb8Bombs", kRgb, 8, false, false, Chunk::kBombs},
                      PngKind{"Palette8TransparentBombs", kPalette, 8, true, false,
                              Chunk::kBombs}),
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

enum Place { kBeforeThePicture, kAfterThePicture };

// A good file cut off inside a chunk of `type` that declares `length`
// bytes: the chunk's header and the start of an ordinary chunk's data, and
// then the file ends, a few hundred bytes in all.
void WriteCutChunk(const fs::path& file, const char* type, Place place, uint32_t length) {
    const std::string png = GoodPng(file);
    const std::size_t at = place == kBeforeThePicture ? 8 + 25 : png.size() - 12;
    WriteBytes(file, png.substr(0, at) + BigEndian(length) + type + SmallChunkData(type));
}

constexpr uint32_t k2GiB = 0x7FFFFFFF;  // the longest chunk a PNG can declare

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
    // Chunks the reader has no use for, declaring 2 GiB: skipped a piece at
    // a time, without a buffer, they run into the end of the file.
    {"TextOf2GiB", [](const fs::path& f) { WriteCutChunk(f, "tEXt", kBeforeThePicture, k2GiB); },
     "the file is cut short"},
    {"CompressedTextOf2GiB",
     [](const fs::path& f) { WriteCutChunk(f, "zTXt", kBeforeThePicture, k2GiB); },
     "the file is cut short"},
    {"InternationalTextOf2GiB",
     [](const fs::path& f) { WriteCutChunk(f, "iTXt", kBeforeThePicture, k2GiB); },
     "the file is cut short"},
    {"ProfileOf2GiB", [](const fs::path& f) { WriteCutChunk(f, "iCCP", kBeforeThePicture, k2GiB); },
     "the file is cut short"},
    {"PrivateChunkOf2GiB",
     [](const fs::path& f) { WriteCutChunk(f, "quIX", kBeforeThePicture, k2GiB); },
     "the file is cut short"},
    {"TextOf2GiBAfterThePicture",
     [](const fs::path& f) { WriteCutChunk(f, "tEXt", kAfterThePicture, k2GiB); },
     "the file is cut short"},
    {"CompressedTextOf2GiBAfterThePicture",
     [](const fs::path& f) { WriteCutChunk(f, "zTXt", kAfterThePicture, k2GiB); },
     "the file is cut short"},
    {"InternationalTextOf2GiBAfterThePicture",
     [](const fs::path& f) { WriteCutChunk(f, "iTXt", kAfterThePicture, k2GiB); },
     "the file is cut short"},
    {"PrivateChunkOf2GiBAfterThePicture",
     [](const fs::path& f) { WriteCutChunk(f, "quIX", kAfterThePicture, k2GiB); },
     "the file is cut short"},
    // A byte more than a PNG can declare.
    {"TextPast2GiB",
     [](const fs::path& f) { WriteCutChunk(f, "tEXt", kBeforeThePicture, k2GiB + 1); },
     "the PNG file is damaged"},
    {"CompressedTextPast2GiB",
     [](const fs::path& f) { WriteCutChunk(f, "zTXt", kBeforeThePicture, k2GiB + 1); },
     "the PNG file is damaged"},
    {"InternationalTextPast2GiB",
     [](const fs::path& f) { WriteCutChunk(f, "iTXt", kBeforeThePicture, k2GiB + 1); },
     "the PNG file is damaged"},
    {"ProfilePast2GiB",
     [](const fs::path& f) { WriteCutChunk(f, "iCCP", kBeforeThePicture, k2GiB + 1); },
     "the PNG file is damaged"},
    {"PrivateChunkPast2GiB",
     [](const fs::path& f) { WriteCutChunk(f, "quIX", kBeforeThePicture, k2GiB + 1); },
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

// A refusal costs no more than the little the file holds, whatever its
// chunks declare.
TEST_P(UnreadableFile, IsRefusedInLittleMemory) {
    const fs::path file = dir / "picture.png";
    GetParam().make(file);
    const ChildRead r = ReadInChild(file.string());
    EXPECT_FALSE(r.read);
    EXPECT_NE(r.error.find(GetParam().reason), std::string::npos) << r.error;
    if (r.growthKiB < 0) GTEST_SKIP() << "the peak resident size cannot be reset here";
    EXPECT_LT(r.growthKiB, kMemoryBoundKiB) << "KiB held at most";
}

INSTANTIATE_TEST_SUITE_P(Files, UnreadableFile, ::testing::ValuesIn(kBadFiles),
                         [](const ::testing::TestParamInfo<BadFile>& info) {
                             return info.param.name;
                         });

}  // namespace
