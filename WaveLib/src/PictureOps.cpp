// Resize, rotations and replicated-border crop of TIppiImage.  Each sizes its
// destination in the source's format and hands the pixels to the kit member
// of that format.  A refused call leaves the destination's zero fill, so the
// kit's statuses are not needed, except the resize's report that its working
// memory could not be had.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ImageCrop.h"
#include "ImageKit/ReplicateBorder.h"
#include "ImageKit/Resize.h"
#include "ImageKit/Rotate.h"
#include "IppiImage.h"

namespace {

// One side of a resized picture.  With the flag set: floor(length x (factor -
// 2e-16)), each step rounded to a double, so that an exactly whole product
// of a factor up to 2 comes out one less (720 x 1.0 gives 719).  With the
// flag clear: length x factor rounded to the nearest whole number, ties to
// even (the default rounding mode).  A side that cannot be a 32-bit size, or
// is not a number, is reported as too large to hold.
int64_t ResizedLength(int32_t length, double factor, bool floorResize) {
    const double side = floorResize ? std::floor(length * (factor - 2e-16))
                                    : std::nearbyint(length * factor);
    if (!(side >= INT32_MIN && side <= INT32_MAX)) return INT64_MAX;
    return static_cast<int64_t>(side);
}

void RotateInto(const TIppiImage& s, TIppiImage& d, double angle, double centreX,
                double centreY) {
    const kit::KitSize size{s.roiWidth, s.roiHeight};
    const kit::KitRect region{0, 0, s.width, s.height};
    // Linear interpolation with the turned picture's edges smoothed.
    const int interpolation = kit::kitInterLinear | kit::kitSmoothEdge;
    switch (s.format) {
        case kFormatGray8:
            kit::RotateCenter8uC1(s.buffer, size, s.step, region, d.buffer, d.step, region, angle,
                                  centreX, centreY, interpolation);
            break;
        case kFormatRgb8:
            kit::RotateCenter8uC3(s.buffer, size, s.step, region, d.buffer, d.step, region, angle,
                                  centreX, centreY, interpolation);
            break;
        case kFormatRgba8:
            kit::RotateCenter8uC4(s.buffer, size, s.step, region, d.buffer, d.step, region, angle,
                                  centreX, centreY, interpolation);
            break;
        default:
            break;  // float pictures are not turned: the destination stays zero
    }
}

// The resize member of the source's format; formats without one do nothing.
int ResizeInto(const TIppiImage& s, TIppiImage& d, double factor, int interpolation) {
    const kit::KitSize size{s.roiWidth, s.roiHeight};
    const kit::KitRect region{0, 0, s.width, s.height};
    const kit::KitSize target{d.roiWidth, d.roiHeight};
    const float* floats = reinterpret_cast<const float*>(s.buffer);
    float* floatsOut = reinterpret_cast<float*>(d.buffer);
    switch (s.format) {
        case kFormatGray8:
            return kit::Resize8uC1(s.buffer, size, s.step, region, d.buffer, d.step, target,
                                   factor, factor, interpolation);
        case kFormatRgb8:
            return kit::Resize8uC3(s.buffer, size, s.step, region, d.buffer, d.step, target,
                                   factor, factor, interpolation);
        case kFormatRgba8:
            return kit::Resize8uC4(s.buffer, size, s.step, region, d.buffer, d.step, target,
                                   factor, factor, interpolation);
        case kFormatGray32f:
            return kit::Resize32fC1(floats, size, s.step, region, floatsOut, d.step, target,
                                    factor, factor, interpolation);
        case kFormatRgb32f:
            return kit::Resize32fC3(floats, size, s.step, region, floatsOut, d.step, target,
                                    factor, factor, interpolation);
        case kFormatRgba32f:
            return kit::Resize32fC4(floats, size, s.step, region, floatsOut, d.step, target,
                                    factor, factor, interpolation);
        default:
            return kit::kitNoErr;
    }
}

}  // namespace

void TIppiImage::ResizeBy(TIppiImage& destination, double factor, int interpolation) const {
    const bool floorSize = destination.floorResize != 0;
    // The resized picture is made aside and handed to the destination once
    // the kit has filled it.  The kit's working memory may fail, and the
    // destination (which may be this image) then keeps its picture while the
    // failure is reported as the container reports its own: std::bad_alloc.
    // A resized picture that cannot be had itself leaves the destination
    // empty, as sizing the destination in place would.
    TIppiImage resized(format);
    if (SizeDestination(resized, format, ResizedLength(width, factor, floorSize),
                        ResizedLength(height, factor, floorSize)) &&
        ResizeInto(*this, resized, factor, interpolation) == kit::kitMemAllocErr) {
        throw std::bad_alloc();
    }
    TakePicture(destination, resized);
}

void TIppiImage::RotateAboutCentre(TIppiImage& destination, double angle) const {
    if (&destination == this) {
        RunOnCopy(*this, [&](const TIppiImage& copy) { copy.RotateAboutCentre(destination, angle); });
        return;
    }
    if (!SizeDestination(destination, format, width, height)) return;
    // Halves by integer division, in memory coordinates: for an even height
    // 2k the centre row is memory row k, which is picture row k - 1.
    RotateInto(*this, destination, angle, width / 2, height / 2);
}

void TIppiImage::RotateAbout(TIppiImage& destination, double angle, double centreX,
                             double centreY) const {
    if (&destination == this) {
        RunOnCopy(*this, [&](const TIppiImage& copy) {
            copy.RotateAbout(destination, angle, centreX, centreY);
        });
        return;
    }
    if (!SizeDestination(destination, format, width, height)) return;
    // The centre's picture row turned into a memory row.
    RotateInto(*this, destination, angle, centreX, (height - 1) - centreY);
}

void TIppiImage::CropReplicateBorder(TIppiImage& destination, int32_t x0, int32_t y0, int32_t x1,
                                     int32_t y1, bool keepSize) const {
    TIppiImage& d = destination;
    CropInto(*this, d, x0, y0, x1, y1, keepSize,
             [&d](const TIppiImage& s, const CropPlan& p, kit::KitSize region) {
                 switch (s.format) {
                     case kFormatGray8:
                         kit::CopyReplicateBorder8uC1(p.sourceStart, s.step, p.copied, d.buffer,
                                                      d.step, region, p.topBorder, p.leftBorder);
                         break;
                     case kFormatRgb8:
                         kit::CopyReplicateBorder8uC3(p.sourceStart, s.step, p.copied, d.buffer,
                                                      d.step, region, p.topBorder, p.leftBorder);
                         break;
                     case kFormatRgba8:
                         kit::CopyReplicateBorder8uC4(p.sourceStart, s.step, p.copied, d.buffer,
                                                      d.step, region, p.topBorder, p.leftBorder);
                         break;
                     default:
                         break;  // float pictures are not copied: the destination stays zero
                 }
             });
}
