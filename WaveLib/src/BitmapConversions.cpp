// Conversions between TIppiImage and the column-wise container TBitmap.
//
// Container column i, pixel j (counted from the top, stored blue first) is
// the image's picture column i, picture row j: memory row H - 1 - j, column
// i, stored red first.  Each direction gets there through a fixed chain of
// kit operations on temporary images: the columns become memory rows of a
// transposed picture, the picture is transposed back, and a mirror about the
// horizontal axis turns the container's top-down order into the image's
// bottom-up rows; channel reorders make blue-first bytes red-first.
//
// Kit statuses are not read: a refused call (an empty region) writes
// nothing, and the chain goes on with what the earlier steps left.  A
// temporary that the chain works through and that the heap could not supply
// (or whose bytes do not fit in 32 bits) is different: the chain would end in
// a black or white picture given out as the result.  So each conversion
// checks its temporaries before it touches its destination and throws
// std::bad_alloc, as the container does when its own memory cannot be had,
// leaving the destination as it was.  The temporaries are locals, so they
// are destroyed in the reverse order of their construction on every path.
#include <climits>
#include <cstddef>
#include <initializer_list>
#include <new>

#include "Bitmap.h"
#include "ImageKit/Convert.h"
#include "IppiImage.h"

namespace {

constexpr int kReverseColour3[3] = {2, 1, 0};
constexpr int kReverseColour4[4] = {2, 1, 0, 3};  // alpha stays byte 3

// Memory row `row` of an image, or null when the image holds no such row;
// the kit refuses a null address.
uint8_t* MemoryRow(const TIppiImage& image, int32_t row) {
    if (image.buffer == nullptr || row < 0 || row >= image.height) return nullptr;
    return image.buffer + static_cast<std::ptrdiff_t>(row) * image.step;
}

uint8_t* ColumnBytes(const TBitmap& bitmap, int32_t column) {
    return reinterpret_cast<uint8_t*>(bitmap.columns[column]);
}

// A container column is handed to the kit as one row of `height` pixels; its
// step is the column's own length, the least the kit accepts for that row.
int ColumnStep(int32_t height) {
    const int64_t bytes = int64_t{height} * int64_t{sizeof(TBitmapPixel)};
    return bytes > INT_MAX ? INT_MAX : static_cast<int>(bytes);
}

void RequireHeld(std::initializer_list<const TIppiImage*> temporaries) {
    for (const TIppiImage* t : temporaries) {
        if (t->buffer == nullptr) throw std::bad_alloc();
    }
}

}  // namespace

void TIppiImage::LoadFromBitmap(const TBitmap& bitmap) {
    const int32_t w = bitmap.width;
    const int32_t h = bitmap.height;

    // Memory row i of t1 stands for container column i.
    TIppiImage t1(format);
    t1.Allocate(h, w);
    TIppiImage t2(format);
    t2.Allocate(h, w);

    // The grey weighs byte 0 as red, but the container stores blue first: in
    // the grey branch each column goes through a four-byte row whose red and
    // blue bytes are exchanged by the kit's channel reorder before the grey
    // is taken (the kit's own chain rather than a sum of our own).
    TIppiImage row(kFormatRgba8);
    if (format == kFormatGray8) row.Allocate(h, 1);

    // Only the byte formats are converted through the temporaries.
    switch (format) {
        case kFormatGray8: RequireHeld({&t1, &row}); break;
        case kFormatRgb8: RequireHeld({&t1, &t2}); break;
        case kFormatRgba8: RequireHeld({&t1}); break;
        default: break;
    }

    const kit::KitSize column{h, 1};
    const int columnStep = ColumnStep(h);
    for (int32_t i = 0; i < w; ++i) {
        const uint8_t* source = ColumnBytes(bitmap, i);
        uint8_t* target = MemoryRow(t1, i);
        switch (format) {
            case kFormatGray8:
                kit::CopyColorKeepAlpha8uAC4(source, columnStep, row.buffer, row.step, column);
                kit::SwapChannelsInPlace8uC4(row.buffer, row.step, column, kReverseColour4);
                kit::RgbToGray8uAC4C1(row.buffer, row.step, target, t1.step, column);
                break;
            case kFormatRgb8:
                kit::CopyDropAlpha8uAC4C3(source, columnStep, target, t1.step, column);
                break;
            case kFormatRgba8:
                // t1's alpha bytes keep the 255 of its allocation.
                kit::CopyColorKeepAlpha8uAC4(source, columnStep, target, t1.step, column);
                break;
            default:
                break;  // float and unknown formats stay zero
        }
    }

    Allocate(w, h);
    const kit::KitSize transposed{h, w};  // t1's region
    const kit::KitSize picture{roiWidth, roiHeight};
    switch (format) {
        case kFormatGray8:
            kit::Transpose8uC1(t1.buffer, t1.step, buffer, step, transposed);
            kit::MirrorInPlace8uC1(buffer, step, picture, kit::kitAxisHorizontal);
            break;
        case kFormatRgb8:
            kit::SwapChannels8uC3(t1.buffer, t1.step, t2.buffer, t2.step, transposed,
                                  kReverseColour3);
            kit::Transpose8uC3(t2.buffer, t2.step, buffer, step, transposed);
            kit::MirrorInPlace8uC3(buffer, step, picture, kit::kitAxisHorizontal);
            break;
        case kFormatRgba8:
            kit::SwapChannelsInPlace8uC4(t1.buffer, t1.step, transposed, kReverseColour4);
            kit::Transpose8uC4(t1.buffer, t1.step, buffer, step, transposed);
            kit::MirrorColorInPlace8uAC4(buffer, step, picture, kit::kitAxisHorizontal);
            break;
        default:
            break;
    }
}

void TIppiImage::StoreToBitmap(TBitmap& bitmap) const {
    if (width == 0 && height == 0) return;
    const int32_t w = width;
    const int32_t h = height;

    // b holds the transposed picture: memory row x of b is column x of the
    // image, channels reversed for formats 1 and 2.
    TIppiImage a(format);
    a.Allocate(w, h);
    TIppiImage b(format);
    b.Allocate(h, w);
    // c: the container's pixels as rows of three bytes, blue first.
    TIppiImage c(kFormatRgb8);
    c.Allocate(h, w);
    // Every format's pixels reach the container through c; the byte formats
    // are transposed into b first, format 1 through a.
    switch (format) {
        case kFormatGray8: RequireHeld({&b, &c}); break;
        case kFormatRgb8: RequireHeld({&a, &b, &c}); break;
        case kFormatRgba8: RequireHeld({&b, &c}); break;
        default: RequireHeld({&c}); break;
    }

    const kit::KitSize own{roiWidth, roiHeight};
    const kit::KitSize picture{w, h};
    const kit::KitSize turned{b.roiWidth, b.roiHeight};
    switch (format) {
        case kFormatGray8:
            kit::Transpose8uC1(buffer, step, b.buffer, b.step, own);
            break;
        case kFormatRgb8:
            kit::SwapChannels8uC3(buffer, step, a.buffer, a.step, picture, kReverseColour3);
            kit::Transpose8uC3(a.buffer, a.step, b.buffer, b.step, picture);
            break;
        case kFormatRgba8:
            kit::Transpose8uC4(buffer, step, b.buffer, b.step, own);
            kit::SwapChannelsInPlace8uC4(b.buffer, b.step, turned, kReverseColour4);
            break;
        default:
            break;
    }

    // The mirror within rows puts the picture's top row first in every row.
    switch (format) {
        case kFormatGray8: {
            const uint8_t* const planes[3] = {b.buffer, b.buffer, b.buffer};
            kit::CopyPlanesToPixels8uP3C3(planes, b.step, c.buffer, c.step, turned);
            break;
        }
        case kFormatRgb8:
            kit::Copy8uC3(b.buffer, b.step, c.buffer, c.step, turned);
            break;
        case kFormatRgba8:
            kit::CopyDropAlpha8uAC4C3(b.buffer, b.step, c.buffer, c.step, turned);
            break;
        default:
            break;  // c stays zero
    }
    kit::MirrorInPlace8uC3(c.buffer, c.step, {c.roiWidth, c.roiHeight}, kit::kitAxisVertical);

    const bool sized = bitmap.Allocate(w, h);
    bitmap.SetTrueColour();
    if (!sized) return;  // one side 0: the container keeps its size and pixels
    const kit::KitSize column{h, 1};
    const int columnStep = ColumnStep(h);
    for (int32_t i = 0; i < w; ++i) {
        kit::CopyIntoColor8uC3AC4(MemoryRow(c, i), c.step, ColumnBytes(bitmap, i), columnStep,
                                  column);
    }
}
