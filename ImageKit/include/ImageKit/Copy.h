// Copies of a region into a larger one with a border, and channel fills.
#pragma once

#include <cstdint>

#include "ImageKit/KitTypes.h"

namespace kit {

// Copies the source region into the destination region, surrounded by a
// constant border: destination rows 0 .. topBorder - 1 and rows from
// topBorder + srcSize.height on hold `value`; each row between holds
// leftBorder value pixels, the source row, then value pixels up to
// dstSize.width.  Refuses (kitSizeErr) a source size of 0 or less and a
// destination too small for the copy plus the borders.
int CopyConstBorder8uC1(const uint8_t* src, int srcStep, KitSize srcSize, uint8_t* dst,
                        int dstStep, KitSize dstSize, int topBorder, int leftBorder,
                        uint8_t value);
int CopyConstBorder8uC3(const uint8_t* src, int srcStep, KitSize srcSize, uint8_t* dst,
                        int dstStep, KitSize dstSize, int topBorder, int leftBorder,
                        const uint8_t value[3]);
int CopyConstBorder8uC4(const uint8_t* src, int srcStep, KitSize srcSize, uint8_t* dst,
                        int dstStep, KitSize dstSize, int topBorder, int leftBorder,
                        const uint8_t value[4]);

// Sets the byte at `dst` and every fourth byte after it, size.width times per
// row, in size.height rows `step` bytes apart.
int SetChannel8uC4(uint8_t value, uint8_t* dst, int step, KitSize size);

}  // namespace kit
