// The Lanczos resize of Resize32fC1 (interpolation 16), taken one
// destination row at a time, with vector lanes.  It writes the same bits as
// Resize32fC1, which stays the plain reference: the horizontal pass filters
// every source row that the destination needs, each output column summing
// its six weighted taps in float from 0 in tap order; the vertical pass sums
// six weighted filtered rows the same way, over whole rows at once.  Only the
// order in which independent outputs are formed changes.
//
// A caller that consumes the destination row by row (the engine's render)
// can use each row while it is still in cache.  The plan of the taps is kept
// between calls of the same geometry.
#pragma once

#include <memory>

#include "ImageKit/KitTypes.h"
#include "ImageKit/Simd.h"

namespace kit {

class LanczosRows {
public:
    static constexpr int kTaps = 6;  // filtered rows that one destination row sums

    explicit LanczosRows(SimdLevel level = BestSimdLevel());
    ~LanczosRows();
    LanczosRows(const LanczosRows&) = delete;
    LanczosRows& operator=(const LanczosRows&) = delete;

    // Takes the arguments of Resize32fC1 (interpolation 16), checks them as
    // it does, plans the taps and filters the source rows; writes nothing
    // into the destination.  Returns the status Resize32fC1 would return.
    // Even on kitNoErr, Ready() is false when the region is under 8 pixels
    // wide or high, where Resize32fC1 uses another kernel, and when a source
    // pixel that a tap reads is not finite (the bits of a NaN would then
    // depend on operand order): the caller then runs Resize32fC1.
    int Prepare(const float* src, KitSize srcSize, int srcStep, KitRect srcRoi, float* dst,
                int dstStep, KitSize dstSize, double xFactor, double yFactor);

    // Prepare for a caller that sums the rows itself (RowTaps) and has no
    // destination picture: the same checks and plan, for a destination of
    // dstSize.  WriteRow is then not to be called.
    int PrepareTaps(const float* src, KitSize srcSize, int srcStep, KitRect srcRoi,
                    KitSize dstSize, double xFactor, double yFactor);

    bool Ready() const;
    // The destination columns and rows that Resize32fC1 writes.
    int Columns() const;
    int Rows() const;

    // Writes destination row j (0 <= j < Rows()), Columns() pixels from its
    // first, as Resize32fC1 would.
    void WriteRow(int j) const;
    // The same Columns() pixels into `out` instead.
    void ComputeRow(int j, float* out) const;
    // What destination row j sums, for a caller that sums it itself: pixel
    // i is the float sum from 0, in tap order, of weights[t] * rows[t][i].
    // Each row holds RowFloats() floats, +0 from Columns() on; RowFloats()
    // is a multiple of 16 above both Columns() and the destination's width.
    void RowTaps(int j, const float* rows[kTaps], float weights[kTaps]) const;
    int RowFloats() const;

    // Every row: Resize32fC1 itself.
    int Resize(const float* src, KitSize srcSize, int srcStep, KitRect srcRoi, float* dst,
               int dstStep, KitSize dstSize, double xFactor, double yFactor);

private:
    // Plans the taps and filters the source rows, arguments checked.
    int Plan(const float* src, KitSize srcSize, int srcStep, KitRect srcRoi, KitSize dstSize,
             double xFactor, double yFactor);

    struct State;
    SimdLevel level_;
    std::unique_ptr<State> state_;
};

}  // namespace kit
