// The fast render's driver: the node displacements, the horizontal pass of
// both upscales, and the pixel pass row by row with the taps of its fields.
#include "RenderFast.h"

#include <climits>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <new>
#include <utility>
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

// The resizers of a level, or null when they cannot be made.
TFieldResizers* FieldResizers(kit::SimdLevel level) {
    static TFieldResizers resizers;
    if (!resizers.x || !resizers.y || resizers.level != level) {
        try {
            resizers.level = level;
            resizers.x = std::make_unique<kit::LanczosRows>(level);
            resizers.y = std::make_unique<kit::LanczosRows>(level);
        } catch (const std::bad_alloc&) {
            resizers.x.reset();
            resizers.y.reset();
            return nullptr;
        }
    }
    return &resizers;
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

// The working rows of the pass, kept from frame to frame: a row of zeros,
// the field row of every row that the upscale does not write, with room for
// a whole vector past the frame's width; and a vector of shaded pixels.
struct TWorkRows {
    std::vector<float> zeros;
    alignas(64) unsigned char shaded[64];

    bool Size(int width) {
        constexpr size_t kSlack = 16;
        try {
            zeros.assign(static_cast<size_t>(width) + kSlack, 0.0f);
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
};

static_assert(sizeof(TFieldRow::rows) / sizeof(float*) == kit::LanczosRows::kTaps,
              "a field row has the upscale's taps");

void SetFieldRow(TFieldRow& row, const float* const rows[kit::LanczosRows::kTaps],
                 const float weights[kit::LanczosRows::kTaps]) {
    for (int t = 0; t < kit::LanczosRows::kTaps; ++t) {
        row.rows[t] = rows[t];
        row.weights[t] = weights[t];
    }
}

void SetFieldRow(TFieldRow& row, const float* values) {
    row = TFieldRow{};
    row.rows[0] = values;
}

const float* FieldRow(const TIppiImage& field, int m) {
    return reinterpret_cast<const float*>(field.data + static_cast<int64_t>(m) * field.step);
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
    static TWorkRows work;
    if (!work.Size(width)) return false;
    StoreNodeDisplacements();
    const double xFactor = FieldFactorX();
    const double yFactor = FieldFactorY();

    // The arguments of the reference upscale (Render.cpp).
    const kit::KitSize nodes{kGridColumns, kGridRows};
    const kit::KitRect region{0, 0, kGridColumns - 1, kGridRows - 1};
    const kit::KitSize fieldSize{width + 1, height + 1};
    TFieldResizers* resizers = FieldResizers(level);
    bool combine = false;
    if (resizers != nullptr) {
        const int statusX = resizers->x->PrepareTaps(reinterpret_cast<const float*>(gDispX.data),
                                                     nodes, gDispX.step, region, fieldSize,
                                                     xFactor, yFactor);
        const int statusY = resizers->y->PrepareTaps(reinterpret_cast<const float*>(gDispY.data),
                                                     nodes, gDispY.step, region, fieldSize,
                                                     xFactor, yFactor);
        combine = statusX == kit::kitNoErr && statusY == kit::kitNoErr && resizers->x->Ready() &&
                  resizers->y->Ready();
    }
    if (!combine) {
        // The reference fields: a node displacement that is not finite, or
        // a frame too small for the row-by-row upscale.
        if (!gDispXField.Allocate(width + 1, height + 1) ||
            !gDispYField.Allocate(width + 1, height + 1)) {
            return false;
        }
        for (auto [nodesImage, field] : {std::pair{&gDispX, &gDispXField},
                                         std::pair{&gDispY, &gDispYField}}) {
            kit::Resize32fC1(reinterpret_cast<const float*>(nodesImage->data), nodes,
                             nodesImage->step, region, reinterpret_cast<float*>(field->data),
                             field->step, fieldSize, xFactor, yFactor, kit::kitInterLanczos);
        }
    }
    const int combinedRows = combine ? resizers->x->Rows() : 0;

    TShadeRow shade{};
    shade.width = width;
    shade.height = height;
    shade.lightGain = gLightGain;
    shade.source = source;
    shade.sourceRowBytes = sourceRowBytes;
    shade.scratch = work.shaded;
    const TShadeRowKernel shadeRow = ShadeRowOf(level);
    // Field memory row m holds picture row H - m (memory row H, under
    // picture row 0, is never written by the resize); picture row H - m goes
    // to host output row m - 1.
    for (int m = 1; m <= height; ++m) {
        shade.combine = m < combinedRows;
        if (shade.combine) {
            const float* rows[kit::LanczosRows::kTaps];
            float weights[kit::LanczosRows::kTaps];
            resizers->x->RowTaps(m, rows, weights);
            SetFieldRow(shade.fieldX, rows, weights);
            resizers->y->RowTaps(m, rows, weights);
            SetFieldRow(shade.fieldY, rows, weights);
        } else if (combine) {
            // Rows the resize does not write stay zero.
            SetFieldRow(shade.fieldX, work.zeros.data());
            SetFieldRow(shade.fieldY, work.zeros.data());
        } else {
            SetFieldRow(shade.fieldX, FieldRow(gDispXField, m));
            SetFieldRow(shade.fieldY, FieldRow(gDispYField, m));
        }
        shade.y = height - m;
        shade.host = destination + HostRowOffset(m - 1, destinationRowBytes);
        // Picture row y samples host input rows near m - 1; the rows a few
        // steps on are fetched ahead.
        constexpr int kRowsAhead = 3;
        shade.ahead = m - 1 + kRowsAhead < height
                          ? source + HostRowOffset(m - 1 + kRowsAhead, sourceRowBytes)
                          : nullptr;
        shadeRow(shade);
    }
    return true;
}
