// Internal to the image kit: the kernels and per-axis plans of the separable
// resampling core that every resize member runs.
#pragma once

#include <cstddef>
#include <vector>

#include "ImageKit/KitTypes.h"

namespace kit::resample {

// Kernels of the core, by the kit's interpolation codes.
enum Kernel : int {
    kNearest = 1,
    kLinear = 2,
    kCubic = 4,
    kSuper = 8,
    kLanczos = 16,
};

constexpr int kLanczosTaps = 6;         // taps X - 2 .. X + 3
constexpr int kLanczosTableSize = 301;  // the kernel at t = 0, 0.01, .., 3

// L[n] = float(3 sin(pi t) sin(pi t / 3) / (pi t)^2) at t = n / 100, L[0] = 1.
const float* LanczosTable();

// The normalised weights of the six taps X - 2 .. X + 3 at the fraction
// f = p - X of a sample position p.
void LanczosWeights(float f, float weights[kLanczosTaps]);

// The number of outputs along one axis: min(destinationLength,
// trunc(length * factor + 1e-7)), or 1 when that trunc is 0 or less but
// length * factor + 1e-7 reaches 0.5; 0 when the result would be empty.
int OutputExtent(int length, double factor, int destinationLength);

// The checks of every resize member, in the order of their statuses:
// kitNoErr, or the status with which the member refuses and writes nothing.
int CheckResize(const void* src, KitSize srcSize, int srcStep, KitRect srcRoi, const void* dst,
                int dstStep, KitSize dstSize, double xFactor, double yFactor, int interpolation,
                int pixelBytes, int elementBytes);

// The kernel that a region of width x height pixels can carry for an
// interpolation code: under 8 pixels Lanczos becomes cubic, under 4 cubic
// becomes linear, under 2 any of them nearest.
Kernel EffectiveKernel(int interpolation, int width, int height);

// One axis of a separable resampling.  Output i reads the source coordinates
// source[first[i]] .. source[first[i + 1] - 1], already clamped to the image,
// with the weights at the same places.
struct AxisPlan {
    int count = 0;
    std::vector<size_t> first;
    std::vector<int> source;
    std::vector<float> weight;
};

// Plans `count` outputs of `kernel` over the region [regionStart, regionStart
// + regionLength) of an axis `imageLength` long, scaled by `factor` (> 0).
// Allocates, and so may throw std::bad_alloc.
void PlanAxis(Kernel kernel, int regionStart, int regionLength, int imageLength, double factor,
              int count, AxisPlan& plan);

}  // namespace kit::resample
