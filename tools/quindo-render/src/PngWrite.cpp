#include <libdeflate.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "PartialFiles.h"
#include "PngEncoder.h"
#include "Picture.h"
#include "Quoted.h"

namespace render {

namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "host pixels are read as words");

// --- PNG layout -------------------------------------------------------------

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Signature, IHDR chunk (4 + 4 + 13 + 4), IDAT length and type.
constexpr std::size_t kHeadBytes = 8 + 25 + 8;
// IDAT's CRC and the IEND chunk.
constexpr std::size_t kTailBytes = 4 + 12;
// The longest a chunk may be.
constexpr std::size_t kMaxChunk = 0x7FFFFFFF;
constexpr uint8_t kFilterUp = 2;
// Deflate level 1: at video sizes the encoder's time is the tool's time, and
// on filtered rows higher levels gain a few percent for twice the time.
constexpr int kLevel = 1;

void PutBig32(uint8_t* at, uint32_t v) {
    at[0] = uint8_t(v >> 24), at[1] = uint8_t(v >> 16), at[2] = uint8_t(v >> 8), at[3] = uint8_t(v);
}

// Fills a chunk whose data (`length` bytes) is already at at + 8: its length,
// type and CRC.  Returns the end of the chunk.
uint8_t* CloseChunk(uint8_t* at, const char* type, std::size_t length) {
    PutBig32(at, uint32_t(length));
    std::memcpy(at + 4, type, 4);
    PutBig32(at + 8 + length, uint32_t(libdeflate_crc32(0, at + 4, 4 + length)));
    return at + 12 + length;
}

// --- Filtering --------------------------------------------------------------
//
// A PNG row is a filter-type byte and the row's samples; with the "up" filter
// each sample is stored as its difference from the sample above it (0 above
// the top row), modulo 256.  Rows of flat or smooth pictures become runs of
// small numbers, which deflate packs well, and the filter costs a subtraction.

uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// a - b in every byte, with no borrow from one byte into the next: the high
// bits are set in a and cleared in b so that no byte can borrow, and then put
// right (a's high bit minus b's high bit, modulo 2).
template <typename Word>
Word SubBytes(Word a, Word b) {
    constexpr Word kHigh = Word(0x8080808080808080ull);
    return ((a | kHigh) - (b & ~kHigh)) ^ ((a ^ ~b) & kHigh);
}

// One host row (alpha, red, green, blue) into RGB samples, less the row above
// (`above` null for the top row).  Returns false as soon as a pixel is not
// opaque.
template <bool kTop>
bool FilterRowRgb(const uint8_t* row, const uint8_t* above, int width, uint8_t* out) {
    uint64_t alphas = ~uint64_t(0);
    int x = 0;
    for (; x + 2 <= width; x += 2) {
        const uint64_t pixels = Load64(row + 4 * x);
        alphas &= pixels;
        const uint64_t d = kTop ? pixels : SubBytes(pixels, Load64(above + 4 * x));
        // Bytes 1-3 and 5-7 of the two pixels, side by side.
        const uint64_t rgb = ((d >> 8) & 0xFFFFFF) | ((d >> 40) << 24);
        std::memcpy(out + 3 * x, &rgb, 6);
    }
    if (x < width) {
        const uint32_t pixel = Load32(row + 4 * x);
        alphas &= pixel | 0xFFFFFFFFFFFFFF00ull; // the second alpha byte stays set
        const uint32_t d = kTop ? pixel : SubBytes(pixel, Load32(above + 4 * x));
        const uint32_t rgb = d >> 8;
        std::memcpy(out + 3 * x, &rgb, 3);
    }
    return (alphas & 0x000000FF000000FFull) == 0x000000FF000000FFull;
}

// The same into RGBA samples.
template <bool kTop>
void FilterRowRgba(const uint8_t* row, const uint8_t* above, int width, uint8_t* out) {
    for (int x = 0; x < width; ++x) {
        const uint32_t pixel = Load32(row + 4 * x);
        const uint32_t d = kTop ? pixel : SubBytes(pixel, Load32(above + 4 * x));
        const uint32_t rgba = (d >> 8) | (d << 24);
        std::memcpy(out + 4 * x, &rgba, 4);
    }
}

}  // namespace

// --- PngEncoder -------------------------------------------------------------

uint8_t* PngEncoder::Buffer::Reserve(std::size_t n) {
    if (n > size) {
        bytes.reset();
        bytes.reset(new uint8_t[n]);
        size = n;
    }
    return bytes.get();
}

PngEncoder::PngEncoder() : compressor_(libdeflate_alloc_compressor(kLevel)) {
    if (compressor_ == nullptr) throw std::bad_alloc();
}

PngEncoder::~PngEncoder() { libdeflate_free_compressor(compressor_); }

void PngEncoder::Filter(const Picture& picture) {
    width_ = picture.width;
    height_ = picture.height;
    const auto* pixels = reinterpret_cast<const uint8_t*>(picture.pixels.data());
    const std::size_t hostRow = std::size_t(width_) * 4;

    alpha_ = false;
    std::size_t stride = 1 + std::size_t(width_) * 3;
    uint8_t* out = filtered_.Reserve(stride * height_);
    for (int y = 0; y < height_ && !alpha_; ++y) {
        const uint8_t* row = pixels + y * hostRow;
        uint8_t* o = out + y * stride;
        o[0] = kFilterUp;
        alpha_ = !(y == 0 ? FilterRowRgb<true>(row, nullptr, width_, o + 1)
                          : FilterRowRgb<false>(row, row - hostRow, width_, o + 1));
    }
    if (alpha_) {
        // Some pixel is not opaque: keep alpha too.
        stride = 1 + std::size_t(width_) * 4;
        out = filtered_.Reserve(stride * height_);
        for (int y = 0; y < height_; ++y) {
            const uint8_t* row = pixels + y * hostRow;
            uint8_t* o = out + y * stride;
            o[0] = kFilterUp;
            if (y == 0) {
                FilterRowRgba<true>(row, nullptr, width_, o + 1);
            } else {
                FilterRowRgba<false>(row, row - hostRow, width_, o + 1);
            }
        }
    }
    filteredBytes_ = stride * height_;
}

bool PngEncoder::Write(const std::string& path, std::string* error) {
    if (width_ <= 0 || height_ <= 0) {
        *error = "cannot write " + Quoted(path) + ": the picture is empty";
        return false;
    }
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor_, filteredBytes_);
    uint8_t* file = file_.Reserve(kHeadBytes + bound + kTailBytes);
    const std::size_t stream = libdeflate_zlib_compress(compressor_, filtered_.bytes.get(),
                                                        filteredBytes_, file + kHeadBytes, bound);
    if (stream == 0 || stream > kMaxChunk) {
        *error = "cannot write " + Quoted(path) + ": the picture is too large for one PNG file";
        return false;
    }
    std::memcpy(file, kSignature, 8);
    uint8_t* header = file + 16;
    PutBig32(header, uint32_t(width_));
    PutBig32(header + 4, uint32_t(height_));
    header[8] = 8;                 // bits a sample
    header[9] = alpha_ ? 6 : 2;    // RGBA or RGB
    header[10] = header[11] = header[12] = 0; // deflate, adaptive filters, no interlace
    uint8_t* end = CloseChunk(file + 8, "IHDR", 13);
    end = CloseChunk(end, "IDAT", stream);
    end = CloseChunk(end, "IEND", 0);

    TempFile temp;
    if (!temp.Create(path, error)) return false;
    if (!temp.WriteAll(file, std::size_t(end - file)) || !temp.Commit(path)) {
        *error = "cannot write " + Quoted(path) + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void PngEncoder::Trim() {
    // A 3840 x 2160 frame's rows with alpha, and its file at worst.
    constexpr std::size_t kKeep = std::size_t(3840 * 4 + 1) * 2160 + (1u << 20);
    if (filtered_.size > kKeep) filtered_.Release();
    if (file_.size > kKeep) file_.Release();
}

bool WritePng(const std::string& path, const Picture& picture, std::string* error) {
    PngEncoder encoder;
    encoder.Filter(picture);
    return encoder.Write(path, error);
}

}  // namespace render
