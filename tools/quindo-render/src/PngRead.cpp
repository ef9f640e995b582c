// Reads a PNG file into the host's layout with libpng's row-by-row reader.
//
// Every sample is brought to 8 bits as the same picture at 8 bits would
// hold it: 16-bit v as (v x 255 + 32767) / 65535, a 1-, 2- or 4-bit level l
// as l x 255 / (2^depth - 1).  Gamma and colour-space chunks are not
// applied (nor even read), and colour stays under any alpha.
//
// libpng reports errors by longjmp.  Only the two functions that call
// setjmp run libpng's reading, and they hold nothing but plain data; every
// C++ object lives in their caller, which libpng never jumps over.
#include <png.h>
#include <sys/stat.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "Picture.h"
#include "Quoted.h"

namespace render {

namespace {

// What libpng's callbacks share with the reader.
struct ReadState {
    std::FILE* file;
    bool reading;       // the error comes from reading the file, not its content
    bool outOfMemory;   // an allocation of libpng's failed
    char message[160];
};

// libpng's allocations, so that a failed one is told from a damaged file.
png_voidp Allocate(png_structp png, png_alloc_size_t size) {
    png_voidp memory = std::malloc(size);
    if (memory == nullptr) static_cast<ReadState*>(png_get_mem_ptr(png))->outOfMemory = true;
    return memory;
}

void Free(png_structp, png_voidp memory) { std::free(memory); }

// libpng's messages about the content ("IDAT: CRC error", "bad adaptive
// filter value") all mean a damaged file.
[[noreturn]] void OnError(png_structp png, png_const_charp message) {
    ReadState* state = static_cast<ReadState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message,
                  state->reading ? "%s" : "the PNG file is damaged (%s)", message);
    png_longjmp(png, 1);
}

// Warnings (an odd colour profile, say) do not stop the picture; the tool
// prints nothing for them.
void OnWarning(png_structp, png_const_charp) {}

void OnRead(png_structp png, png_bytep data, std::size_t length) {
    ReadState* state = static_cast<ReadState*>(png_get_io_ptr(png));
    if (std::fread(data, 1, length, state->file) == length) return;
    state->reading = true;
    png_error(png, std::ferror(state->file) ? std::strerror(errno)
                                            : "the file is cut short");
}

// The header, up to the first row.  False after a libpng error.
//
// Only IHDR, PLTE, tRNS, IDAT and IEND are used.  Every other chunk, known or
// not, before the picture or after it, is skipped a kilobyte at a time
// without being kept: libpng would otherwise buffer a text chunk whole,
// sized from the length it declares (up to 2 GiB) before a byte of it is
// read.
bool ReadHeader(png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(png, info);
    return true;
}

// Asks for four bytes a pixel, alpha first, 8 bits a sample, and reads
// every row (every pass of an interlaced file) straight into `pixels`, rows
// width x 4 bytes apart; then the chunks after the picture, so that a file
// cut short is refused.  False after a libpng error.
bool ReadRows(png_structp png, png_infop info, unsigned char* pixels) {
    if (setjmp(png_jmpbuf(png))) return false;
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colourType = png_get_color_type(png, info);
    const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;

    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    // Levels are scaled to 0..255 by repeating their bits, which is
    // l x 255 / (2^depth - 1) exactly.
    if (colourType == PNG_COLOR_TYPE_GRAY) png_set_expand_gray_1_2_4_to_8(png);
    if (transparency) png_set_tRNS_to_alpha(png);
    png_set_scale_16(png);
    if ((colourType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
    if ((colourType & PNG_COLOR_MASK_ALPHA) != 0 || transparency) {
        png_set_swap_alpha(png);
    } else {
        png_set_add_alpha(png, 0xff, PNG_FILLER_BEFORE);
    }
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const std::size_t rowBytes = std::size_t(width) * 4;
    if (png_get_rowbytes(png, info) != rowBytes) png_error(png, "unexpected pixel layout");
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, pixels + y * rowBytes, nullptr);
    }
    png_read_end(png, nullptr);
    return true;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Gives libpng's structures back on every path.
struct ReaderOwner {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~ReaderOwner() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

// Why the first bytes of a file are not a PNG's signature.
std::string NotAPng(const unsigned char* start, std::size_t size) {
    if (size == 0) return "the file is empty";
    const bool jpeg = size >= 3 && start[0] == 0xFF && start[1] == 0xD8 && start[2] == 0xFF;
    return jpeg ? "it is not a PNG file (it looks like a JPEG); only PNG pictures are read"
                : "it is not a PNG file";
}

}  // namespace

bool ReadPng(const std::string& path, Picture* picture, std::string* error) {
    const std::string prefix = "cannot read picture " + Quoted(path) + ": ";
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (file == nullptr) {
        *error = prefix + std::strerror(errno);
        return false;
    }
    struct stat status;
    if (fstat(fileno(file.get()), &status) == 0 && S_ISDIR(status.st_mode)) {
        *error = prefix + "it is a folder";
        return false;
    }

    unsigned char signature[8];
    const std::size_t got = std::fread(signature, 1, sizeof signature, file.get());
    if (got < sizeof signature && std::ferror(file.get())) {
        *error = prefix + std::strerror(errno);
        return false;
    }
    if (got < sizeof signature || png_sig_cmp(signature, 0, sizeof signature) != 0) {
        *error = prefix + NotAPng(signature, got);
        return false;
    }

    ReadState state{file.get(), false, false, ""};
    ReaderOwner reader;
    reader.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning,
                                          &state, Allocate, Free);
    if (reader.png != nullptr) reader.info = png_create_info_struct(reader.png);
    if (reader.info == nullptr) throw std::bad_alloc();
    png_set_read_fn(reader.png, &state, OnRead);
    // Any size a PNG can state reaches the check against kMaxSide below,
    // which says what the limit is.
    png_set_user_limits(reader.png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_sig_bytes(reader.png, sizeof signature);
    if (!ReadHeader(reader.png, reader.info)) {
        if (state.outOfMemory) throw std::bad_alloc();
        *error = prefix + state.message;
        return false;
    }

    const png_uint_32 width = png_get_image_width(reader.png, reader.info);
    const png_uint_32 height = png_get_image_height(reader.png, reader.info);
    if (width > kMaxSide || height > kMaxSide) {
        *error = "picture " + Quoted(path) + " is " + std::to_string(width) + " x " +
                 std::to_string(height) + " pixels; at most " + std::to_string(kMaxSide) +
                 " a side can be rendered";
        return false;
    }
    Picture p;
    p.width = static_cast<int>(width);
    p.height = static_cast<int>(height);
    p.pixels.resize(std::size_t(width) * height);
    static_assert(sizeof(PF_Pixel) == 4, "rows are read as four bytes a pixel");
    if (!ReadRows(reader.png, reader.info, reinterpret_cast<unsigned char*>(p.pixels.data()))) {
        if (state.outOfMemory) throw std::bad_alloc();
        *error = prefix + state.message;
        return false;
    }
    *picture = std::move(p);
    return true;
}

}  // namespace render
