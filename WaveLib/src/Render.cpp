#include "Render.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "Grid.h"
#include "ImageKit/Resize.h"
#include "Settings.h"

namespace {

// Picture row y of a float picture, stored at memory row height - 1 - y.
float* FloatRow(TIppiImage& image, int y) {
    return reinterpret_cast<float*>(image.data +
                                    static_cast<int64_t>(image.height - 1 - y) * image.step);
}

}  // namespace

void StoreNodeDisplacements() {
    // The records lie 1,252 bytes apart in two grids, a pattern that leaves
    // the processor waiting for each one: those a few nodes on are fetched
    // ahead.
    constexpr int kAhead = 16;
    for (int i = 0; i < kGridColumns; ++i) {
        for (int j = 0; j < kGridRows; ++j) {
            const int ahead = std::min(i * kGridRows + j + kAhead, kGridNodes - 1);
            __builtin_prefetch(&gWorkGrid.nodes[ahead].position);
            __builtin_prefetch(&gRestGrid.nodes[ahead].position);
            const TVector3 d = Vec3Subtract(gWorkGrid.at(i, j).position,
                                            gRestGrid.at(i, j).position);
            FloatRow(gDispX, j)[i] = d.x;
            FloatRow(gDispY, j)[i] = d.y;
        }
    }
    for (TIppiImage* image : {&gDispX, &gDispY}) {
        for (int i = 0; i < kGridColumns; ++i) {
            FloatRow(*image, 0)[i] = 0.0f;
            FloatRow(*image, kGridRows - 1)[i] = 0.0f;
        }
        for (int j = 0; j < kGridRows; ++j) {
            FloatRow(*image, j)[0] = 0.0f;
            FloatRow(*image, j)[kGridColumns - 1] = 0.0f;
        }
    }
}

double FieldFactorX() {
    return static_cast<float>(gImageWidth / 100.0);
}

double FieldFactorY() {
    return static_cast<float>(gImageHeight / 80.0);
}

namespace {

// Spreads the 100 x 80 node region (memory rows 0..79, i.e. picture rows 80
// down to 1) over the field with the Lanczos resize.  The factors are floats,
// so W = 720 gives 7.1999998 and one column fewer is written than the field
// has; cells the resize leaves alone keep the zero of the allocation.
void Upscale(const TIppiImage& nodes, TIppiImage& field, double xFactor, double yFactor) {
    kit::Resize32fC1(reinterpret_cast<const float*>(nodes.data), {nodes.width, nodes.height},
                     nodes.step, {0, 0, kGridColumns - 1, kGridRows - 1},
                     reinterpret_cast<float*>(field.data), field.step,
                     {field.width, field.height}, xFactor, yFactor, kit::kitInterLanczos);
}

// One output pixel's three bytes: the source pixel at the displaced position
// (sx, sy), darkened by k = 1 - lightGain * |t|^(1/4), where t sums the
// displacement actually applied over both axes.
inline void ShadePixel(const uint8_t* sample, float t, double lightGain, uint8_t* out) {
    const float s = static_cast<float>(std::sqrt(static_cast<double>(std::fabs(t))));
    const float q = static_cast<float>(std::sqrt(static_cast<double>(s)));
    const double k = 1.0 - lightGain * q;  // kept in double
    for (int c = 0; c < 3; ++c) {
        float v = static_cast<float>(sample[c] * k);
        // No channel is ever 0; the negated test also catches a NaN from a
        // light setting that is not a number.
        if (!(v >= 1.0f)) v = 1.0f;
        if (v > 255.0f) v = 255.0f;
        out[c] = static_cast<uint8_t>(v);
    }
}

// Clamps a sample coordinate into [0, max].  The lower bound is tested in the
// negated form so that a coordinate that is not a number lands on 0 too.
inline float ClampCoordinate(float v, float max) {
    if (!(v >= 0.0f)) v = 0.0f;
    if (v > max) v = max;
    return v;
}

}  // namespace

// Each pixel depends only on its own place and the two fields, so rows are
// walked in memory order.  Field picture row y lies at memory row H - y of the
// (H + 1)-high field: the field's top memory row H, under picture row 0, is
// never written by the resize and stays 0.
void ResampleAndShade(const TIppiImage& source) {
    const int width = gImageWidth;
    const int height = gImageHeight;
    const float maxX = static_cast<float>(width - 1);
    const float maxY = static_cast<float>(height - 1);
    const double lightGain = gLightGain;
    for (int y = 0; y < height; ++y) {
        const float fy = static_cast<float>(y);
        const float* fieldX = reinterpret_cast<const float*>(
            gDispXField.data + static_cast<int64_t>(height - y) * gDispXField.step);
        const float* fieldY = reinterpret_cast<const float*>(
            gDispYField.data + static_cast<int64_t>(height - y) * gDispYField.step);
        uint8_t* out = gOutputImage.data + static_cast<int64_t>(height - 1 - y) * gOutputImage.step;
        for (int x = 0; x < width; ++x) {
            const float fx = static_cast<float>(x);
            const float sx = ClampCoordinate(fx - fieldX[x], maxX);
            const float sy = ClampCoordinate(fy - fieldY[x], maxY);
            // Above 2^24, float(W - 1) can round up to W: the sample stays
            // on the picture's last column (row) all the same.
            const int ix = std::min(static_cast<int>(sx), width - 1);
            const int iy = std::min(static_cast<int>(sy), height - 1);
            const uint8_t* sample =
                source.data + static_cast<int64_t>(source.height - 1 - iy) * source.step + 3 * ix;
            const float t = static_cast<float>(
                ((static_cast<double>(sx) + static_cast<double>(sy)) - fx) - fy);
            ShadePixel(sample, t, lightGain, out + 3 * x);
        }
    }
}

bool FrameSizeFits(int width, int height) {
    if (width <= 0 || height <= 0 || width == INT_MAX || height == INT_MAX) return false;
    const int64_t fieldBytes = RowStep(kFormatGray32f, int64_t{width} + 1) * (int64_t{height} + 1);
    return fieldBytes <= INT32_MAX;
}

bool RenderFrame(const TIppiImage& sourceImage) {
    StoreNodeDisplacements();
    const double xFactor = FieldFactorX();
    const double yFactor = FieldFactorY();
    if (!gDispXField.Allocate(gImageWidth + 1, gImageHeight + 1) ||
        !gDispYField.Allocate(gImageWidth + 1, gImageHeight + 1)) {
        return false;
    }
    Upscale(gDispX, gDispXField, xFactor, yFactor);
    Upscale(gDispY, gDispYField, xFactor, yFactor);
    ResampleAndShade(sourceImage);
    return true;
}
