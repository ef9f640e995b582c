// Internal to the image kit: the checks every bordered copy (constant or
// replicated border) makes before it writes anything.
#pragma once

#include <cstdint>

#include "ImageKit/KitTypes.h"

namespace kit {

inline int CheckBorderedCopy(const void* src, int srcStep, KitSize srcSize, const void* dst,
                             int dstStep, KitSize dstSize, int topBorder, int leftBorder,
                             int pixelBytes) {
    if (src == nullptr || dst == nullptr) return kitNullPtrErr;
    if (srcSize.width <= 0 || srcSize.height <= 0 || dstSize.width <= 0 || dstSize.height <= 0 ||
        topBorder < 0 || leftBorder < 0 ||
        int64_t{dstSize.width} < int64_t{srcSize.width} + leftBorder ||
        int64_t{dstSize.height} < int64_t{srcSize.height} + topBorder) {
        return kitSizeErr;
    }
    if (int64_t{srcStep} < int64_t{srcSize.width} * pixelBytes ||
        int64_t{dstStep} < int64_t{dstSize.width} * pixelBytes) {
        return kitStepErr;
    }
    return kitNoErr;
}

}  // namespace kit
