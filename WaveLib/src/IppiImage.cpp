#include "IppiImage.h"

#include <climits>
#include <cstdlib>

#include "ImageKit/Copy.h"
#include "ImageCrop.h"

int BytesPerPixel(int32_t format) {
    switch (format) {
        case kFormatGray8: return 1;
        case kFormatRgb8: return 3;
        case kFormatRgba8: return 4;
        case kFormatGray32f: return 4;
        case kFormatRgb32f: return 12;
        case kFormatRgba32f: return 16;
        default: return 1;
    }
}

int64_t RowStep(int32_t format, int64_t width) {
    // (width + 31) / 4 groups of four pixels: the width rounded up to a
    // multiple of four, plus 28 spare pixels.  Width 720 in format 1 gives
    // 2244 bytes, not 2160; width 0 still leaves room for 28 pixels.
    return int64_t{BytesPerPixel(format)} * 4 * ((width + 31) / 4);
}

TIppiImage::TIppiImage(int32_t format) : format(format) {}

TIppiImage::~TIppiImage() {
    ReleaseBuffer();
}

void TIppiImage::ReleaseBuffer() {
    std::free(buffer);
    buffer = nullptr;
    data = nullptr;
}

bool TIppiImage::Allocate(int32_t newWidth, int32_t newHeight) {
    ReleaseBuffer();
    // Each factor is checked before the product is formed: a step of a
    // width near INT32_MAX (or INT32_MIN) times such a height overflows even
    // 64 bits.
    const int64_t newStep = RowStep(format, newWidth);
    if (newWidth < 0 || newHeight < 0 || newStep > INT32_MAX ||
        newStep * newHeight > INT32_MAX) {
        width = roiWidth = height = roiHeight = size = 0;
        step = static_cast<int32_t>(RowStep(format, 0));
        return false;
    }
    const int64_t newSize = newStep * newHeight;
    width = roiWidth = newWidth;
    height = roiHeight = newHeight;
    step = static_cast<int32_t>(newStep);
    size = static_cast<int32_t>(newSize);
    // calloc(0) may give null; a picture of no bytes still counts as held.
    buffer = static_cast<uint8_t*>(std::calloc(newSize > 0 ? static_cast<size_t>(newSize) : 1, 1));
    if (buffer == nullptr) {
        width = roiWidth = height = roiHeight = size = 0;
        step = static_cast<int32_t>(RowStep(format, 0));
        return false;
    }
    data = buffer;
    if (format == kFormatRgba8) {
        kit::SetChannel8uC4(255, buffer + 3, step, {roiWidth, roiHeight});
    }
    return true;
}

void TIppiImage::CopyFrom(const TIppiImage& source) {
    // An image is already a copy of itself; going on would free the pixels
    // before they are read.
    if (&source == this) return;
    ReleaseBuffer();
    format = source.format;
    Allocate(source.width, source.height);
    source.CropZeroBorder(*this, 0, 0, source.width - 1, source.height - 1, true);
}

// Where a crop of the inclusive picture rectangle (x0, y0)..(x1, y1) of
// `source` lands in a destination of the rectangle's size: the copied part of
// the source and the borders around it, in the kit's terms.
CropPlan PlanCrop(const TIppiImage& s, const TIppiImage& d, int32_t x0, int32_t y0, int32_t x1,
                  int32_t y1) {
    const int64_t left = x0 < 0 ? -int64_t{x0} : 0;
    const int64_t xs = x0 < 0 ? 0 : x0;
    const int64_t above = y0 < 0 ? -int64_t{y0} : 0;
    const int64_t ys = y0 < 0 ? 0 : y0;
    const int64_t b = s.format == kFormatRgb8 ? 3 : s.format == kFormatRgba8 ? 4 : 1;

    CropPlan plan{};
    // The copy starts at the rectangle's last picture row, which is the
    // lowest memory row; past the source's last picture row it starts at
    // memory row 0.
    int64_t startRow = int64_t{s.height} - 1 - y1;
    if (startRow < 0) startRow = 0;
    const int64_t copiedWidth = x1 < s.width ? d.roiWidth - left : s.width - xs;
    int64_t copiedHeight = d.roiHeight - above;
    int64_t top = 0;
    if (y1 >= s.height) {
        copiedHeight = s.height - ys;
        top = int64_t{y1} - s.height + 1;
    }
    // A start outside the source goes with an empty copy, which the kit
    // refuses; it is never formed as an address.
    const int64_t offset = startRow * s.step + xs * b;
    const bool inside = s.buffer != nullptr && startRow < s.height && xs < s.width;
    plan.sourceStart = inside ? s.buffer + offset : s.buffer;
    auto clampInt = [](int64_t v) {
        return static_cast<int>(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v);
    };
    plan.copied = {clampInt(copiedWidth), clampInt(copiedHeight)};
    plan.topBorder = clampInt(top);
    plan.leftBorder = clampInt(left);
    return plan;
}

// With keepSize the destination must already be the rectangle in the
// source's format; anything else would let the copy run past the source.
static bool FitsKeptDestination(const TIppiImage& s, const TIppiImage& d, int32_t x0, int32_t y0,
                         int32_t x1, int32_t y1) {
    return d.buffer != nullptr && d.format == s.format &&
           int64_t{d.width} == int64_t{x1} - x0 + 1 && int64_t{d.height} == int64_t{y1} - y0 + 1 &&
           d.roiWidth == d.width && d.roiHeight == d.height;
}

bool SizeDestination(TIppiImage& d, int32_t format, int64_t width, int64_t height) {
    d.ReleaseBuffer();
    d.format = format;
    if (width > INT32_MAX || height > INT32_MAX || width < INT32_MIN || height < INT32_MIN) {
        d.Allocate(-1, -1);  // leaves it empty
        return false;
    }
    return d.Allocate(static_cast<int32_t>(width), static_cast<int32_t>(height));
}

void TakePicture(TIppiImage& to, TIppiImage& from) {
    if (&to == &from) return;
    to.ReleaseBuffer();
    to.buffer = from.buffer;
    to.data = from.data;
    CopyLayout(to, from);
    to.format = from.format;
    from.buffer = nullptr;
    from.data = nullptr;
}

bool PrepareCropDestination(const TIppiImage& s, TIppiImage& d, int32_t x0, int32_t y0,
                            int32_t x1, int32_t y1, bool keepSize) {
    if (keepSize) return FitsKeptDestination(s, d, x0, y0, x1, y1);
    return SizeDestination(d, s.format, int64_t{x1} - x0 + 1, int64_t{y1} - y0 + 1);
}

void TIppiImage::CropZeroBorder(TIppiImage& destination, int32_t x0, int32_t y0, int32_t x1,
                                int32_t y1, bool keepSize) const {
    TIppiImage& d = destination;
    CropInto(*this, d, x0, y0, x1, y1, keepSize,
             [&d](const TIppiImage& s, const CropPlan& p, kit::KitSize region) {
                 switch (s.format) {
                     case kFormatGray8:
                         kit::CopyConstBorder8uC1(p.sourceStart, s.step, p.copied, d.buffer,
                                                  d.step, region, p.topBorder, p.leftBorder, 0);
                         break;
                     case kFormatRgb8: {
                         const uint8_t zero[3] = {0, 0, 0};
                         kit::CopyConstBorder8uC3(p.sourceStart, s.step, p.copied, d.buffer,
                                                  d.step, region, p.topBorder, p.leftBorder, zero);
                         break;
                     }
                     case kFormatRgba8: {
                         const uint8_t zero[4] = {0, 0, 0, 0};
                         kit::CopyConstBorder8uC4(p.sourceStart, s.step, p.copied, d.buffer,
                                                  d.step, region, p.topBorder, p.leftBorder, zero);
                         break;
                     }
                     default:
                         break;  // float pictures are not copied: the destination stays zero
                 }
             });
}

// The five static pictures, constructed in this order when the library loads
// and destroyed in the reverse order when it unloads.
TIppiImage gOutputImage(kFormatRgb8);
TIppiImage gDispX(kFormatGray32f);
TIppiImage gDispY(kFormatGray32f);
TIppiImage gDispXField(kFormatGray32f);
TIppiImage gDispYField(kFormatGray32f);
