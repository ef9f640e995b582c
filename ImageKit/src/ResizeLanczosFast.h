// Internal to the image kit: the vector kernels of LanczosRows, one set per
// instruction-set level (ResizeLanczosFast<Level>.cpp).
#pragma once

#include <cstdint>

namespace kit::lanczos {

constexpr int kTaps = 6;          // taps X - 2 .. X + 3
constexpr int kColumnBlock = 16;  // columns are padded to a multiple of the widest vector

// The horizontal pass laid out for lanes across output columns: tap t of
// column i reads source column index[t][i] (clamped into the image) with
// weight[t][i].  The padding columns repeat the last column's taps with
// weight 0.
//
// Where the taps of a block of `windowLanes` consecutive columns all fall
// within a window of source columns that a vector permute can select from
// (2 x 16 floats with AVX-512, 8 with AVX2), windowBase[block] is the
// window's first column and relative[t][i] = index[t][i] - windowBase;
// otherwise windowBase[block] is -1 and the taps are gathered.
struct TRowFilter {
    int columns;  // padded to a multiple of kColumnBlock
    const int32_t* index[kTaps];
    const float* weight[kTaps];
    int windowLanes;  // 0: no windows
    const int32_t* windowBase;
    const int32_t* relative[kTaps];
};

// Filters `rowCount` source rows from `firstRow` on into rows of `stride`
// floats.
using TFilterRows = void (*)(const TRowFilter& filter, const float* src, int srcStep,
                             int firstRow, int rowCount, float* filtered, int stride);

// out[i] = sum over t of weight[t] * rows[t][i], from 0 in tap order, for
// i < columns; the rows may be read up to the next multiple of kColumnBlock.
using TCombineRow = void (*)(const float* const rows[kTaps], const float weights[kTaps],
                             int columns, float* out);

void FilterRowsBaseline(const TRowFilter&, const float*, int, int, int, float*, int);
void FilterRowsAvx2(const TRowFilter&, const float*, int, int, int, float*, int);
void FilterRowsAvx512(const TRowFilter&, const float*, int, int, int, float*, int);
void CombineRowBaseline(const float* const[kTaps], const float[kTaps], int, float*);
void CombineRowAvx2(const float* const[kTaps], const float[kTaps], int, float*);
void CombineRowAvx512(const float* const[kTaps], const float[kTaps], int, float*);

}  // namespace kit::lanczos
