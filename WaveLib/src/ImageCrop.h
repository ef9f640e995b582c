// Shared steps of the image's crops and picture operations.
#pragma once

#include <cstdint>

#include "ImageKit/KitTypes.h"
#include "IppiImage.h"

// Gives `d` the format and a new zero-filled picture of width x height (the
// common start of every operation that sizes its destination).  Returns false,
// leaving `d` empty, when the size cannot be held.
bool SizeDestination(TIppiImage& d, int32_t format, int64_t width, int64_t height);

// Where a crop of the inclusive picture rectangle (x0, y0)..(x1, y1) of a
// source lands in a destination of the rectangle's size: the copied part of
// the source and the borders around it, in the kit's terms.
struct CropPlan {
    const uint8_t* sourceStart;
    kit::KitSize copied;
    int topBorder;   // memory rows before the copied rows
    int leftBorder;  // pixels before the copied part of each row
};

CropPlan PlanCrop(const TIppiImage& source, const TIppiImage& destination, int32_t x0,
                  int32_t y0, int32_t x1, int32_t y1);

// Sizes the destination of a crop (keepSize false), or checks that it already
// is the rectangle in the source's format (keepSize true).  False: copy nothing.
bool PrepareCropDestination(const TIppiImage& source, TIppiImage& destination, int32_t x0,
                            int32_t y0, int32_t x1, int32_t y1, bool keepSize);
