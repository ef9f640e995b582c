// Rotation of an image region about a centre, by inverse mapping: each
// destination pixel asks where it comes from in the source.
#include "ImageKit/Rotate.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace kit {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The angle in [0, 360).  fmod is exact, and an angle 360 k degrees away
// leaves the same remainder or one exactly 360 less, whose sum with 360 is
// that same representable remainder: -90 and 270 both give 270.  A tiny
// negative angle rounds up to 360 and is a whole turn.
double ReduceDegrees(double angle) {
    double reduced = std::fmod(angle, 360.0);
    if (reduced < 0.0) reduced += 360.0;
    if (reduced >= 360.0) reduced = 0.0;
    return reduced;
}

// Quarter turns get exact sines and cosines, so that they move pixels
// without any interpolation.
void SineCosine(double degrees, double& sine, double& cosine) {
    if (degrees == 0.0) {
        sine = 0.0, cosine = 1.0;
    } else if (degrees == 90.0) {
        sine = 1.0, cosine = 0.0;
    } else if (degrees == 180.0) {
        sine = 0.0, cosine = -1.0;
    } else if (degrees == 270.0) {
        sine = -1.0, cosine = 0.0;
    } else {
        const double radians = degrees * (kPi / 180.0);
        sine = std::sin(radians);
        cosine = std::cos(radians);
    }
}

int CheckRotate(const uint8_t* src, KitSize srcSize, int srcStep, KitRect srcRoi,
                const uint8_t* dst, int dstStep, KitRect dstRoi, double angle, double xCenter,
                double yCenter, int interpolation, int channels) {
    if (src == nullptr || dst == nullptr) return kitNullPtrErr;
    if (srcSize.width <= 0 || srcSize.height <= 0 || srcRoi.width <= 0 || srcRoi.height <= 0 ||
        dstRoi.width <= 0 || dstRoi.height <= 0 || dstRoi.x < 0 || dstRoi.y < 0) {
        return kitSizeErr;
    }
    if (int64_t{srcStep} < int64_t{srcSize.width} * channels ||
        int64_t{dstStep} < (int64_t{dstRoi.x} + dstRoi.width) * channels) {
        return kitStepErr;
    }
    if (srcRoi.x < 0 || srcRoi.x >= srcSize.width || srcRoi.y < 0 || srcRoi.y >= srcSize.height) {
        return kitRoiOutsideImage;
    }
    if ((interpolation & ~kitSmoothEdge) != kitInterLinear) return kitInterpolationErr;
    if (!std::isfinite(angle) || !std::isfinite(xCenter) || !std::isfinite(yCenter)) {
        return kitNonFiniteErr;
    }
    return kitNoErr;
}

// One axis of the source region's outline: pixel c is the unit square
// centred on c, so the region [first, last] spans first - 1/2 .. last + 1/2.
struct Span {
    int first;
    int last;

    // How much of a pixel centred at p the region covers along this axis:
    // its distance inside the outline plus 1/2.  Not above 0 when outside or
    // not a number.
    double Coverage(double p) const {
        return std::min(p - (first - 0.5), (last + 0.5) - p) + 0.5;
    }
    // p clamped into the pixel centres, split into a pixel and a fraction.
    void Locate(double p, int& pixel, int& next, double& fraction) const {
        const double inside = std::clamp(p, static_cast<double>(first), static_cast<double>(last));
        pixel = static_cast<int>(std::floor(inside));
        next = std::min(pixel + 1, last);
        fraction = inside - pixel;
    }
};

template <int Channels>
int RotateRegion(const uint8_t* src, KitSize srcSize, int srcStep, KitRect srcRoi, uint8_t* dst,
                 int dstStep, KitRect dstRoi, double angle, double xCenter, double yCenter,
                 int interpolation) {
    const int status = CheckRotate(src, srcSize, srcStep, srcRoi, dst, dstStep, dstRoi, angle,
                                   xCenter, yCenter, interpolation, Channels);
    if (status != kitNoErr) return status;
    const bool smooth = (interpolation & kitSmoothEdge) != 0;
    const Span columns{srcRoi.x, srcRoi.x + std::min(srcRoi.width, srcSize.width - srcRoi.x) - 1};
    const Span rows{srcRoi.y, srcRoi.y + std::min(srcRoi.height, srcSize.height - srcRoi.y) - 1};
    double sine;
    double cosine;
    SineCosine(ReduceDegrees(angle), sine, cosine);
    auto sourceRow = [&](int y) { return src + static_cast<ptrdiff_t>(y) * srcStep; };

    for (int j = 0; j < dstRoi.height; ++j) {
        const int v = dstRoi.y + j;
        uint8_t* out = dst + static_cast<ptrdiff_t>(v) * dstStep;
        const double dv = v - yCenter;
        for (int i = 0; i < dstRoi.width; ++i) {
            const int u = dstRoi.x + i;
            // The inverse of the turn: rotate the offset from the centre back
            // by the angle.
            const double du = u - xCenter;
            const double x = xCenter + du * cosine - dv * sine;
            const double y = yCenter + du * sine + dv * cosine;

            double coverX = columns.Coverage(x);
            double coverY = rows.Coverage(y);
            if (smooth) {
                if (!(coverX > 0.0 && coverY > 0.0)) continue;
                coverX = std::min(coverX, 1.0);
                coverY = std::min(coverY, 1.0);
            } else {
                if (!(coverX >= 0.5 && coverY >= 0.5)) continue;
                coverX = coverY = 1.0;
            }
            const double alpha = coverX * coverY;

            int x0, x1, y0, y1;
            double fx, fy;
            columns.Locate(x, x0, x1, fx);
            rows.Locate(y, y0, y1, fy);
            const uint8_t* top = sourceRow(y0);
            const uint8_t* bottom = sourceRow(y1);
            uint8_t* pixel = out + static_cast<ptrdiff_t>(u) * Channels;
            for (int c = 0; c < Channels; ++c) {
                const double p00 = top[x0 * Channels + c];
                const double p10 = top[x1 * Channels + c];
                const double p01 = bottom[x0 * Channels + c];
                const double p11 = bottom[x1 * Channels + c];
                const double upper = p00 + (p10 - p00) * fx;
                const double lower = p01 + (p11 - p01) * fx;
                double value = upper + (lower - upper) * fy;
                if (alpha < 1.0) value = pixel[c] + (value - pixel[c]) * alpha;
                pixel[c] = static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 255.0)));
            }
        }
    }
    return kitNoErr;
}

}  // namespace

int RotateCenter8uC1(const uint8_t* src, KitSize srcSize, int srcStep, KitRect srcRoi,
                     uint8_t* dst, int dstStep, KitRect dstRoi, double angle, double xCenter,
                     double yCenter, int interpolation) {
    return RotateRegion<1>(src, srcSize, srcStep, srcRoi, dst, dstStep, dstRoi, angle, xCenter,
                           yCenter, interpolation);
}

int RotateCenter8uC3(const uint8_t* src, KitSize srcSize, int srcStep, KitRect srcRoi,
                     uint8_t* dst, int dstStep, KitRect dstRoi, double angle, double xCenter,
                     double yCenter, int interpolation) {
    return RotateRegion<3>(src, srcSize, srcStep, srcRoi, dst, dstStep, dstRoi, angle, xCenter,
                           yCenter, interpolation);
}

int RotateCenter8uC4(const uint8_t* src, KitSize srcSize, int srcStep, KitRect srcRoi,
                     uint8_t* dst, int dstStep, KitRect dstRoi, double angle, double xCenter,
                     double yCenter, int interpolation) {
    return RotateRegion<4>(src, srcSize, srcStep, srcRoi, dst, dstStep, dstRoi, angle, xCenter,
                           yCenter, interpolation);
}

}  // namespace kit
