// Writes pictures as PNG files, fast: eight-bit RGB (RGBA only when some
// pixel is not opaque), every row with the "up" filter, one deflate stream at
// a low level.  An encoder keeps its buffers from one picture to the next; it
// is used by one thread at a time.
#ifndef QUINDO_RENDER_PNG_ENCODER_H
#define QUINDO_RENDER_PNG_ENCODER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Picture.h"

struct libdeflate_compressor;

namespace render {

class PngEncoder {
public:
    PngEncoder();
    ~PngEncoder();
    PngEncoder(const PngEncoder&) = delete;
    PngEncoder& operator=(const PngEncoder&) = delete;

    // Takes the picture's rows into the encoder's own buffer, filtered as
    // the file stores them; the picture is free once this returns.
    void Filter(const Picture& picture);

    // Compresses what Filter took and writes it to `path` through a
    // temporary file in the same folder, so that `path` either keeps what it
    // held or holds the whole picture.
    bool Write(const std::string& path, std::string* error);

    // Gives back the buffers when they are larger than a 4K frame needs, so
    // that a large picture does not stay in memory once written.
    void Trim();

private:
    struct Buffer {
        std::unique_ptr<uint8_t[]> bytes; // left uninitialised: untouched pages cost nothing
        std::size_t size = 0;
        uint8_t* Reserve(std::size_t n);
        void Release() { bytes.reset(), size = 0; }
    };

    libdeflate_compressor* compressor_;
    Buffer filtered_; // a filter-type byte, then the row's filtered samples, row after row
    Buffer file_;     // the whole file, compressed stream in place
    std::size_t filteredBytes_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool alpha_ = false;
};

}  // namespace render

#endif
