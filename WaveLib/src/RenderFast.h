// The fast render.  The host's output rows are the reference bits (those
// of RenderFrame followed by the output passes of Filter_ProcessFrame), and
// so are gDispX and gDispY.  What it saves:
//
// - Every picture between the surface and the host's output: the copy of
//   the input frame, the two displacement fields, gOutputImage and its copy.
//   Pixels are sampled straight from the host's input rows (host input row
//   r is the picture row H - 1 - r of that copy), each field value is formed
//   in a register where the pixel needs it, and each result goes at once to
//   the host's output row.  Nothing else reads those pictures: the fields
//   are rebuilt by every render, and gOutputImage is read only by the
//   output copy of the same call.
// - The upscale and the pixel pass run together: the horizontal Lanczos
//   pass filters the node rows once (LanczosRows), and the vertical pass
//   sums the six filtered rows of each field value in the lane that shades
//   its pixel, in the resize's own order.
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

// Renders the surface over the host's input rows into the host's output
// rows and gDispX, gDispY, for the frame size of the last
// Filter_SetParameters (which Filter_ProcessFrame has checked, with strides
// of at least 4 x width) and buffers that FastRenderSuits.  Returns false,
// having written nothing to the host, when its working memory cannot be
// had.
bool RenderFrameFast(kit::SimdLevel level, const unsigned char* source, int sourceRowBytes,
                     unsigned char* destination, int destinationRowBytes);

// A field row as the pixel pass reads it: the six filtered rows of its
// upscale and their weights, which the pass sums as the resize does, or
// (where the row is not combined) the field row itself in rows[0].  Either
// way each row may be read up to the frame's width rounded up to a
// multiple of 16.
struct TFieldRow {
    const float* rows[6];
    float weights[6];
};

// One picture row of the pixel pass, as the kernels take it.
struct TShadeRow {
    TFieldRow fieldX;
    TFieldRow fieldY;
    bool combine;         // whether the field rows are to be summed
    int y;                // the picture row
    int width;
    int height;
    float lightGain;      // gLightGain
    const unsigned char* source;  // the host's input frame
    int sourceRowBytes;
    const unsigned char* ahead;   // an input row that later rows will sample, or null
    unsigned char* host;          // the host's output row H - 1 - y
    unsigned char* scratch;       // room for a vector of pixels
};

namespace renderfast {
void ShadeRowBaseline(const TShadeRow& row);
void ShadeRowAvx2(const TShadeRow& row);
void ShadeRowAvx512(const TShadeRow& row);
}  // namespace renderfast
