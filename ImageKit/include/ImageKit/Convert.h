// Pixel-layout conversions: grey conversion, channel copies and reorders,
// transposition and in-place mirrors of 8-bit pictures.
//
// Every member works on a region of `roi.width` x `roi.height` pixels whose
// first pixel is at the given address, with rows `step` bytes apart.  It
// returns 0, or refuses and writes nothing: kitNullPtrErr for a null address,
// kitSizeErr for a region of 0 or less in either direction, kitStepErr for a
// step smaller than one row of the region; the members that take a channel
// order or a mirror axis also refuse one they cannot apply.
//
// Suffixes name the pixel layout: C1, C3 and C4 one, three and four bytes a
// pixel; AC4 four bytes of which byte 3 (alpha) is left alone or ignored; P3
// three planes of one byte a pixel.
#pragma once

#include <cstdint>

#include "ImageKit/KitTypes.h"

namespace kit {

// Mirror axes.
enum KitAxis : int {
    kitAxisHorizontal = 0,  // reverse the order of the rows
    kitAxisVertical = 1,    // reverse the order of the pixels within each row
    kitAxisBoth = 2,        // both: a half turn
};

// Each four-byte pixel becomes one grey byte, the BT.601 luma weights scaled
// by 4096: (1225 byte0 + 2404 byte1 + 467 byte2 + 256) >> 12, byte 0 taken as
// red and byte 2 as blue; byte 3 is ignored.
int RgbToGray8uAC4C1(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, KitSize roi);

// Bytes 0 to 2 of each four-byte pixel go to a three-byte pixel.
int CopyDropAlpha8uAC4C3(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep,
                         KitSize roi);

// Bytes 0 to 2 of each four-byte pixel go to bytes 0 to 2 of the destination
// pixel, whose byte 3 keeps its value.
int CopyColorKeepAlpha8uAC4(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep,
                            KitSize roi);

// Each three-byte pixel goes to bytes 0 to 2 of a four-byte destination pixel,
// whose byte 3 keeps its value.
int CopyIntoColor8uC3AC4(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep,
                         KitSize roi);

// Three-byte pixels copied unchanged.
int Copy8uC3(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, KitSize roi);

// Destination pixel bytes 0, 1, 2 are the bytes at the same place in planes
// 0, 1, 2, all of which have rows `planeStep` bytes apart.  The planes may be
// one and the same.
int CopyPlanesToPixels8uP3C3(const uint8_t* const planes[3], int planeStep, uint8_t* dst,
                             int dstStep, KitSize roi);

// Destination row r, column c = source row c, column r.  `roi` is the source
// region (w x h); the destination region is h pixels wide and w rows high.
// Source and destination must not overlap.
int Transpose8uC1(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, KitSize roi);
int Transpose8uC3(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, KitSize roi);
int Transpose8uC4(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, KitSize roi);

// Destination channel k = source channel order[k], each order entry 0..2.
// Source and destination may be the same region.
int SwapChannels8uC3(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, KitSize roi,
                     const int order[3]);

// Channel k of each pixel becomes its former channel order[k], each 0..3.
int SwapChannelsInPlace8uC4(uint8_t* image, int step, KitSize roi, const int order[4]);

// Mirrors the region in place about `axis` (KitAxis).  A direction with one
// row or one column has nothing to reverse.
int MirrorInPlace8uC1(uint8_t* image, int step, KitSize roi, int axis);
int MirrorInPlace8uC3(uint8_t* image, int step, KitSize roi, int axis);
// The same for four-byte pixels, but only bytes 0 to 2 move: byte 3 of every
// place stays where it is.
int MirrorColorInPlace8uAC4(uint8_t* image, int step, KitSize roi, int axis);

}  // namespace kit
