// Common types of the image-primitives kit: sizes, regions, statuses and
// interpolation codes.  Steps are in bytes, sizes and regions in pixels.
#pragma once

#include <cstdint>

namespace kit {

struct KitSize {
    int width;
    int height;
};

struct KitRect {
    int x;
    int y;
    int width;
    int height;
};

// Every kit operation returns one of these; 0 is success.  A failing
// operation writes nothing.
enum KitStatus : int {
    kitNoErr = 0,
    kitRoiOutsideImage = 29,        // the source region's origin lies outside the image
    kitNullPtrErr = -8,             // a pointer argument is null
    kitSizeErr = -6,                // a size is not positive, or a copy does not fit
    kitStepErr = -14,               // a row step is too small for its region
    kitResizeFactorErr = -23,       // a resize factor is not above 0
    kitInterpolationErr = -22,      // unknown interpolation code
    kitMemAllocErr = -9,            // working memory could not be had
    kitResizeNoOperationErr = -201, // the resized region would be empty
    kitMirrorAxisErr = -21,         // a mirror axis other than 0, 1 or 2
    kitChannelOrderErr = -60,       // a channel order names a channel the pixel lacks
    kitNonFiniteErr = -30,          // an angle or a centre that is not a finite number
};

// Interpolation codes of the resize and rotation members.
enum KitInterpolation : int {
    kitInterNearest = 1,
    kitInterLinear = 2,
    kitInterCubic = 4,
    kitInterSuper = 8,             // supersampling; only when no factor exceeds 1
    kitInterLanczos = 16,
    kitSmoothEdge = int(0x80000000u),  // rotation: smooth the turned picture's edges
};

}  // namespace kit
