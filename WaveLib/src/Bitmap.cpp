#include "Bitmap.h"

#include <algorithm>
#include <climits>
#include <new>

namespace {

constexpr TBitmapPixel kWhite{255, 255, 255, 0};

void SetEntry(TBitmapPixel& entry, uint8_t red, uint8_t green, uint8_t blue) {
    entry = TBitmapPixel{blue, green, red, 0};
}

// Entries 0..15 of the depth-4 table: two rows of the eight corners of the
// colour cube, the first at half intensity, the second at full; entry 8,
// which would be black again, is light grey.
void FillFourBitPalette(TBitmapPixel* palette, int count) {
    for (int n = 0; n < count; ++n) {
        const int m = n & 7;
        const int level = n < 8 ? 128 : 255;
        SetEntry(palette[n], static_cast<uint8_t>(level * (m & 1)),
                 static_cast<uint8_t>(level * ((m >> 1) & 1)),
                 static_cast<uint8_t>(level * ((m >> 2) & 1)));
    }
    if (count > 8) SetEntry(palette[8], 192, 192, 192);
}

// The depth-8 table: a 3-3-2 colour cube (red and green in eighths, blue in
// quarters), the first eight entries replaced by the half-intensity corners,
// and twenty-one system colours set over it.
void FillEightBitPalette(TBitmapPixel* palette) {
    for (int n = 0; n < 256; ++n) {
        SetEntry(palette[n], static_cast<uint8_t>(32 * (n & 7)),
                 static_cast<uint8_t>(32 * ((n >> 3) & 7)), static_cast<uint8_t>(64 * (n >> 6)));
    }
    FillFourBitPalette(palette, 8);
    struct Fixed {
        int entry;
        uint8_t red, green, blue;
    };
    static constexpr Fixed kFixed[] = {
        {7, 192, 192, 192},   {8, 192, 220, 192},   {9, 166, 202, 240},
        {246, 255, 251, 240}, {247, 160, 160, 164}, {248, 128, 128, 128},
        {249, 255, 0, 0},     {250, 0, 255, 0},     {251, 255, 255, 0},
        {252, 0, 0, 255},     {253, 255, 0, 255},   {254, 0, 255, 255},
        {255, 255, 255, 255},
    };
    for (const Fixed& f : kFixed) SetEntry(palette[f.entry], f.red, f.green, f.blue);
}

bool HasPalette(int32_t depth) {
    return depth == 1 || depth == 4 || depth == 8;
}

}  // namespace

int32_t PowerOfTwo(int32_t n) {
    if (n <= 0) return 1;
    // Doubling past the 32 bits leaves nothing, as it would in 32-bit
    // unsigned arithmetic; signed overflow is never reached.
    if (n >= 32) return 0;
    return static_cast<int32_t>(uint32_t{1} << n);
}

TBitmap::TBitmap() {
    Allocate(1, 1);
}

TBitmap::~TBitmap() {
    ReleaseColumns();
    delete[] palette;
    delete[] extraBlock1;
    delete[] extraBlock2;
}

void TBitmap::ReleaseColumns() {
    if (columns != nullptr) {
        for (int32_t i = 0; i < width; ++i) delete[] columns[i];
        delete[] columns;
    }
    columns = nullptr;
    width = 0;
    height = 0;
}

bool TBitmap::Allocate(int32_t newWidth, int32_t newHeight) {
    if (newWidth <= 0 || newHeight <= 0) return false;
    // Byte counts in 64 bits, checked before anything is released.
    const int64_t pixelBytes = int64_t{newWidth} * newHeight * int64_t{sizeof(TBitmapPixel)};
    const int64_t arrayBytes = int64_t{newWidth} * int64_t{sizeof(TBitmapPixel*)};
    if (pixelBytes > INT32_MAX || arrayBytes > INT32_MAX) throw std::bad_alloc();

    ReleaseColumns();
    // The new grid is built aside and installed whole, so that a failure
    // part-way leaves the container 0 x 0 rather than half built.
    TBitmapPixel** fresh = new TBitmapPixel*[newWidth]();
    try {
        for (int32_t i = 0; i < newWidth; ++i) {
            fresh[i] = new TBitmapPixel[newHeight];
            std::fill_n(fresh[i], newHeight, kWhite);
        }
    } catch (...) {
        for (int32_t i = 0; i < newWidth; ++i) delete[] fresh[i];
        delete[] fresh;
        throw;
    }
    columns = fresh;
    width = newWidth;
    height = newHeight;
    return true;
}

bool TBitmap::SetTrueColour() {
    // The bit-depth rule, at depth 24: a colour table exactly for the
    // depths 1, 4 and 8.
    bitDepth = 24;
    delete[] palette;
    palette = nullptr;
    if (HasPalette(bitDepth)) {
        palette = new TBitmapPixel[PowerOfTwo(bitDepth)];
        FillStandardPalette();
    }
    return true;
}

bool TBitmap::FillStandardPalette() {
    if (palette == nullptr) return false;
    switch (bitDepth) {
        case 1:
            SetEntry(palette[0], 0, 0, 0);
            SetEntry(palette[1], 255, 255, 255);
            return true;
        case 4:
            FillFourBitPalette(palette, 16);
            return true;
        case 8:
            FillEightBitPalette(palette);
            return true;
        default:
            return false;
    }
}
