// The fast render.  It leaves what the reference render and the output
// passes of Filter_ProcessFrame leave, bit for bit: gDispX, gDispY, both
// displacement fields (zero where the resize does not write), gOutputImage
// and the host's output rows.  What it saves:
//
// - The three-byte copy of the input frame and the copy of gOutputImage:
//   pixels are sampled straight from the host's input rows and each result
//   goes at once to gOutputImage and to the host's output row.  (Host input
//   row r is the picture row H - 1 - r of that copy.)
// - The field pictures keep their buffers from frame to frame when the size
//   stays; only the cells the resize does not write are cleared again.
// - The upscale and the pixel pass run row by row together: field memory row
//   m is resized (LanczosRows) and, still in cache, shaded into picture row
//   H - m.
// - The pixel pass runs in vector lanes: float lanes where the reference
//   rounds a single operation to float, double lanes for the slope term and
//   the channel products, which it forms in double.
#pragma once

#include <cstdint>

#include "ImageKit/Simd.h"

// Whether the fast render can take these host buffers: they must not share
// a byte (the input is read at displaced places while output rows are
// written), and the input must span less than 2 GB (the kernels address it
// with 32-bit offsets).  For the frame size of the last Filter_SetParameters.
bool FastRenderSuits(const unsigned char* source, int sourceRowBytes,
                     const unsigned char* destination, int destinationRowBytes);

// Renders the surface over the host's input rows into gOutputImage and the
// host's output rows, for the frame size of the last Filter_SetParameters
// (which Filter_ProcessFrame has checked, with strides of at least 4 x width)
// and buffers that FastRenderSuits.  Returns false, having written nothing
// to the host, when a field picture cannot be allocated.
bool RenderFrameFast(kit::SimdLevel level, const unsigned char* source, int sourceRowBytes,
                     unsigned char* destination, int destinationRowBytes);

// One row of the fused pass, as the kernels take it: the row's two field
// rows, which the kernel streams to the field pictures unless they are
// there already, and, unless `shade` is false, picture row y shaded into
// scratch rows and streamed to gOutputImage and the host.
struct TShadeRow {
    const float* fieldX;  // field memory row H - y, or a copy of it
    const float* fieldY;
    float* fieldXOut;     // where the copies go; null when the fields hold them
    float* fieldYOut;
    int fieldFloats;      // floats of a field row, its spare cells included
    bool shade;
    int y;                // the picture row
    int width;
    int height;
    float lightGain;      // gLightGain
    const unsigned char* source;  // the host's input frame
    int sourceRowBytes;
    const unsigned char* ahead;   // an input row that later rows will sample, or null
    uint8_t* picture;             // gOutputImage memory row H - 1 - y
    unsigned char* host;          // the host's output row H - 1 - y
    uint8_t* pictureScratch;      // 3 x width bytes and a vector's slack
    unsigned char* hostScratch;   // 4 x width bytes and a vector's slack
};

namespace renderfast {
void ShadeRowBaseline(const TShadeRow& row);
void ShadeRowAvx2(const TShadeRow& row);
void ShadeRowAvx512(const TShadeRow& row);
}  // namespace renderfast
