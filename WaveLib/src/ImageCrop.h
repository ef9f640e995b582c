// Shared steps of the image's crops and picture operations.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ImageKit/KitTypes.h"
#include "IppiImage.h"

// Gives `d` the format and a new zero-filled picture of width x height (the
// common start of every operation that sizes its destination).  Returns false,
// leaving `d` empty, when the size cannot be held.
bool SizeDestination(TIppiImage& d, int32_t format, int64_t width, int64_t height);

// Copies the sizes, region and row step of `from` to `to` (not its pixels,
// format or rounding flag).
inline void CopyLayout(TIppiImage& to, const TIppiImage& from) {
    to.width = from.width;
    to.height = from.height;
    to.roiWidth = from.roiWidth;
    to.roiHeight = from.roiHeight;
    to.step = from.step;
    to.size = from.size;
}

// Gives `to` the picture of `from` (its buffer, format and sizes; `to` keeps
// its own rounding flag) after returning the pixels `to` held; `from` is left
// holding none.
void TakePicture(TIppiImage& to, TIppiImage& from);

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

// An operation asked to write into the image it reads works from a copy of
// it: sizing the destination would otherwise free the pixels still to be
// read.  Returns false, doing nothing, when the copy cannot be had.
template <typename Operation>
bool RunOnCopy(const TIppiImage& source, Operation operation) {
    TIppiImage copy(source.format);
    if (source.buffer != nullptr) {
        copy.buffer = static_cast<uint8_t*>(std::malloc(source.size > 0 ? source.size : 1));
        if (copy.buffer == nullptr) return false;
        std::memcpy(copy.buffer, source.buffer, static_cast<size_t>(source.size));
        copy.data = copy.buffer;
    }
    CopyLayout(copy, source);
    copy.floorResize = source.floorResize;
    operation(copy);
    return true;
}

// The course every crop takes: an image cropped into itself works from a
// copy of itself; otherwise the destination is sized (or checked) and the
// crop planned, and copyRegion(source, plan, region) fills the destination's
// region in the source's format, each crop with its own border.
template <typename CopyRegion>
void CropInto(const TIppiImage& source, TIppiImage& destination, int32_t x0, int32_t y0,
              int32_t x1, int32_t y1, bool keepSize, CopyRegion copyRegion) {
    if (&destination == &source) {
        RunOnCopy(source, [&](const TIppiImage& copy) {
            CropInto(copy, destination, x0, y0, x1, y1, keepSize, copyRegion);
        });
        return;
    }
    if (!PrepareCropDestination(source, destination, x0, y0, x1, y1, keepSize)) return;
    copyRegion(source, PlanCrop(source, destination, x0, y0, x1, y1),
               kit::KitSize{destination.roiWidth, destination.roiHeight});
}
