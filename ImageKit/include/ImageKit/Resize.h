// Resampling of one image region into another by two factors.
#pragma once

#include "ImageKit/KitTypes.h"

namespace kit {

// Resamples the region `srcRoi` of a one-channel float image (`srcSize`,
// `srcStep`) by xFactor and yFactor into the destination, starting at its
// first pixel.  The destination receives min(dstSize.width,
// trunc(srcRoi.width * xFactor + 1e-7)) columns and likewise rows; every
// other destination pixel stays untouched.  Taps beyond the region but inside
// the image read real pixels; beyond the image the edge repeats.
int Resize32fC1(const float* src, KitSize srcSize, int srcStep, KitRect srcRoi, float* dst,
                int dstStep, KitSize dstSize, double xFactor, double yFactor, int interpolation);

}  // namespace kit
