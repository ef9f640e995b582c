// Feeds that let libpng and libjpeg read a compressed picture from a block of
// memory instead of a file: a custom read function for libpng, and a source
// manager plus an error exit for libjpeg.
//
// These are C callbacks.  Both libraries leave a failed decode by longjmp,
// which passes through them, so they hold no object with a destructor.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared before it

#include <jpeglib.h>
#include <png.h>

// The block read by png_mem_read_func, reached through libpng's I/O pointer
// (png_set_read_fn(png, &source, png_mem_read_func)).
struct TMemSource {
    const uint8_t* start;  // the block's first byte
    uint32_t length;       // bytes in the block
    uint32_t offset;       // bytes already handed to libpng; never above length
};

// Bytes libjpeg receives per fill.
constexpr int32_t kJpegChunkBytes = 4096;

// The record that a decompression object's src points at.  Before decoding,
// the user sets next to the block and remaining to its length, and points the
// manager's entries at the JpegMem hooks below (restart resynchronisation is
// libjpeg's own jpeg_resync_to_restart).
struct TJpegMemSource {
    jpeg_source_mgr manager;  // first: the record's address is the manager's
    int32_t remaining;        // block bytes not yet moved into chunk
    const JOCTET* next;       // the first of them
    bool atStart;             // no chunk handed over since JpegMemInitSource
    JOCTET chunk[kJpegChunkBytes];  // what manager's next_input_byte points into
};

// The record that a decompression object's err points at.  The user calls
// setjmp(jumpBuffer) before handing the object to libjpeg; every fatal libjpeg
// error comes back there with the value 1, the object not yet destroyed.
struct TJpegErrorManager {
    jpeg_error_mgr manager;  // first, for the same reason
    std::jmp_buf jumpBuffer;
};

extern "C" {

// libpng's read function: copies count bytes of the block to destination, or
// raises png_error("png_mem_read_func failed") when fewer remain.
void png_mem_read_func(png_structp png, png_bytep destination, png_size_t count);

// The source manager's init_source, fill_input_buffer, skip_input_data and
// term_source.
void JpegMemInitSource(j_decompress_ptr decompressor);
boolean JpegMemFillInputBuffer(j_decompress_ptr decompressor);
void JpegMemSkipInputData(j_decompress_ptr decompressor, long count);
void JpegMemTermSource(j_decompress_ptr decompressor);

// The error manager's error_exit: longjmp to jumpBuffer with 1, no message.
[[noreturn]] void JpegErrorExit(j_common_ptr decompressor);

}  // extern "C"
