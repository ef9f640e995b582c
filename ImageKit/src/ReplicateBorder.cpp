/*
 * Copies an 8-bit image into a larger destination at an offset and fills the border by repeating
 * the nearest edge pixels, for one-, three- and four-byte pixels. Each public member passes its
 * pixel width to CopyReplicateBorder, which runs CheckBorderedCopy first and then, for each
 * destination row, picks a source row, repeats its first pixel across the left border, copies the
 * row and repeats its last pixel up to the right edge.
 */
#include "ImageKit/ReplicateBorder.h"

#include "BorderedCopy.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace kit {

namespace {

int CopyReplicateBorder(const uint8_t* src, int srcStep, KitSize srcSize, uint8_t* dst,
                        int dstStep, KitSize dstSize, int topBorder, int leftBorder,
                        int pixelBytes) {
    const int status = CheckBorderedCopy(src, srcStep, srcSize, dst, dstStep, dstSize, topBorder,
                                         leftBorder, pixelBytes);
    if (status != kitNoErr) return status;
    const size_t copiedBytes = static_cast<size_t>(srcSize.width) * pixelBytes;
    for (int r = 0; r < dstSize.height; ++r) {
        // Rows above and below the copy take the nearest copied row.
        const int sourceRow = std::clamp(r - topBorder, 0, srcSize.height - 1);
        // With topBorder 2 and a 3-row source in a 7-row destination, rows 0 and 1 read source row
        // 0, rows 2 to 4 read rows 0 to 2, and rows 5 and 6 read row 2; the clamp's upper bound is
        // at least 0 because the source height was checked positive.
        const uint8_t* in = src + static_cast<ptrdiff_t>(sourceRow) * srcStep;
        uint8_t* out = dst + static_cast<ptrdiff_t>(r) * dstStep;
        // The start of the row's last pixel; for a 2-pixel row of 3-byte pixels it is in + 3.
        const uint8_t* lastPixel = in + copiedBytes - pixelBytes;
        for (int c = 0; c < leftBorder; ++c) std::memcpy(out + c * pixelBytes, in, pixelBytes);
        std::memcpy(out + static_cast<ptrdiff_t>(leftBorder) * pixelBytes, in, copiedBytes);
        for (int c = leftBorder + srcSize.width; c < dstSize.width; ++c) {
            std::memcpy(out + static_cast<ptrdiff_t>(c) * pixelBytes, lastPixel, pixelBytes);
        }
    }
    return kitNoErr;
}

}  // namespace

int CopyReplicateBorder8uC1(const uint8_t* src, int srcStep, KitSize srcSize, uint8_t* dst,
                            int dstStep, KitSize dstSize, int topBorder, int leftBorder) {
    return CopyReplicateBorder(src, srcStep, srcSize, dst, dstStep, dstSize, topBorder, leftBorder,
                               1);
}

int CopyReplicateBorder8uC3(const uint8_t* src, int srcStep, KitSize srcSize, uint8_t* dst,
                            int dstStep, KitSize dstSize, int topBorder, int leftBorder) {
    return CopyReplicateBorder(src, srcStep, srcSize, dst, dstStep, dstSize, topBorder, leftBorder,
                               3);
}

int CopyReplicateBorder8uC4(const uint8_t* src, int srcStep, KitSize srcSize, uint8_t* dst,
                            int dstStep, KitSize dstSize, int topBorder, int leftBorder) {
    return CopyReplicateBorder(src, srcStep, srcSize, dst, dstStep, dstSize, topBorder, leftBorder,
                               4);
}

}  // namespace kit
