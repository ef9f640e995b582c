// Resampling of an image region by two factors.
//
// Every resize member runs one separable core: each source row that the
// output needs is filtered once along the row into a float buffer of the
// output width, and each output row is then the weighted sum of buffered rows.
// The source coordinates and weights of every output column and row are
// planned once per call.  Sums are single precision, taken in tap order from
// 0.0f, so a vectorised path that keeps the order gives the same bits.
//
// Mapping, along each axis (w: the region's length clipped to the image,
// xf: the factor):
//   outputs     n = min(destination length, trunc(w * xf + 1e-7)); when that
//               trunc is 0 or less, one output if w * xf + 1e-7 >= 0.5, else
//               the resize has nothing to do (kitResizeNoOperationErr).
//   positions   p_0 = 0 and p_i = p_(i-1) + s in double, s = (w - 1) /
//               (w * xf - 1), or 0 when w * xf <= 1: the first and last
//               outputs fall on the region's first and last pixels.  Nearest
//               neighbour instead maps the output pixel's centre back,
//               p = (i + 0.5) / xf.
//   taps        X = trunc(p + 1e-7) and f = float(p - X), counted from the
//               region's first column (row); a tap beyond the region but
//               inside the image reads the real pixel, one beyond the image
//               reads the edge pixel.
//
// Kernels:
//   1 nearest      one tap X.
//   2 linear       taps X, X + 1 weighted 1 - f and f.
//   4 cubic        taps X - 1 .. X + 2, the Catmull-Rom spline (Keys, a = -1/2)
//                  at distances k - 1 - f: it interpolates and reproduces
//                  straight lines; weights normalised to sum 1 as below.
//   8 supersample  an area average (factors at most 1): output i covers the
//                  source span [i / xf, (i + 1) / xf), pixel c the span
//                  [c, c + 1); each pixel weighs its overlap over the span's
//                  length, normalised to sum 1.
//   16 Lanczos     three lobes, taps X - 2 .. X + 3, as follows.
// A region under 8 pixels wide or high turns Lanczos into cubic, under 4
// cubic into linear, and under 2 any of these into nearest.
//
// Lanczos arithmetic, fixed to the bit because the engine's pictures follow
// every bit of its displacement fields:
//   L[n] = float(3 sin(x) sin(x / 3) / (x * x)) with x = pi * t, t = n / 100,
//          computed in double, for n = 1 .. 300; L[0] = 1.
//   tap k = 0 .. 5: d = float(k - 2) - f in float; weight 0 unless
//          -3 < d < 3, else a = |d| * 100.0f, n = trunc(a) and
//          w = L[n] + (L[n + 1] - L[n]) * (a - float(n)), all in float.
//   The six weights are summed in float in k order, and each is divided by
//   the sum in float.
#include "ImageKit/Resize.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ResampleCore.h"

namespace kit {

namespace resample {

namespace {

constexpr double kPi = 3.14159265358979323846;

int ClampToImage(int64_t coordinate, int imageLength) {
    if (coordinate < 0) return 0;
    if (coordinate >= imageLength) return imageLength - 1;
    return static_cast<int>(coordinate);
}

// Divides each weight by their float sum, so that the taps of one output sum
// to one up to the rounding of the division.
void Normalise(float* weights, size_t count) {
    float sum = 0.0f;
    for (size_t k = 0; k < count; ++k) sum += weights[k];
    for (size_t k = 0; k < count; ++k) weights[k] /= sum;
}

float CatmullRom(double t) {
    t = std::fabs(t);
    if (t < 1.0) return static_cast<float>((1.5 * t - 2.5) * t * t + 1.0);
    if (t < 2.0) return static_cast<float>(((-0.5 * t + 2.5) * t - 4.0) * t + 2.0);
    return 0.0f;
}

}  // namespace

const float* LanczosTable() {
    static const std::array<float, kLanczosTableSize> table = [] {
        std::array<float, kLanczosTableSize> L{};
        L[0] = 1.0f;
        for (int n = 1; n < kLanczosTableSize; ++n) {
            const double x = kPi * (n / 100.0);
            L[n] = static_cast<float>(3.0 * std::sin(x) * std::sin(x / 3.0) / (x * x));
        }
        return L;
    }();
    return table.data();
}

void LanczosWeights(float f, float weights[kLanczosTaps]) {
    const float* L = LanczosTable();
    for (int k = 0; k < kLanczosTaps; ++k) {
        const float d = static_cast<float>(k - 2) - f;
        float w = 0.0f;
        if (d > -3.0f && d < 3.0f) {
            // |d| <= 3 - 2^-22, and 100 times that rounds to 299.99997f, so
            // n + 1 stays inside the table.
            const float a = std::fabs(d) * 100.0f;
            const int n = static_cast<int>(a);
            w = L[n] + (L[n + 1] - L[n]) * (a - static_cast<float>(n));
        }
        weights[k] = w;
    }
    Normalise(weights, kLanczosTaps);
}

int OutputExtent(int length, double factor, int destinationLength) {
    const double extent = length * factor + 1e-7;
    if (extent >= destinationLength) return destinationLength;  // also an infinite factor
    const int whole = static_cast<int>(extent);
    if (whole > 0) return whole;
    return extent >= 0.5 ? 1 : 0;
}

void PlanAxis(Kernel kernel, int regionStart, int regionLength, int imageLength, double factor,
              int count, AxisPlan& plan) {
    plan.count = count;
    plan.first.assign(static_cast<size_t>(count) + 1, 0);
    plan.source.clear();
    plan.weight.clear();
    auto addTap = [&](int64_t regionCoordinate, float weight) {
        plan.source.push_back(ClampToImage(regionStart + regionCoordinate, imageLength));
        plan.weight.push_back(weight);
    };

    const double span = regionLength * factor;
    const double step = span > 1.0 ? (regionLength - 1) / (span - 1.0) : 0.0;
    double p = 0.0;
    for (int i = 0; i < count; ++i, p += step) {
        const size_t first = plan.source.size();
        if (kernel == kSuper) {
            const double from = i / factor;
            const double to = (i + 1) / factor;
            const int64_t last = static_cast<int64_t>(std::ceil(to)) - 1;
            for (int64_t c = static_cast<int64_t>(std::floor(from)); c <= last; ++c) {
                const double overlap =
                    std::min(to, static_cast<double>(c + 1)) - std::max(from, static_cast<double>(c));
                if (overlap > 0.0) addTap(c, static_cast<float>(overlap / (to - from)));
            }
            Normalise(plan.weight.data() + first, plan.weight.size() - first);
        } else {
            const double position = kernel == kNearest ? (i + 0.5) / factor : p;
            const int64_t X = static_cast<int64_t>(position + 1e-7);
            const float f = static_cast<float>(position - X);
            switch (kernel) {
                case kNearest:
                    addTap(X, 1.0f);
                    break;
                case kLinear:
                    addTap(X, 1.0f - f);
                    addTap(X + 1, f);
                    break;
                case kCubic: {
                    float w[4];
                    for (int k = 0; k < 4; ++k) w[k] = CatmullRom(k - 1 - static_cast<double>(f));
                    Normalise(w, 4);
                    for (int k = 0; k < 4; ++k) addTap(X - 1 + k, w[k]);
                    break;
                }
                default: {
                    float w[kLanczosTaps];
                    LanczosWeights(f, w);
                    for (int k = 0; k < kLanczosTaps; ++k) addTap(X - 2 + k, w[k]);
                    break;
                }
            }
        }
        plan.first[static_cast<size_t>(i) + 1] = plan.source.size();
    }
}

namespace {

bool IsKnownCode(int interpolation) {
    switch (interpolation) {
        case kitInterNearest:
        case kitInterLinear:
        case kitInterCubic:
        case kitInterSuper:
        case kitInterLanczos:
            return true;
        default:
            return false;
    }
}

}  // namespace

// The checks of every resize member, in the order of their statuses.
int CheckResize(const void* src, KitSize srcSize, int srcStep, KitRect srcRoi, const void* dst,
                int dstStep, KitSize dstSize, double xFactor, double yFactor, int interpolation,
                int pixelBytes, int elementBytes) {
    if (src == nullptr || dst == nullptr) return kitNullPtrErr;
    if (srcSize.width <= 0 || srcSize.height <= 0 || dstSize.width <= 0 || dstSize.height <= 0 ||
        srcRoi.width <= 0 || srcRoi.height <= 0) {
        return kitSizeErr;
    }
    if (int64_t{srcStep} < int64_t{srcSize.width} * pixelBytes ||
        int64_t{dstStep} < int64_t{dstSize.width} * pixelBytes || srcStep % elementBytes != 0 ||
        dstStep % elementBytes != 0) {
        return kitStepErr;
    }
    if (srcRoi.x < 0 || srcRoi.x >= srcSize.width || srcRoi.y < 0 || srcRoi.y >= srcSize.height) {
        return kitRoiOutsideImage;
    }
    // Written so that a NaN factor is refused too.
    if (!(xFactor > 0.0) || !(yFactor > 0.0)) return kitResizeFactorErr;
    if (!IsKnownCode(interpolation) ||
        (interpolation == kitInterSuper && (xFactor > 1.0 || yFactor > 1.0))) {
        return kitInterpolationErr;
    }
    return kitNoErr;
}

// Small regions cannot carry a wide kernel: under 8 pixels Lanczos becomes
// cubic, under 4 cubic becomes linear, under 2 any of them nearest.
Kernel EffectiveKernel(int interpolation, int width, int height) {
    const int smallest = std::min(width, height);
    int code = interpolation;
    if (code == kitInterLanczos && smallest < 8) code = kitInterCubic;
    if (code == kitInterCubic && smallest < 4) code = kitInterLinear;
    if (code == kitInterLinear && smallest < 2) code = kitInterNearest;
    return static_cast<Kernel>(code);
}

}  // namespace resample

namespace {

using resample::AxisPlan;
using resample::CheckResize;
using resample::EffectiveKernel;
using resample::Kernel;

inline void StorePixel(float value, float& out) {
    out = value;
}

// Rounded to nearest (halves away from zero) and saturated; a NaN, which
// 8-bit sources cannot produce, would give 0.
inline void StorePixel(float value, uint8_t& out) {
    if (!(value > 0.0f)) {
        out = 0;
    } else if (value >= 255.0f) {
        out = 255;
    } else {
        out = static_cast<uint8_t>(std::round(value));
    }
}

template <typename Pixel>
const Pixel* RowAt(const Pixel* base, int step, int row) {
    return reinterpret_cast<const Pixel*>(reinterpret_cast<const uint8_t*>(base) +
                                          static_cast<ptrdiff_t>(row) * step);
}

template <typename Pixel>
Pixel* RowAt(Pixel* base, int step, int row) {
    return reinterpret_cast<Pixel*>(reinterpret_cast<uint8_t*>(base) +
                                    static_cast<ptrdiff_t>(row) * step);
}

// Horizontal pass over one source row: out[i * Channels + c] = sum over the
// taps of output column i of weight * channel c of the tapped pixel.
template <typename Pixel, int Channels>
void FilterRow(const Pixel* row, const AxisPlan& columns, float* out) {
    for (int i = 0; i < columns.count; ++i) {
        const size_t begin = columns.first[i];
        const size_t end = columns.first[static_cast<size_t>(i) + 1];
        for (int c = 0; c < Channels; ++c) {
            float sum = 0.0f;
            for (size_t t = begin; t < end; ++t) {
                const size_t at = static_cast<size_t>(columns.source[t]) * Channels + c;
                sum += columns.weight[t] * static_cast<float>(row[at]);
            }
            out[static_cast<size_t>(i) * Channels + c] = sum;
        }
    }
}

template <typename Pixel, int Channels>
int ResizeRegion(const Pixel* src, KitSize srcSize, int srcStep, KitRect srcRoi, Pixel* dst,
                 int dstStep, KitSize dstSize, double xFactor, double yFactor, int interpolation) {
    const int status = CheckResize(src, srcSize, srcStep, srcRoi, dst, dstStep, dstSize, xFactor,
                                   yFactor, interpolation, int{sizeof(Pixel)} * Channels,
                                   int{sizeof(Pixel)});
    if (status != kitNoErr) return status;
    const int width = std::min(srcRoi.width, srcSize.width - srcRoi.x);
    const int height = std::min(srcRoi.height, srcSize.height - srcRoi.y);
    const int columnCount = resample::OutputExtent(width, xFactor, dstSize.width);
    const int rowCount = resample::OutputExtent(height, yFactor, dstSize.height);
    if (columnCount == 0 || rowCount == 0) return kitResizeNoOperationErr;
    const Kernel kernel = EffectiveKernel(interpolation, width, height);

    try {
        AxisPlan columns;
        AxisPlan rows;
        resample::PlanAxis(kernel, srcRoi.x, width, srcSize.width, xFactor, columnCount, columns);
        resample::PlanAxis(kernel, srcRoi.y, height, srcSize.height, yFactor, rowCount, rows);

        // Give each source row that a vertical tap reads one buffer slot, and
        // point the taps at the slots.
        const auto [lowest, highest] = std::minmax_element(rows.source.begin(), rows.source.end());
        const int firstRow = *lowest;
        std::vector<int> slotOfRow(static_cast<size_t>(*highest - firstRow) + 1, -1);
        std::vector<int> rowOfSlot;
        for (int& tap : rows.source) {
            int& slot = slotOfRow[static_cast<size_t>(tap - firstRow)];
            if (slot < 0) {
                slot = static_cast<int>(rowOfSlot.size());
                rowOfSlot.push_back(tap);
            }
            tap = slot;
        }

        const size_t rowFloats = static_cast<size_t>(columnCount) * Channels;
        std::vector<float> filtered(rowOfSlot.size() * rowFloats);
        for (size_t slot = 0; slot < rowOfSlot.size(); ++slot) {
            FilterRow<Pixel, Channels>(RowAt(src, srcStep, rowOfSlot[slot]), columns,
                                       filtered.data() + slot * rowFloats);
        }

        // Vertical pass.  Summing whole rows tap by tap adds the same terms
        // in the same order as summing pixel by pixel.
        std::vector<float> sum(rowFloats);
        for (int j = 0; j < rowCount; ++j) {
            std::fill(sum.begin(), sum.end(), 0.0f);
            for (size_t t = rows.first[j]; t < rows.first[static_cast<size_t>(j) + 1]; ++t) {
                const float weight = rows.weight[t];
                const float* in = filtered.data() + static_cast<size_t>(rows.source[t]) * rowFloats;
                for (size_t e = 0; e < rowFloats; ++e) sum[e] += weight * in[e];
            }
            Pixel* out = RowAt(dst, dstStep, j);
            for (size_t e = 0; e < rowFloats; ++e) StorePixel(sum[e], out[e]);
        }
    } catch (...) {
        // Only the working memory can fail, and it is all had before the
        // first destination pixel is written.
        return kitMemAllocErr;
    }
    return kitNoErr;
}

}  // namespace

int Resize32fC1(const float* src, KitSize srcSize, int srcStep, KitRect srcRoi, float* dst,
                int dstStep, KitSize dstSize, double xFactor, double yFactor, int interpolation) {
    return ResizeRegion<float, 1>(src, srcSize, srcStep, srcRoi, dst, dstStep, dstSize, xFactor,
                                  yFactor, interpolation);
}

int Resize32fC3(const float* src, KitSize srcSize, int srcStep, KitRect srcRoi, float* dst,
                int dstStep, KitSize dstSize, double xFactor, double yFactor, int interpolation) {
    return ResizeRegion<float, 3>(src, srcSize, srcStep, srcRoi, dst, dstStep, dstSize, xFactor,
                                  yFactor, interpolation);
}

int Resize32fC4(const float* src, KitSize srcSize, int srcStep, KitRect srcRoi, float* dst,
                int dstStep, KitSize dstSize, double xFactor, double yFactor, int interpolation) {
    return ResizeRegion<float, 4>(src, srcSize, srcStep, srcRoi, dst, dstStep, dstSize, xFactor,
                                  yFactor, interpolation);
}

int Resize8uC1(const uint8_t* src, KitSize srcSize, int srcStep, KitRect srcRoi, uint8_t* dst,
               int dstStep, KitSize dstSize, double xFactor, double yFactor, int interpolation) {
    return ResizeRegion<uint8_t, 1>(src, srcSize, srcStep, srcRoi, dst, dstStep, dstSize, xFactor,
                                    yFactor, interpolation);
}

int Resize8uC3(const uint8_t* src, KitSize srcSize, int srcStep, KitRect srcRoi, uint8_t* dst,
               int dstStep, KitSize dstSize, double xFactor, double yFactor, int interpolation) {
    return ResizeRegion<uint8_t, 3>(src, srcSize, srcStep, srcRoi, dst, dstStep, dstSize, xFactor,
                                    yFactor, interpolation);
}

int Resize8uC4(const uint8_t* src, KitSize srcSize, int srcStep, KitRect srcRoi, uint8_t* dst,
               int dstStep, KitSize dstSize, double xFactor, double yFactor, int interpolation) {
    return ResizeRegion<uint8_t, 4>(src, srcSize, srcStep, srcRoi, dst, dstStep, dstSize, xFactor,
                                    yFactor, interpolation);
}

}  // namespace kit
