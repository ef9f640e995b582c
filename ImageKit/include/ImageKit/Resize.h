// Resampling of one image region into another by two factors.
#pragma once

#include <cstdint>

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

// The same resampling for pixels of one, three and four channels, each
// channel resampled alike.  8-bit results are rounded to the nearest value
// (halves away from zero) and saturated to 0..255.
int Resize32fC3(const float* src, KitSize srcSize, int srcStep, KitRect srcRoi, float* dst,
                int dstStep, KitSize dstSize, double xFactor, double yFactor, int interpolation);
int Resize32fC4(const float* src, KitSize srcSize, int srcStep, KitRect srcRoi, float* dst,
                int dstStep, KitSize dstSize, double xFactor, double yFactor, int interpolation);
int Resize8uC1(const uint8_t* src, KitSize srcSize, int srcStep, KitRect srcRoi, uint8_t* dst,
               int dstStep, KitSize dstSize, double xFactor, double yFactor, int interpolation);
int Resize8uC3(const uint8_t* src, KitSize srcSize, int srcStep, KitRect srcRoi, uint8_t* dst,
               int dstStep, KitSize dstSize, double xFactor, double yFactor, int interpolation);
int Resize8uC4(const uint8_t* src, KitSize srcSize, int srcStep, KitRect srcRoi, uint8_t* dst,
               int dstStep, KitSize dstSize, double xFactor, double yFactor, int interpolation);

}  // namespace kit
