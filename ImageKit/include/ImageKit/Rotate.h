// Rotation of an image region about a centre.
#pragma once

#include <cstdint>

#include "ImageKit/KitTypes.h"

namespace kit {

// Turns the region `srcRoi` of the source by `angle` degrees (taken modulo
// 360) about (xCenter, yCenter) and writes the turned picture into the
// destination region `dstRoi`.  Both regions are in one plane of image
// coordinates (x = column, y = memory row): the source pixel at (x, y) lands
// at (x cos a + y sin a + sx, -x sin a + y cos a + sy), with sx = xCenter
// (1 - cos a) - yCenter sin a and sy = xCenter sin a + yCenter (1 - cos a),
// so that the centre stays in place.
//
// `interpolation` is kitInterLinear, alone or with kitSmoothEdge.  Each
// destination pixel is mapped back into the source and sampled bilinearly
// there.  Without kitSmoothEdge a pixel is written when it maps inside the
// region's pixel squares; destination pixels that the turned picture does not
// cover stay untouched.  With kitSmoothEdge the edge is antialiased over one
// pixel: a pixel whose back-mapped position lies d pixels inside the region's
// outline along x (negative outside) takes coverage clamp(d + 1/2, 0, 1) along
// x, likewise along y; the product of the two blends the sample into what the
// destination pixel held.  Pixels a whole pixel or more inside are written as
// without the bit.
//
// Refuses, writing nothing: a null pointer (kitNullPtrErr); a size or region
// of 0 or less, or a destination region left of or above the image
// (kitSizeErr); a step too small (kitStepErr); a source region starting
// outside the image (kitRoiOutsideImage); another interpolation
// (kitInterpolationErr); an angle or centre that is not a finite number
// (kitNonFiniteErr).
int RotateCenter8uC1(const uint8_t* src, KitSize srcSize, int srcStep, KitRect srcRoi,
                     uint8_t* dst, int dstStep, KitRect dstRoi, double angle, double xCenter,
                     double yCenter, int interpolation);
int RotateCenter8uC3(const uint8_t* src, KitSize srcSize, int srcStep, KitRect srcRoi,
                     uint8_t* dst, int dstStep, KitRect dstRoi, double angle, double xCenter,
                     double yCenter, int interpolation);
int RotateCenter8uC4(const uint8_t* src, KitSize srcSize, int srcStep, KitRect srcRoi,
                     uint8_t* dst, int dstStep, KitRect dstRoi, double angle, double xCenter,
                     double yCenter, int interpolation);

}  // namespace kit
