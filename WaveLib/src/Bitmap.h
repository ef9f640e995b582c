// TBitmap: a picture held column by column.  Each of `width` columns is one
// separate, contiguous run of `height` four-byte pixels counted from the top
// of the picture, so one column can be handed to the image kit as a one-row
// region.  The container carries a declared bit depth and, for depths 1, 4
// and 8, a colour table.
//
// Storage comes from array new, so a failed allocation throws
// std::bad_alloc; so does a size whose byte count would not fit in 32 bits.
#pragma once

#include <cstdint>

// One pixel or colour-table entry, stored blue first.
struct TBitmapPixel {
    uint8_t blue;
    uint8_t green;
    uint8_t red;
    uint8_t alpha;  // 0 in every pixel and table entry the container writes
};

struct TBitmap {
    // A 1 x 1 container at depth 24 without a colour table.
    TBitmap();
    ~TBitmap();

    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    // Replaces the pixels with `width` columns of `height` white pixels
    // (alpha 0); depth and colour table stay.  Returns false, changing
    // nothing, when either size is 0 or less.  Throws std::bad_alloc without
    // changing anything when the byte count would not fit in 32 bits.  When
    // the heap fails part-way the old pixels are already gone: the container
    // is then left with no columns (0 x 0), which is safe to destroy.
    bool Allocate(int32_t width, int32_t height);
    // Sets the depth to 24 and releases any colour table.  Always true.
    bool SetTrueColour();
    // Writes the standard colour table of the current depth (1, 4 or 8) into
    // `palette`, which must hold 2^bitDepth entries.  False, writing nothing,
    // for any other depth or without a table.
    bool FillStandardPalette();

    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }

    int32_t bitDepth = 24;             // declared bits per pixel
    int32_t width = 0;                 // number of columns
    int32_t height = 0;                // pixels per column
    TBitmapPixel* palette = nullptr;   // 2^bitDepth entries at depth 1, 4 or 8, else none
    int32_t extraValue1 = 0;           // carried, never read
    int32_t extraValue2 = 0;
    uint8_t* extraBlock1 = nullptr;    // carried, never filled
    int32_t extraBlock1Size = 0;
    uint8_t* extraBlock2 = nullptr;
    int32_t extraBlock2Size = 0;
    TBitmapPixel** columns = nullptr;  // `width` columns of `height` pixels

private:
    void ReleaseColumns();
};

// 1 doubled n times: 2^n for n >= 1, 1 for n <= 0.
int32_t PowerOfTwo(int32_t n);
