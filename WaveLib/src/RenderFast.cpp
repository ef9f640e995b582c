// The fast render's driver: the field pictures, the two row-by-row upscales
// and the pixel pass over each row as soon as its fields exist.
#include "RenderFast.h"

#include <immintrin.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <tuple>
#include <vector>

#include "Grid.h"
#include "ImageKit/LanczosRows.h"
#include "ImageKit/Resize.h"
#include "IppiImage.h"
#include "Render.h"
#include "Settings.h"

namespace {

using TShadeRowKernel = void (*)(const TShadeRow&);

TShadeRowKernel ShadeRowOf(kit::SimdLevel level) {
    switch (level) {
        case kit::SimdLevel::kAvx512: return renderfast::ShadeRowAvx512;
        case kit::SimdLevel::kAvx2: return renderfast::ShadeRowAvx2;
        case kit::SimdLevel::kBaseline: break;
    }
    return renderfast::ShadeRowBaseline;
}

// The two upscales, kept from frame to frame so that their taps are planned
// once per frame size.
struct TFieldResizers {
    kit::SimdLevel level = kit::SimdLevel::kBaseline;
    std::unique_ptr<kit::LanczosRows> x;
    std::unique_ptr<kit::LanczosRows> y;
};

TFieldResizers& FieldResizers(kit::SimdLevel level) {
    static TFieldResizers resizers;
    if (!resizers.x || resizers.level != level) {
        resizers.level = level;
        resizers.x = std::make_unique<kit::LanczosRows>(level);
        resizers.y = std::make_unique<kit::LanczosRows>(level);
    }
    return resizers;
}

// Offset of host row r: r x row bytes, rounded down to a whole pixel.
inline int64_t HostRowOffset(int64_t row, int rowBytes) {
    return row * rowBytes / 4 * 4;
}

// The bytes of a host frame that its pixels span.
struct TSpan {
    uintptr_t begin;
    uintptr_t end;
};

TSpan HostSpan(const unsigned char* pixels, int rowBytes, int width, int height) {
    const auto begin = reinterpret_cast<uintptr_t>(pixels);
    return {begin, begin + static_cast<uintptr_t>(HostRowOffset(height - 1, rowBytes)) +
                       static_cast<uintptr_t>(4) * static_cast<uintptr_t>(width)};
}

// Gives `field` the size (W + 1) x (H + 1) in format 3 as Allocate would,
// keeping its buffer when it already has exactly that layout.  `fresh` tells
// whether the buffer was just zeroed.
bool SizeField(TIppiImage& field, int width, int height, bool& fresh) {
    const int64_t step = RowStep(kFormatGray32f, width);
    const bool same = field.buffer != nullptr && field.data == field.buffer &&
                      field.format == kFormatGray32f && field.width == width &&
                      field.height == height && field.roiWidth == width &&
                      field.roiHeight == height && field.step == step &&
                      field.size == step * height;
    fresh = !same;
    return same || field.Allocate(width, height);
}

float* FieldRow(const TIppiImage& field, int m) {
    return reinterpret_cast<float*>(field.data + static_cast<int64_t>(m) * field.step);
}

}  // namespace

bool FastRenderSuits(const unsigned char* source, int sourceRowBytes,
                     const unsigned char* destination, int destinationRowBytes) {
    const TSpan in = HostSpan(source, sourceRowBytes, gImageWidth, gImageHeight);
    const TSpan out = HostSpan(destination, destinationRowBytes, gImageWidth, gImageHeight);
    const bool shared = in.begin < out.end && out.begin < in.end;
    return !shared && in.end - in.begin <= static_cast<uintptr_t>(INT32_MAX);
}

bool RenderFrameFast(kit::SimdLevel level, const unsigned char* source, int sourceRowBytes,
                     unsigned char* destination, int destinationRowBytes) {
    const int width = gImageWidth;
    const int height = gImageHeight;
    StoreNodeDisplacements();
    const double xFactor = FieldFactorX();
    const double yFactor = FieldFactorY();
    bool freshX = false;
    bool freshY = false;
    if (!SizeField(gDispXField, width + 1, height + 1, freshX)) return false;
    if (!SizeField(gDispYField, width + 1, height + 1, freshY)) {
        // As if X had been allocated anew, as the reference render does.
        if (!freshX) std::memset(gDispXField.buffer, 0, static_cast<size_t>(gDispXField.size));
        return false;
    }

    // The arguments of the reference upscale (Render.cpp).
    const kit::KitSize nodes{kGridColumns, kGridRows};
    const kit::KitRect region{0, 0, kGridColumns - 1, kGridRows - 1};
    const kit::KitSize fieldSize{width + 1, height + 1};
    TFieldResizers& resizers = FieldResizers(level);
    const int statusX = resizers.x->Prepare(
        reinterpret_cast<const float*>(gDispX.data), nodes, gDispX.step, region,
        reinterpret_cast<float*>(gDispXField.data), gDispXField.step, fieldSize, xFactor, yFactor);
    const int statusY = resizers.y->Prepare(
        reinterpret_cast<const float*>(gDispY.data), nodes, gDispY.step, region,
        reinterpret_cast<float*>(gDispYField.data), gDispYField.step, fieldSize, xFactor, yFactor);
    const bool rowByRow = statusX == kit::kitNoErr && statusY == kit::kitNoErr &&
                          resizers.x->Ready() && resizers.y->Ready();
    if (!rowByRow) {
        // The reference upscale, over zeros.
        for (auto [nodesImage, field, fresh] : {std::tuple{&gDispX, &gDispXField, freshX},
                                               std::tuple{&gDispY, &gDispYField, freshY}}) {
            if (!fresh) std::memset(field->buffer, 0, static_cast<size_t>(field->size));
            kit::Resize32fC1(reinterpret_cast<const float*>(nodesImage->data), nodes,
                             nodesImage->step, region, reinterpret_cast<float*>(field->data),
                             field->step, fieldSize, xFactor, yFactor, kit::kitInterLanczos);
        }
    }
    const int rows = rowByRow ? resizers.x->Rows() : 0;

    // Scratch rows, kept from frame to frame: the two field rows of the
    // step (their spare cells zero), a zero row, and the shaded rows; each
    // with room for a whole vector past its end.
    constexpr size_t kSlack = 64;
    const size_t fieldFloats = static_cast<size_t>(gDispXField.step) / 4;
    static std::vector<float> fieldScratch;
    static std::vector<uint8_t> pixelScratch;
    fieldScratch.assign(3 * (fieldFloats + kSlack), 0.0f);
    pixelScratch.resize(7 * static_cast<size_t>(width) + 2 * kSlack);
    float* rowX = fieldScratch.data();
    float* rowY = rowX + fieldFloats + kSlack;
    const float* zeroRow = rowY + fieldFloats + kSlack;

    TShadeRow shade{};
    shade.fieldFloats = static_cast<int>(fieldFloats);
    shade.width = width;
    shade.height = height;
    shade.lightGain = gLightGain;
    shade.source = source;
    shade.sourceRowBytes = sourceRowBytes;
    shade.pictureScratch = pixelScratch.data();
    shade.hostScratch = pixelScratch.data() + 3 * static_cast<size_t>(width) + kSlack;
    const TShadeRowKernel shadeRow = ShadeRowOf(level);
    // Field memory row m holds picture row H - m; row 0 of the picture lies
    // in memory row H, which the resize never writes.
    for (int m = 0; m <= height; ++m) {
        if (!rowByRow) {
            shade.fieldX = FieldRow(gDispXField, m);
            shade.fieldY = FieldRow(gDispYField, m);
            shade.fieldXOut = shade.fieldYOut = nullptr;
        } else if (m < rows) {
            resizers.x->ComputeRow(m, rowX);
            resizers.y->ComputeRow(m, rowY);
            shade.fieldX = rowX;
            shade.fieldY = rowY;
            shade.fieldXOut = FieldRow(gDispXField, m);
            shade.fieldYOut = FieldRow(gDispYField, m);
        } else {
            // Rows the resize does not write stay zero.
            shade.fieldX = shade.fieldY = zeroRow;
            shade.fieldXOut = freshX ? nullptr : FieldRow(gDispXField, m);
            shade.fieldYOut = freshY ? nullptr : FieldRow(gDispYField, m);
        }
        // Picture row y = H - m of gOutputImage is its memory row m - 1,
        // which goes to host output row m - 1.
        shade.shade = m > 0;
        shade.y = height - m;
        shade.picture = gOutputImage.data + static_cast<int64_t>(m - 1) * gOutputImage.step;
        shade.host = destination + HostRowOffset(m - 1, destinationRowBytes);
        // Picture row y samples host input rows near m - 1; the rows a few
        // steps on are fetched ahead.
        constexpr int kRowsAhead = 3;
        shade.ahead = m - 1 + kRowsAhead < height
                          ? source + HostRowOffset(m - 1 + kRowsAhead, sourceRowBytes)
                          : nullptr;
        shadeRow(shade);
    }
    _mm_sfence();
    return true;
}
