// JPEG pictures read from a memory block through TJpegMemSource, with fatal
// errors returned through TJpegErrorManager.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include <jerror.h>

#include "CodecTestSupport.h"
#include "MemSource.h"

namespace {

// The encoding side, through libjpeg's own memory destination.  4:4:4 at
// quality 95 keeps the smooth test picture within kJpegTolerance.
std::vector<uint8_t> EncodeJpeg(const Picture& picture) {
    jpeg_compress_struct compressor{};
    jpeg_error_mgr errors{};
    compressor.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compressor);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&compressor, &buffer, &size);
    compressor.image_width = static_cast<JDIMENSION>(picture.width);
    compressor.image_height = static_cast<JDIMENSION>(picture.height);
    compressor.input_components = 3;
    compressor.in_color_space = JCS_RGB;
    jpeg_set_defaults(&compressor);
    jpeg_set_quality(&compressor, 95, TRUE);
    for (int c = 0; c < 3; ++c) {
        compressor.comp_info[c].h_samp_factor = 1;
        compressor.comp_info[c].v_samp_factor = 1;
    }
    jpeg_start_compress(&compressor, TRUE);
    while (compressor.next_scanline < compressor.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(
            &picture.rgb[size_t(compressor.next_scanline) * picture.width * 3]);
        jpeg_write_scanlines(&compressor, &row, 1);
    }
    jpeg_finish_compress(&compressor);
    std::vector<uint8_t> jpeg(buffer, buffer + size);
    jpeg_destroy_compress(&compressor);
    std::free(buffer);
    return jpeg;
}

// Largest difference of a decoded sample from the encoded one.
constexpr int kJpegTolerance = 4;

// A decompression object whose fatal errors come back through JpegErrorExit.
struct JpegReader {
    JpegReader() {
        decompressor.err = jpeg_std_error(&errors.manager);
        errors.manager.error_exit = JpegErrorExit;
        errors.manager.output_message = [](j_common_ptr) {};  // corrupt-data warnings
    }
    ~JpegReader() { jpeg_destroy_decompress(&decompressor); }  // also safe before creation
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;

    jpeg_decompress_struct decompressor{};
    TJpegErrorManager errors{};
    TJpegMemSource source{};
};

void AttachMemSource(TJpegMemSource& source, const uint8_t* block, uint32_t length) {
    source.manager.init_source = JpegMemInitSource;
    source.manager.fill_input_buffer = JpegMemFillInputBuffer;
    source.manager.skip_input_data = JpegMemSkipInputData;
    source.manager.resync_to_restart = jpeg_resync_to_restart;
    source.manager.term_source = JpegMemTermSource;
    source.manager.next_input_byte = nullptr;
    source.manager.bytes_in_buffer = 0;
    source.next = block;
    source.remaining = static_cast<int32_t>(length);
}

struct JpegDecode {
    bool jumped = false;      // libjpeg failed and came back through the error exit
    int errorCode = 0;        // its message code then
    bool objectKept = false;  // the decompression object was still alive there
    int headerResult = 0;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// A whole decode to RGB as a user of these sources writes it, through
// TJpegMemSource or, for reference, libjpeg's own memory source.  Between the
// setjmp and the error exit's longjmp lie only libjpeg's C frames.
void DecodeJpeg(JpegReader& reader, const ExactBlock& block, bool libraryMemSrc, JpegDecode& out) {
    jpeg_decompress_struct& decompressor = reader.decompressor;
    if (setjmp(reader.errors.jumpBuffer)) {
        out.jumped = true;
        out.errorCode = reader.errors.manager.msg_code;
        out.objectKept = decompressor.mem != nullptr;
        return;
    }
    jpeg_create_decompress(&decompressor);
    if (libraryMemSrc) {
        jpeg_mem_src(&decompressor, block.data(), block.size());
    } else {
        AttachMemSource(reader.source, block.data(), block.size());
        decompressor.src = &reader.source.manager;
    }
    out.headerResult = jpeg_read_header(&decompressor, TRUE);
    if (out.headerResult != JPEG_HEADER_OK) {
        return;
    }
    decompressor.out_color_space = JCS_RGB;
    jpeg_start_decompress(&decompressor);
    out.width = static_cast<int>(decompressor.output_width);
    out.height = static_cast<int>(decompressor.output_height);
    out.rgb.resize(size_t(out.width) * out.height * 3);
    while (decompressor.output_scanline < decompressor.output_height) {
        JSAMPROW row = &out.rgb[size_t(decompressor.output_scanline) * out.width * 3];
        jpeg_read_scanlines(&decompressor, &row, 1);
    }
    jpeg_finish_decompress(&decompressor);
}

JpegDecode Decode(const ExactBlock& block, bool libraryMemSrc = false) {
    JpegReader reader;
    JpegDecode out;
    DecodeJpeg(reader, block, libraryMemSrc, out);
    return out;
}

TEST(JpegMemSource, DecodesAsLibjpegsOwnMemorySourceDoes) {
    const Picture picture = MakeTestPicture(320, 240);
    const ExactBlock block(EncodeJpeg(picture));
    ASSERT_GT(block.size(), 2u * kJpegChunkBytes);  // several fills

    const JpegDecode ours = Decode(block);
    const JpegDecode reference = Decode(block, true);
    ASSERT_FALSE(ours.jumped) << "libjpeg error " << ours.errorCode;
    ASSERT_FALSE(reference.jumped);
    EXPECT_EQ(ours.width, picture.width);
    EXPECT_EQ(ours.height, picture.height);
    EXPECT_EQ(ours.rgb, reference.rgb);
    ASSERT_EQ(ours.rgb.size(), picture.rgb.size());
    int worst = 0;
    for (size_t i = 0; i < picture.rgb.size(); ++i) {
        worst = std::max(worst, std::abs(ours.rgb[i] - picture.rgb[i]));
    }
    EXPECT_LE(worst, kJpegTolerance);
}

// A damaged block ends in libjpeg's error exit or in a picture cut short,
// and no read leaves the block (the blocks are sized exactly for ASan).
TEST(JpegMemSource, DamagedBlocksEndCleanly) {
    const Picture picture = MakeTestPicture(320, 240);
    const std::vector<uint8_t> jpeg = EncodeJpeg(picture);
    const JpegDecode whole = Decode(ExactBlock(jpeg));
    ASSERT_FALSE(whole.jumped);

    // SOI, then an APP1 segment claiming 0xFFFF bytes of which 10 follow: the
    // marker reader skips 0xFFFD bytes, far past the block's end.
    const std::vector<uint8_t> overlongMarker = {0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xFF, 1, 2, 3, 4,
                                                 5,    6,    7,    8,    9,    10};
    const std::vector<uint8_t> notJpeg = {'G', 'I', 'F', '8', '9', 'a', 0, 0};

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool jumps;
        int errorCode;  // when it jumps; 0: any
    };
    const Case cases[] = {
        // Exhausted after SOI: the filled end-of-image marker comes before any frame.
        {"SOI only", {jpeg.begin(), jpeg.begin() + 2}, true, JERR_NO_IMAGE},
        {"cut inside the header", {jpeg.begin(), jpeg.begin() + 100}, true, 0},
        {"marker length past the block", overlongMarker, true, JERR_NO_IMAGE},
        {"not a JPEG", notJpeg, true, JERR_NO_SOI},
        // The entropy decoder meets the filled end-of-image marker, warns and
        // completes the picture with what it has.
        {"cut inside the scan", {jpeg.begin(), jpeg.begin() + jpeg.size() * 2 / 3}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const JpegDecode out = Decode(ExactBlock(c.bytes));
        EXPECT_EQ(out.jumped, c.jumps);
        if (c.jumps) {
            if (c.errorCode != 0) {
                EXPECT_EQ(out.errorCode, c.errorCode);
            }
            EXPECT_TRUE(out.objectKept);  // the error exit leaves destruction to its user
        } else {
            ASSERT_EQ(out.rgb.size(), whole.rgb.size());
            // The first 8-row band lies wholly before the cut and decodes as in the whole block.
            const size_t band = size_t(8) * picture.width * 3;
            EXPECT_TRUE(std::equal(out.rgb.begin(), out.rgb.begin() + band, whole.rgb.begin()));
        }
    }
}

TEST(JpegMemSource, EmptyBlockSuspendsTheHeaderRead) {
    const JpegDecode out = Decode(ExactBlock({}));
    EXPECT_FALSE(out.jumped);
    EXPECT_EQ(out.headerResult, JPEG_SUSPENDED);
}

// Message hooks that count their calls, so that a message put out on the way
// to the jump shows.
int gMessageHookCalls = 0;

void CountMessage(j_common_ptr) {
    ++gMessageHookCalls;
}

void CountEmittedMessage(j_common_ptr, int) {
    ++gMessageHookCalls;
}

void CountFormattedMessage(j_common_ptr, char* buffer) {
    ++gMessageHookCalls;
    buffer[0] = '\0';
}

// The jump comes back with 1 whatever message libjpeg has set, and no
// message hook runs first.
TEST(JpegErrorExit, JumpsBackWithOneAndPutsOutNoMessage) {
    struct Case {
        const char* what;
        int messageCode;
    };
    const Case cases[] = {
        {"no message set", 0},
        {"a message set", JERR_NO_SOI},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        jpeg_decompress_struct decompressor{};
        TJpegErrorManager errors{};
        decompressor.err = jpeg_std_error(&errors.manager);
        errors.manager.output_message = CountMessage;
        errors.manager.emit_message = CountEmittedMessage;
        errors.manager.format_message = CountFormattedMessage;
        errors.manager.msg_code = c.messageCode;
        gMessageHookCalls = 0;
        switch (setjmp(errors.jumpBuffer)) {
            case 0:
                JpegErrorExit(reinterpret_cast<j_common_ptr>(&decompressor));
            case 1:
                break;
            default:
                ADD_FAILURE() << "setjmp came back with a value other than 1";
        }
        EXPECT_EQ(gMessageHookCalls, 0);
        EXPECT_EQ(errors.manager.msg_code, c.messageCode);
    }
}

// The hooks on their own: a source over a block whose byte i is i mod 251, so
// that any handed-over byte tells where in the block it came from.
class JpegMemSourceHooks : public ::testing::Test {
protected:
    void Attach(uint32_t length) {
        std::vector<uint8_t> bytes(length);
        for (uint32_t i = 0; i < length; ++i) {
            bytes[i] = static_cast<uint8_t>(i % 251);
        }
        block = std::make_unique<ExactBlock>(bytes);
        AttachMemSource(source, block->data(), length);
        decompressor.src = &source.manager;
        JpegMemInitSource(&decompressor);
    }

    boolean Fill() { return JpegMemFillInputBuffer(&decompressor); }
    void Skip(long count) { JpegMemSkipInputData(&decompressor, count); }

    // Whether the buffer holds block bytes start .. start + size - 1.
    bool BufferHoldsBlockBytes(uint32_t start, size_t size) const {
        if (source.manager.bytes_in_buffer != size) {
            return false;
        }
        for (size_t i = 0; i < size; ++i) {
            if (source.manager.next_input_byte[i] != (start + i) % 251) {
                return false;
            }
        }
        return true;
    }

    bool BufferHoldsEndMarker() const {
        return source.manager.next_input_byte == source.chunk &&
               source.manager.bytes_in_buffer == 2 && source.chunk[0] == 0xFF &&
               source.chunk[1] == JPEG_EOI;
    }

    std::unique_ptr<ExactBlock> block;
    TJpegMemSource source{};
    jpeg_decompress_struct decompressor{};
};

TEST_F(JpegMemSourceHooks, HandsOverTheBlockInChunksThenTheEndMarker) {
    struct Case {
        uint32_t length;
        std::vector<size_t> chunks;
    };
    const Case cases[] = {
        {10000, {4096, 4096, 1808}},  // 10000 = 2 * 4096 + 1808
        {4096, {4096}},
        {1, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        Attach(c.length);
        uint32_t start = 0;
        for (size_t size : c.chunks) {
            ASSERT_TRUE(Fill());
            EXPECT_EQ(source.manager.next_input_byte, source.chunk);
            EXPECT_TRUE(BufferHoldsBlockBytes(start, size));
            start += static_cast<uint32_t>(size);
        }
        EXPECT_EQ(source.remaining, 0);
        EXPECT_EQ(source.next, block->data() + c.length);
        for (int fill = 0; fill < 3; ++fill) {
            ASSERT_TRUE(Fill());
            EXPECT_TRUE(BufferHoldsEndMarker());
        }
    }
}

// Mid-block, after a fill and a skip: the start mark is set again, and
// nothing else moves, so the next fill carries on where the block stood.
TEST_F(JpegMemSourceHooks, InitSourceOnlyMarksTheStart) {
    Attach(10000);
    ASSERT_TRUE(Fill());
    Skip(100);
    ASSERT_FALSE(source.atStart);
    const jpeg_source_mgr manager = source.manager;
    const int32_t remaining = source.remaining;
    const JOCTET* next = source.next;
    std::vector<JOCTET> chunk(source.chunk, source.chunk + kJpegChunkBytes);

    JpegMemInitSource(&decompressor);
    EXPECT_TRUE(source.atStart);
    EXPECT_EQ(std::memcmp(&source.manager, &manager, sizeof manager), 0);
    EXPECT_EQ(source.remaining, remaining);
    EXPECT_EQ(source.next, next);
    EXPECT_TRUE(std::equal(chunk.begin(), chunk.end(), source.chunk));
}

TEST_F(JpegMemSourceHooks, EmptyBlockAnswersEveryFillWithSuspension) {
    Attach(0);
    const JOCTET sentinel = 0;
    source.manager.next_input_byte = &sentinel;
    source.manager.bytes_in_buffer = 7;
    for (int fill = 0; fill < 3; ++fill) {
        EXPECT_EQ(Fill(), FALSE);
        EXPECT_EQ(source.manager.next_input_byte, &sentinel);
        EXPECT_EQ(source.manager.bytes_in_buffer, 7u);
        EXPECT_TRUE(source.atStart);
    }
}

// Skips after the first fill of a 10000-byte block: 4096 bytes buffered,
// 5904 left in the block.
TEST_F(JpegMemSourceHooks, SkipsWithinAndBeyondTheBuffer) {
    constexpr int kMarker = -1;
    struct Case {
        const char* name;
        long count;
        size_t buffered;        // bytes_in_buffer afterwards
        size_t consumed;        // how far next_input_byte moved into the chunk
        int32_t remaining;      // block bytes left afterwards
        int nextFillStart;      // block offset of the next fill, or kMarker
    };
    const Case cases[] = {
        {"nothing", 0, 4096, 0, 5904, 4096},
        {"negative count", -5, 4096, 0, 5904, 4096},
        {"within the buffer", 100, 3996, 100, 5904, 4096},
        {"the whole buffer", 4096, 0, 4096, 5904, 4096},
        // excess 5000 - 4096 = 904 skipped in the block: the next fill starts at 5000
        {"beyond the buffer", 5000, 0, 0, 5000, 5000},
        // excess 5904: exactly the rest of the block
        {"to the block end", 10000, 0, 0, 0, kMarker},
        // excess 15904 is clamped to the 5904 left
        {"beyond the block", 20000, 0, 0, 0, kMarker},
        {"largest count", LONG_MAX, 0, 0, 0, kMarker},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Attach(10000);
        ASSERT_TRUE(Fill());
        Skip(c.count);
        EXPECT_EQ(source.manager.bytes_in_buffer, c.buffered);
        EXPECT_EQ(source.manager.next_input_byte, source.chunk + c.consumed);
        EXPECT_EQ(source.remaining, c.remaining);
        EXPECT_EQ(source.next, block->data() + 10000 - c.remaining);
        ASSERT_TRUE(Fill());
        if (c.nextFillStart == kMarker) {
            EXPECT_TRUE(BufferHoldsEndMarker());
        } else {
            const size_t size = std::min<size_t>(4096, 10000 - c.nextFillStart);
            EXPECT_TRUE(BufferHoldsBlockBytes(static_cast<uint32_t>(c.nextFillStart), size));
        }
    }
}

}  // namespace
