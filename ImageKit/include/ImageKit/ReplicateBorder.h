// Copies of a region into a larger one, the border repeating the region's
// edge pixels.
#pragma once

#include <cstdint>

#include "ImageKit/KitTypes.h"

namespace kit {

// Copies the source region into the destination region starting at memory
// row topBorder and column leftBorder.  On each copied row the pixels left of
// the copy repeat its first pixel and those right of it its last; the rows
// before the copied rows repeat the first copied row, those after it the
// last.  So every border pixel shows the nearest edge pixel of the copy,
// corners included.  Refuses as the constant-border copies do: a source size
// of 0 or less, a negative border, or a destination too small for the copy
// plus the borders (kitSizeErr); a step too small (kitStepErr).
int CopyReplicateBorder8uC1(const uint8_t* src, int srcStep, KitSize srcSize, uint8_t* dst,
                            int dstStep, KitSize dstSize, int topBorder, int leftBorder);
int CopyReplicateBorder8uC3(const uint8_t* src, int srcStep, KitSize srcSize, uint8_t* dst,
                            int dstStep, KitSize dstSize, int topBorder, int leftBorder);
int CopyReplicateBorder8uC4(const uint8_t* src, int srcStep, KitSize srcSize, uint8_t* dst,
                            int dstStep, KitSize dstSize, int topBorder, int leftBorder);

}  // namespace kit
