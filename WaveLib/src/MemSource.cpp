#include "MemSource.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

// libjpeg hands the hooks the manager (or error manager) pointer; the records
// are recovered from it, which is sound only while the manager is the first
// member of a standard-layout record.
static_assert(std::is_standard_layout_v<TJpegMemSource> &&
              offsetof(TJpegMemSource, manager) == 0);
static_assert(std::is_standard_layout_v<TJpegErrorManager> &&
              offsetof(TJpegErrorManager, manager) == 0);

namespace {

TJpegMemSource* SourceOf(j_decompress_ptr decompressor) {
    return reinterpret_cast<TJpegMemSource*>(decompressor->src);
}

}  // namespace

extern "C" {

void png_mem_read_func(png_structp png, png_bytep destination, png_size_t count) {
    TMemSource* source = static_cast<TMemSource*>(png_get_io_ptr(png));
    // Measured against what is left rather than as offset + count > length:
    // that sum wraps, and a huge count would pass and read past the block.
    if (source == nullptr || source->offset > source->length ||
        count > source->length - source->offset) {
        png_error(png, "png_mem_read_func failed");
    }
    // memcpy wants valid pointers even for no bytes, and an empty block's
    // start or the destination of an empty read may be null.
    if (count == 0) {
        return;
    }
    std::memcpy(destination, source->start + source->offset, count);
    source->offset += static_cast<uint32_t>(count);
}

void JpegMemInitSource(j_decompress_ptr decompressor) {
    SourceOf(decompressor)->atStart = true;
}

boolean JpegMemFillInputBuffer(j_decompress_ptr decompressor) {
    TJpegMemSource* source = SourceOf(decompressor);
    jpeg_source_mgr& manager = source->manager;
    // A negative count, which only a caller's own setup can give, reads as an
    // exhausted block.
    const int32_t n = std::clamp(source->remaining, int32_t{0}, kJpegChunkBytes);
    if (n != 0) {
        std::memcpy(source->chunk, source->next, static_cast<size_t>(n));
        source->next += n;
        source->remaining -= n;
        manager.next_input_byte = source->chunk;
        manager.bytes_in_buffer = static_cast<size_t>(n);
        source->atStart = false;
        return TRUE;
    }
    if (source->atStart) {
        return FALSE;  // an empty block: libjpeg's suspension answer
    }
    // Past the end, the data ends as a complete stream would: libjpeg sees
    // end-of-image on every further fill and finishes whatever it was reading.
    source->chunk[0] = 0xFF;
    source->chunk[1] = JPEG_EOI;
    manager.next_input_byte = source->chunk;
    manager.bytes_in_buffer = 2;
    return TRUE;
}

void JpegMemSkipInputData(j_decompress_ptr decompressor, long count) {
    if (count <= 0) {
        return;
    }
    TJpegMemSource* source = SourceOf(decompressor);
    jpeg_source_mgr& manager = source->manager;
    const size_t wanted = static_cast<size_t>(count);
    if (wanted <= manager.bytes_in_buffer) {
        manager.next_input_byte += wanted;
        manager.bytes_in_buffer -= wanted;
        return;
    }
    // The excess is skipped in the block itself, where the next fill resumes.
    // A corrupt marker length may point past the block's end: the skip stops
    // there and leaves the block exhausted.
    const size_t left = static_cast<size_t>(std::max(source->remaining, int32_t{0}));
    const int32_t skipped =
        static_cast<int32_t>(std::min(wanted - manager.bytes_in_buffer, left));
    source->next += skipped;
    source->remaining -= skipped;
    manager.bytes_in_buffer = 0;
}

void JpegMemTermSource(j_decompress_ptr) {}

void JpegErrorExit(j_common_ptr decompressor) {
    TJpegErrorManager* errors = reinterpret_cast<TJpegErrorManager*>(decompressor->err);
    std::longjmp(errors->jumpBuffer, 1);
}

}  // extern "C"
