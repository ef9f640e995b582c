/*
 * Copies an 8-bit image into a larger destination at an offset and fills every destination pixel
 * outside the copy with one constant pixel value, for one-, three- and four-byte pixels; it also
 * sets one byte in each four-byte pixel. The public copy members pass their pixel width and value
 * to CopyConstBorder, which runs the shared CheckBorderedCopy before writing anything and then
 * builds each destination row from a left fill, a source row and a right fill.
 */
#include "ImageKit/Copy.h"

#include "BorderedCopy.h"

#include <cstddef>
#include <cstring>

namespace kit {

namespace {

void FillPixels(uint8_t* row, int count, const uint8_t* value, int pixelBytes) {
    // A count of zero writes nothing, which covers a zero left or right border.
    for (int i = 0; i < count; ++i) std::memcpy(row + i * pixelBytes, value, pixelBytes);
}

int CopyConstBorder(const uint8_t* src, int srcStep, KitSize srcSize, uint8_t* dst, int dstStep,
                    KitSize dstSize, int topBorder, int leftBorder, const uint8_t* value,
                    int pixelBytes) {
    const int status = CheckBorderedCopy(src, srcStep, srcSize, dst, dstStep, dstSize, topBorder,
                                         leftBorder, pixelBytes);
    if (status != kitNoErr) return status;
    // Never negative, since CheckBorderedCopy refused a destination narrower than the source plus
    // the left border. For a 2x2 source in a 5x4 destination at top 1, left 1 it is 2: rows 0 and
    // 3 are filled whole, and rows 1 and 2 take source rows 0 and 1 at column 1.
    const int rightBorder = dstSize.width - leftBorder - srcSize.width;
    for (int r = 0; r < dstSize.height; ++r) {
        uint8_t* row = dst + static_cast<std::ptrdiff_t>(r) * dstStep;
        const int sourceRow = r - topBorder;
        if (sourceRow < 0 || sourceRow >= srcSize.height) {
            FillPixels(row, dstSize.width, value, pixelBytes);
            continue;
        }
        FillPixels(row, leftBorder, value, pixelBytes);
        std::memcpy(row + static_cast<std::ptrdiff_t>(leftBorder) * pixelBytes,
                    src + static_cast<std::ptrdiff_t>(sourceRow) * srcStep,
                    static_cast<size_t>(srcSize.width) * pixelBytes);
        FillPixels(row + static_cast<std::ptrdiff_t>(leftBorder + srcSize.width) * pixelBytes,
                   rightBorder, value, pixelBytes);
    }
    return kitNoErr;
}

}  // namespace

int CopyConstBorder8uC1(const uint8_t* src, int srcStep, KitSize srcSize, uint8_t* dst,
                        int dstStep, KitSize dstSize, int topBorder, int leftBorder,
                        uint8_t value) {
    // The one-byte value is passed by address so that it takes the same path as the multi-byte
    // values.
    return CopyConstBorder(src, srcStep, srcSize, dst, dstStep, dstSize, topBorder, leftBorder,
                           &value, 1);
}

int CopyConstBorder8uC3(const uint8_t* src, int srcStep, KitSize srcSize, uint8_t* dst,
                        int dstStep, KitSize dstSize, int topBorder, int leftBorder,
                        const uint8_t value[3]) {
    if (value == nullptr) return kitNullPtrErr;
    return CopyConstBorder(src, srcStep, srcSize, dst, dstStep, dstSize, topBorder, leftBorder,
                           value, 3);
}

int CopyConstBorder8uC4(const uint8_t* src, int srcStep, KitSize srcSize, uint8_t* dst,
                        int dstStep, KitSize dstSize, int topBorder, int leftBorder,
                        const uint8_t value[4]) {
    if (value == nullptr) return kitNullPtrErr;
    return CopyConstBorder(src, srcStep, srcSize, dst, dstStep, dstSize, topBorder, leftBorder,
                           value, 4);
}

int SetChannel8uC4(uint8_t value, uint8_t* dst, int step, KitSize size) {
    if (dst == nullptr) return kitNullPtrErr;
    if (size.width <= 0 || size.height <= 0) return kitSizeErr;
    if (int64_t{step} < int64_t{size.width} * 4) return kitStepErr;
    for (int r = 0; r < size.height; ++r) {
        uint8_t* row = dst + static_cast<std::ptrdiff_t>(r) * step;
        // Only byte 0 of each pixel is written; the other three keep their values.
        for (int c = 0; c < size.width; ++c) row[4 * c] = value;
    }
    return kitNoErr;
}

}  // namespace kit
