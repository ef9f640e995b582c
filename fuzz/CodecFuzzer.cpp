// The in-memory PNG and JPEG sources under arbitrary bytes, through whole
// decodes by the real libpng and libjpeg.
//
// Input: one byte choosing the decoder (bit 0: JPEG) and its options (the
// other bits), then the compressed block.  libFuzzer hands the block over in
// a heap allocation of exactly its size, so any read past it is reported.
// After each decode the sources' bookkeeping must still describe a place
// inside the block.  Pictures are limited in size, so that one input decodes
// in milliseconds.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "FuzzInput.h"
#include "MemSource.h"

namespace {

constexpr png_uint_32 kMaxSide = 1024;
constexpr size_t kMaxPixels = size_t{1} << 18;

// --- PNG ---------------------------------------------------------------------

[[noreturn]] void PngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// One decode's state, kept outside the function that calls setjmp so that
// libpng's longjmp skips no destructor and leaves nothing indeterminate.
struct PngDecode {
    png_structp png = nullptr;
    png_infop info = nullptr;
    TMemSource source{};
    uint8_t* pixels = nullptr;
    png_bytep* rows = nullptr;
    ~PngDecode() {
        png_destroy_read_struct(&png, &info, nullptr);
        std::free(rows);
        std::free(pixels);
    }
};

void ReadPng(PngDecode& d, uint8_t options) {
    png_structp png = d.png;
    png_infop info = d.info;
    if (setjmp(png_jmpbuf(png))) return;
    png_set_read_fn(png, &d.source, png_mem_read_func);
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_set_chunk_malloc_max(png, 1 << 20);
    // Chunks a decode does not need are skipped unkept, a kilobyte at a time:
    // libpng would buffer a text chunk whole, sized from the length it
    // declares (up to 2 GiB) whatever the limit above, and the fuzzer would
    // report that as running out of memory.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    // Past damaged checksums, so that the fuzzer reaches what follows them.
    png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
#ifdef PNG_IGNORE_ADLER32
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    png_read_info(png, info);
    if (options & 0x02) png_set_expand(png);
    if (options & 0x04) png_set_strip_16(png);
    if (options & 0x08) png_set_gray_to_rgb(png);
    if (options & 0x10) png_set_palette_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const png_uint_32 height = png_get_image_height(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    if (height == 0 || rowBytes == 0 || size_t{height} * png_get_image_width(png, info) > kMaxPixels) {
        return;
    }
    d.pixels = static_cast<uint8_t*>(std::malloc(rowBytes * height));
    d.rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (d.pixels == nullptr || d.rows == nullptr) return;
    for (png_uint_32 y = 0; y < height; ++y) d.rows[y] = d.pixels + rowBytes * y;
    png_read_image(png, d.rows);
    png_read_end(png, nullptr);
}

void DecodePng(const uint8_t* block, size_t size, uint8_t options) {
    PngDecode d;
    d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (d.png == nullptr) return;
    d.info = png_create_info_struct(d.png);
    if (d.info == nullptr) return;
    d.source = {block, static_cast<uint32_t>(size), 0};
    ReadPng(d, options);
    FUZZ_CHECK(d.source.offset <= d.source.length);
}

// --- JPEG --------------------------------------------------------------------

void JpegSilence(j_common_ptr) {}

struct JpegDecode {
    jpeg_decompress_struct decompressor{};
    TJpegErrorManager errors{};
    TJpegMemSource source{};
    uint8_t* pixels = nullptr;
    ~JpegDecode() {
        jpeg_destroy_decompress(&decompressor);  // also safe before creation
        std::free(pixels);
    }
};

void ReadJpeg(JpegDecode& d, const uint8_t* block, size_t size, uint8_t options) {
    jpeg_decompress_struct& decompressor = d.decompressor;
    decompressor.err = jpeg_std_error(&d.errors.manager);
    d.errors.manager.error_exit = JpegErrorExit;
    d.errors.manager.output_message = JpegSilence;
    if (setjmp(d.errors.jumpBuffer)) return;
    jpeg_create_decompress(&decompressor);
    decompressor.mem->max_memory_to_use = 64L << 20;

    TJpegMemSource& source = d.source;
    source.manager.init_source = JpegMemInitSource;
    source.manager.fill_input_buffer = JpegMemFillInputBuffer;
    source.manager.skip_input_data = JpegMemSkipInputData;
    source.manager.resync_to_restart = jpeg_resync_to_restart;
    source.manager.term_source = JpegMemTermSource;
    source.next = block;
    source.remaining = static_cast<int32_t>(size);
    decompressor.src = &source.manager;

    if (jpeg_read_header(&decompressor, TRUE) != JPEG_HEADER_OK) return;
    if (decompressor.image_width > kMaxSide || decompressor.image_height > kMaxSide ||
        size_t{decompressor.image_width} * decompressor.image_height > kMaxPixels) {
        return;
    }
    constexpr J_COLOR_SPACE kSpaces[] = {JCS_RGB, JCS_GRAYSCALE, JCS_UNKNOWN, JCS_RGB};
    const J_COLOR_SPACE space = kSpaces[(options >> 1) & 3];
    if (space != JCS_UNKNOWN) decompressor.out_color_space = space;
    decompressor.scale_denom = 1u << ((options >> 3) & 3);
    decompressor.do_fancy_upsampling = (options & 0x20) ? FALSE : TRUE;
    decompressor.dct_method = (options & 0x40) ? JDCT_IFAST : JDCT_ISLOW;

    jpeg_start_decompress(&decompressor);
    const size_t rowBytes =
        size_t{decompressor.output_width} * size_t(decompressor.output_components);
    d.pixels = static_cast<uint8_t*>(std::malloc(rowBytes * decompressor.output_height + 1));
    if (d.pixels == nullptr) return;
    while (decompressor.output_scanline < decompressor.output_height) {
        JSAMPROW row = d.pixels + rowBytes * decompressor.output_scanline;
        if (jpeg_read_scanlines(&decompressor, &row, 1) != 1) return;  // suspended
    }
    jpeg_finish_decompress(&decompressor);
}

void DecodeJpeg(const uint8_t* block, size_t size, uint8_t options) {
    // The source record holds a 4 KB chunk: on the heap, with the rest.
    const auto d = std::make_unique<JpegDecode>();
    ReadJpeg(*d, block, size, options);
    // Whatever the data said, the source still points into the block.
    const TJpegMemSource& source = d->source;
    FUZZ_CHECK(source.remaining >= 0);
    FUZZ_CHECK(source.next >= block && source.next + source.remaining == block + size);
    FUZZ_CHECK(source.manager.bytes_in_buffer <= size_t{kJpegChunkBytes});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (size_t{1} << 20)) return 0;
    const uint8_t options = data[0];
    // The block itself, in an allocation of exactly its size.
    const size_t length = size - 1;
    std::unique_ptr<uint8_t[]> block(new uint8_t[length]);
    std::memcpy(block.get(), data + 1, length);
    if (options & 1) {
        DecodeJpeg(block.get(), length, options);
    } else {
        DecodePng(block.get(), length, options);
    }
    return 0;
}
