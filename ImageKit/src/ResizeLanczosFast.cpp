// LanczosRows: the plan of the taps in the layout of the vector kernels, and
// the row-by-row driver.  The taps and weights are those of the plain resize
// (PlanAxis, ResampleCore.h), so both passes read the same values with the
// same weights.
#include "ImageKit/LanczosRows.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ImageKit/Resize.h"
#include "ResampleCore.h"
#include "ResizeLanczosFast.h"

namespace kit {

using lanczos::kColumnBlock;
static_assert(LanczosRows::kTaps == lanczos::kTaps, "one tap count");
using lanczos::kTaps;

struct LanczosRows::State {
    // The geometry the plan was made for.
    KitSize srcSize{};
    int srcStep = 0;
    KitRect srcRoi{};
    KitSize dstSize{};
    double xFactor = 0.0;
    double yFactor = 0.0;
    bool planned = false;

    int columns = 0;  // destination columns and rows written
    int rows = 0;
    int paddedColumns = 0;

    // Horizontal taps by tap, then by column (see lanczos::TRowFilter).
    std::vector<int32_t> index;
    std::vector<float> weight;
    std::vector<int32_t> windowBase;
    std::vector<int32_t> relative;
    lanczos::TRowFilter filter{};

    // Vertical taps: destination row j reads filtered rows rowSlot[6j + t]
    // with rowWeight[6j + t].
    std::vector<int32_t> rowSlot;
    std::vector<float> rowWeight;
    int firstRow = 0;  // the source row of filtered row 0
    int rowCount = 0;

    std::vector<float> filtered;  // rowCount rows of paddedColumns floats
    float* dst = nullptr;
    int dstStep = 0;
    bool ready = false;
};

namespace {

lanczos::TFilterRows FilterRowsOf(SimdLevel level) {
    switch (level) {
        case SimdLevel::kAvx512: return lanczos::FilterRowsAvx512;
        case SimdLevel::kAvx2: return lanczos::FilterRowsAvx2;
        case SimdLevel::kBaseline: break;
    }
    return lanczos::FilterRowsBaseline;
}

lanczos::TCombineRow CombineRowOf(SimdLevel level) {
    switch (level) {
        case SimdLevel::kAvx512: return lanczos::CombineRowAvx512;
        case SimdLevel::kAvx2: return lanczos::CombineRowAvx2;
        case SimdLevel::kBaseline: break;
    }
    return lanczos::CombineRowBaseline;
}

// How many consecutive columns one permute serves, and how many source
// columns it selects from, at a level.
int WindowLanes(SimdLevel level) {
    switch (level) {
        case SimdLevel::kAvx512: return 16;
        case SimdLevel::kAvx2: return 8;
        case SimdLevel::kBaseline: break;
    }
    return 0;
}

int WindowWidth(SimdLevel level) {
    return level == SimdLevel::kAvx512 ? 32 : WindowLanes(level);
}

// Whether every source pixel that a tap reads is finite.  Sums of finite
// values can only make the processor's one default NaN (from inf - inf or
// 0 * inf), and whichever operand order a compiler picks then gives the same
// bits; a NaN or an infinity in the source would make the result's NaN bits
// depend on that order, so such a source goes to the plain resize.
bool AllFinite(const float* src, int srcStep, int firstRow, int rowCount,
               const std::vector<int32_t>& columns) {
    const auto [lowest, highest] = std::minmax_element(columns.begin(), columns.end());
    for (int r = firstRow; r < firstRow + rowCount; ++r) {
        const float* row = reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(src) +
                                                          static_cast<ptrdiff_t>(r) * srcStep);
        for (int c = *lowest; c <= *highest; ++c) {
            if (!std::isfinite(row[c])) return false;
        }
    }
    return true;
}

}  // namespace

LanczosRows::LanczosRows(SimdLevel level) : level_(level), state_(std::make_unique<State>()) {}

LanczosRows::~LanczosRows() = default;

bool LanczosRows::Ready() const {
    return state_->ready;
}

int LanczosRows::Columns() const {
    return state_->columns;
}

int LanczosRows::Rows() const {
    return state_->rows;
}

int LanczosRows::Prepare(const float* src, KitSize srcSize, int srcStep, KitRect srcRoi,
                         float* dst, int dstStep, KitSize dstSize, double xFactor,
                         double yFactor) {
    state_->ready = false;
    const int status = resample::CheckResize(src, srcSize, srcStep, srcRoi, dst, dstStep, dstSize,
                                             xFactor, yFactor, kitInterLanczos, 4, 4);
    if (status != kitNoErr) return status;
    const int planned = Plan(src, srcSize, srcStep, srcRoi, dstSize, xFactor, yFactor);
    state_->dst = dst;
    state_->dstStep = dstStep;
    return planned;
}

int LanczosRows::PrepareTaps(const float* src, KitSize srcSize, int srcStep, KitRect srcRoi,
                             KitSize dstSize, double xFactor, double yFactor) {
    state_->ready = false;
    state_->dst = nullptr;
    // Resize32fC1's checks, but for a destination, of which there is none.
    const int status = resample::CheckResize(src, srcSize, srcStep, srcRoi, src, INT_MAX / 4 * 4,
                                             dstSize, xFactor, yFactor, kitInterLanczos, 4, 4);
    if (status != kitNoErr) return status;
    return Plan(src, srcSize, srcStep, srcRoi, dstSize, xFactor, yFactor);
}

int LanczosRows::Plan(const float* src, KitSize srcSize, int srcStep, KitRect srcRoi,
                      KitSize dstSize, double xFactor, double yFactor) {
    State& s = *state_;
    const int width = std::min(srcRoi.width, srcSize.width - srcRoi.x);
    const int height = std::min(srcRoi.height, srcSize.height - srcRoi.y);
    const int columns = resample::OutputExtent(width, xFactor, dstSize.width);
    const int rows = resample::OutputExtent(height, yFactor, dstSize.height);
    if (columns == 0 || rows == 0) return kitResizeNoOperationErr;
    if (resample::EffectiveKernel(kitInterLanczos, width, height) != resample::kLanczos) {
        return kitNoErr;
    }

    try {
        const bool samePlan = s.planned && s.srcSize.width == srcSize.width &&
                              s.srcSize.height == srcSize.height && s.srcStep == srcStep &&
                              s.srcRoi.x == srcRoi.x && s.srcRoi.y == srcRoi.y &&
                              s.srcRoi.width == srcRoi.width && s.srcRoi.height == srcRoi.height &&
                              s.dstSize.width == dstSize.width &&
                              s.dstSize.height == dstSize.height && s.xFactor == xFactor &&
                              s.yFactor == yFactor;
        if (!samePlan) {
            s.planned = false;
            resample::AxisPlan across;
            resample::AxisPlan down;
            resample::PlanAxis(resample::kLanczos, srcRoi.x, width, srcSize.width, xFactor,
                               columns, across);
            resample::PlanAxis(resample::kLanczos, srcRoi.y, height, srcSize.height, yFactor,
                               rows, down);

            // Horizontal taps by tap and column; the padding columns repeat
            // the last column's taps with weight 0 and so filter to +0 (every
            // tap they read is finite).  They reach past the destination's
            // width, so that a caller summing whole vectors of a row reads
            // zeros where the resize writes nothing.
            const int padded = (std::max(columns, dstSize.width) + kColumnBlock) / kColumnBlock *
                               kColumnBlock;
            s.index.assign(static_cast<size_t>(kTaps) * padded, 0);
            s.weight.assign(static_cast<size_t>(kTaps) * padded, 0.0f);
            for (int i = 0; i < padded; ++i) {
                const size_t from = static_cast<size_t>(std::min(i, columns - 1)) * kTaps;
                for (int t = 0; t < kTaps; ++t) {
                    s.index[static_cast<size_t>(t) * padded + i] = across.source[from + t];
                    if (i < columns) {
                        s.weight[static_cast<size_t>(t) * padded + i] = across.weight[from + t];
                    }
                }
            }
            // Windows for the permutes: the block's taps must lie within
            // WindowWidth columns that start inside the row.
            const int lanes = WindowLanes(level_);
            const int windowWidth = WindowWidth(level_);
            s.windowBase.assign(lanes > 0 ? static_cast<size_t>(padded / lanes) : 0, -1);
            s.relative.assign(static_cast<size_t>(kTaps) * padded, 0);
            for (int block = 0; lanes > 0 && block < padded / lanes; ++block) {
                int lowest = srcSize.width;
                int highest = -1;
                for (int t = 0; t < kTaps; ++t) {
                    for (int i = block * lanes; i < (block + 1) * lanes; ++i) {
                        const int c = s.index[static_cast<size_t>(t) * padded + i];
                        lowest = std::min(lowest, c);
                        highest = std::max(highest, c);
                    }
                }
                const int base = std::min(lowest, srcSize.width - windowWidth);
                if (base < 0 || highest - base >= windowWidth) continue;
                s.windowBase[static_cast<size_t>(block)] = base;
                for (int t = 0; t < kTaps; ++t) {
                    for (int i = block * lanes; i < (block + 1) * lanes; ++i) {
                        const size_t at = static_cast<size_t>(t) * padded + i;
                        s.relative[at] = s.index[at] - base;
                    }
                }
            }
            s.filter.columns = padded;
            s.filter.windowLanes = lanes;
            s.filter.windowBase = s.windowBase.data();
            for (int t = 0; t < kTaps; ++t) {
                s.filter.index[t] = s.index.data() + static_cast<size_t>(t) * padded;
                s.filter.weight[t] = s.weight.data() + static_cast<size_t>(t) * padded;
                s.filter.relative[t] = s.relative.data() + static_cast<size_t>(t) * padded;
            }

            // Vertical taps, as slots of the filtered rows.
            const auto [lowest, highest] = std::minmax_element(down.source.begin(), down.source.end());
            s.firstRow = *lowest;
            s.rowCount = *highest - *lowest + 1;
            s.rowSlot.resize(down.source.size());
            for (size_t t = 0; t < down.source.size(); ++t) s.rowSlot[t] = down.source[t] - s.firstRow;
            s.rowWeight = down.weight;

            s.columns = columns;
            s.rows = rows;
            s.paddedColumns = padded;
            s.srcSize = srcSize;
            s.srcStep = srcStep;
            s.srcRoi = srcRoi;
            s.dstSize = dstSize;
            s.xFactor = xFactor;
            s.yFactor = yFactor;
            s.filtered.resize(static_cast<size_t>(s.rowCount) * padded);
            s.planned = true;
        }
    } catch (...) {
        // Only the working memory can fail, before anything is written.
        s.planned = false;
        return kitMemAllocErr;
    }

    if (!AllFinite(src, srcStep, s.firstRow, s.rowCount, s.index)) return kitNoErr;
    FilterRowsOf(level_)(s.filter, src, srcStep, s.firstRow, s.rowCount, s.filtered.data(),
                         s.paddedColumns);
    s.ready = true;
    return kitNoErr;
}

void LanczosRows::WriteRow(int j) const {
    const State& s = *state_;
    ComputeRow(j, reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(s.dst) +
                                           static_cast<ptrdiff_t>(j) * s.dstStep));
}

void LanczosRows::RowTaps(int j, const float* rows[kTaps], float weights[kTaps]) const {
    const State& s = *state_;
    for (int t = 0; t < kTaps; ++t) {
        const size_t tap = static_cast<size_t>(j) * kTaps + t;
        rows[t] = s.filtered.data() + static_cast<size_t>(s.rowSlot[tap]) * s.paddedColumns;
        weights[t] = s.rowWeight[tap];
    }
}

int LanczosRows::RowFloats() const {
    return state_->paddedColumns;
}

void LanczosRows::ComputeRow(int j, float* out) const {
    const float* rows[kTaps];
    float weights[kTaps];
    RowTaps(j, rows, weights);
    CombineRowOf(level_)(rows, weights, state_->columns, out);
}

int LanczosRows::Resize(const float* src, KitSize srcSize, int srcStep, KitRect srcRoi,
                        float* dst, int dstStep, KitSize dstSize, double xFactor,
                        double yFactor) {
    const int status =
        Prepare(src, srcSize, srcStep, srcRoi, dst, dstStep, dstSize, xFactor, yFactor);
    if (status != kitNoErr) return status;
    if (!Ready()) {
        return Resize32fC1(src, srcSize, srcStep, srcRoi, dst, dstStep, dstSize, xFactor,
                           yFactor, kitInterLanczos);
    }
    for (int j = 0; j < Rows(); ++j) WriteRow(j);
    return kitNoErr;
}

}  // namespace kit
