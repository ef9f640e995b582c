// PNG pictures read from a memory block through png_mem_read_func.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "CodecTestSupport.h"
#include "MemSource.h"

namespace {

// The encoding side, through libpng's simplified writer.
std::vector<uint8_t> EncodePng(const Picture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, picture.rgb.data(), 0, nullptr);
    std::vector<uint8_t> png(size);
    if (size == 0 ||
        !png_image_write_to_memory(&image, png.data(), &size, 0, picture.rgb.data(), 0, nullptr)) {
        ADD_FAILURE() << "libpng could not encode the test picture: " << image.message;
        return {};
    }
    png.resize(size);
    return png;
}

// A read structure whose errors are recorded and end in libpng's longjmp.
class PngReader {
public:
    PngReader()
        : png(png_create_read_struct(PNG_LIBPNG_VER_STRING, this, RecordError, IgnoreWarning)),
          info(png_create_info_struct(png)) {}
    ~PngReader() { png_destroy_read_struct(&png, &info, nullptr); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    png_structp png;
    png_infop info;
    char error[128] = "";

private:
    static void RecordError(png_structp png, png_const_charp message) {
        PngReader* reader = static_cast<PngReader*>(png_get_error_ptr(png));
        std::snprintf(reader->error, sizeof reader->error, "%s", message);
        png_longjmp(png, 1);
    }
    static void IgnoreWarning(png_structp, png_const_charp) {}
};

// png_mem_read_func called as libpng calls it; false when it raised an error.
bool CallRead(PngReader& reader, png_bytep destination, size_t count) {
    if (setjmp(png_jmpbuf(reader.png))) {
        return false;
    }
    png_mem_read_func(reader.png, destination, count);
    return true;
}

// A whole decode as a user of TMemSource writes it, into rows that the caller
// laid out for the expected picture; false when libpng raised an error.
bool DecodePng(PngReader& reader, TMemSource& source, std::vector<png_bytep>& rows) {
    png_set_read_fn(reader.png, &source, png_mem_read_func);
    if (setjmp(png_jmpbuf(reader.png))) {
        return false;
    }
    png_read_info(reader.png, reader.info);
    if (png_get_image_height(reader.png, reader.info) != rows.size() ||
        png_get_rowbytes(reader.png, reader.info) != png_get_image_width(reader.png, reader.info) * 3) {
        png_error(reader.png, "unexpected geometry");
    }
    png_read_image(reader.png, rows.data());
    png_read_end(reader.png, nullptr);
    return true;
}

struct DecodeResult {
    bool ok;
    std::string error;
    uint32_t offset;
    std::vector<uint8_t> rgb;
};

DecodeResult DecodeBlock(const ExactBlock& block, const Picture& expected) {
    PngReader reader;
    TMemSource source{block.data(), block.size(), 0};
    DecodeResult result{false, "", 0, std::vector<uint8_t>(expected.rgb.size())};
    std::vector<png_bytep> rows(static_cast<size_t>(expected.height));
    for (size_t y = 0; y < rows.size(); ++y) {
        rows[y] = result.rgb.data() + y * static_cast<size_t>(expected.width) * 3;
    }
    result.ok = DecodePng(reader, source, rows);
    result.error = reader.error;
    result.offset = source.offset;
    return result;
}

TEST(PngMemSource, DecodesAPictureExactlyAndEndsAtTheBlockEnd) {
    const Picture picture = MakeTestPicture(37, 23);
    const ExactBlock block(EncodePng(picture));
    ASSERT_GT(block.size(), 0u);

    const DecodeResult result = DecodeBlock(block, picture);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.rgb, picture.rgb);
    // png_read_end consumes the IEND chunk's CRC, the block's last 4 bytes.
    EXPECT_EQ(result.offset, block.size());
}

// A damaged block ends the decode through png_error, and no read leaves it.
TEST(PngMemSource, DamagedBlocksEndTheDecodeThroughPngError) {
    const Picture picture = MakeTestPicture(37, 23);
    const std::vector<uint8_t> png = EncodePng(picture);
    ASSERT_GT(png.size(), 64u);

    std::vector<uint8_t> corrupt = png;
    const std::string idatTag = "IDAT";
    const auto idat = std::search(corrupt.begin(), corrupt.end(), idatTag.begin(), idatTag.end());
    ASSERT_NE(idat, corrupt.end());
    idat[6] ^= 0x5A;  // a byte of the compressed data: the chunk's CRC no longer matches

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* error;  // null: libpng's own message
    };
    const Case cases[] = {
        {"empty", {}, "png_mem_read_func failed"},
        {"signature only", {png.begin(), png.begin() + 8}, "png_mem_read_func failed"},
        {"cut inside IHDR", {png.begin(), png.begin() + 20}, "png_mem_read_func failed"},
        {"cut inside IDAT", {png.begin(), png.begin() + png.size() / 2}, "png_mem_read_func failed"},
        {"last CRC byte missing", {png.begin(), png.end() - 1}, "png_mem_read_func failed"},
        {"corrupt IDAT", corrupt, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ExactBlock block(c.bytes);
        const DecodeResult result = DecodeBlock(block, picture);
        EXPECT_FALSE(result.ok);
        if (c.error != nullptr) {
            EXPECT_EQ(result.error, c.error);
        } else {
            EXPECT_FALSE(result.error.empty());
            EXPECT_NE(result.error, "png_mem_read_func failed");
        }
        EXPECT_LE(result.offset, block.size());
    }
}

TEST(PngMemSource, ReadsOnlyWhatTheBlockHolds) {
    std::vector<uint8_t> bytes(20);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(0x30 + i);
    }
    const ExactBlock block(bytes);

    // Reads of nothing may come with null pointers: the start of an empty
    // block, or a destination that has no room because none is needed.
    enum Pointers { kBoth, kEmptyBlockAtNull, kNullDestination };
    struct Case {
        const char* name;
        uint32_t offset;
        size_t count;
        bool ok;
        Pointers pointers;
    };
    const Case cases[] = {
        {"whole block", 0, 20, true, kBoth},
        {"read ending at the block end", 12, 8, true, kBoth},  // offset 20 = length afterwards
        {"nothing left, nothing asked", 20, 0, true, kBoth},
        {"one byte past the end", 12, 9, false, kBoth},
        {"one byte at the end", 20, 1, false, kBoth},
        // 10 + 0xFFFFFFF8 = 2 (mod 2^32): a 32-bit sum would be let through.
        {"count wrapping 32 bits", 10, 0xFFFFFFF8u, false, kBoth},
        // 10 + (2^64 - 6) = 4 (mod 2^64): so would a sum in size_t.
        {"count wrapping size_t", 10, SIZE_MAX - 5, false, kBoth},
        {"offset already past the end", 25, 0, false, kBoth},
        {"nothing from an empty block at null", 0, 0, true, kEmptyBlockAtNull},
        {"a byte from an empty block at null", 0, 1, false, kEmptyBlockAtNull},
        {"nothing into a null destination", 4, 0, true, kNullDestination},
    };
    constexpr uint8_t kUntouched = 0xAA;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PngReader reader;
        TMemSource source{block.data(), block.size(), c.offset};
        if (c.pointers == kEmptyBlockAtNull) {
            source = TMemSource{nullptr, 0, c.offset};
        }
        png_set_read_fn(reader.png, &source, png_mem_read_func);
        // Exactly count bytes where a read may land, 32 sentinel bytes otherwise.
        const size_t size = c.ok ? c.count : 32;
        const std::unique_ptr<uint8_t[]> destination(new uint8_t[size]);
        std::fill_n(destination.get(), size, kUntouched);

        const bool ok = CallRead(
            reader, c.pointers == kNullDestination ? nullptr : destination.get(), c.count);
        EXPECT_EQ(ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(source.offset, c.offset + c.count);
            EXPECT_TRUE(std::equal(destination.get(), destination.get() + size,
                                   bytes.begin() + c.offset));
        } else {
            EXPECT_STREQ(reader.error, "png_mem_read_func failed");
            EXPECT_EQ(source.offset, c.offset);
            EXPECT_TRUE(std::all_of(destination.get(), destination.get() + size,
                                    [](uint8_t b) { return b == kUntouched; }));
        }
    }
}

}  // namespace
