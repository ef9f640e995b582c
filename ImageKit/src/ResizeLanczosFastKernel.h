// The kernels of LanczosRows, written once for every instruction-set level:
// each ResizeLanczosFast<Level>.cpp defines QUINDO_SIMD_NS and LANCZOS_LEVEL
// and includes this file.  Sums are formed exactly as the plain resize forms
// them (see Resize.cpp): from 0.0f, tap after tap, sum + weight * value in
// float; only the lanes run across independent outputs.
#include <cstddef>
#include <cstring>

#include "ImageKit/SimdLanes.h"
#include "ResizeLanczosFast.h"

#define LANCZOS_JOIN2(a, b) a##b
#define LANCZOS_JOIN(a, b) LANCZOS_JOIN2(a, b)

namespace kit::lanczos {

namespace QUINDO_SIMD_NS {

namespace {

using namespace kit::lanes::QUINDO_SIMD_NS;

const float* RowAt(const float* base, int step, int row) {
    return reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(base) +
                                          static_cast<ptrdiff_t>(row) * step);
}

// The source values of tap t for the columns from i, from the window when
// the block has one.
inline VFloat Tap(const TRowFilter& f, const float* row, int t, int i, int window) {
#if defined(__AVX512F__)
    if (window >= 0) {
        const __m512 lo = _mm512_loadu_ps(row + window);
        const __m512 hi = _mm512_loadu_ps(row + window + 16);
        const __m512i at = _mm512_loadu_si512(f.relative[t] + i);
        return reinterpret_cast<VFloat>(_mm512_permutex2var_ps(lo, at, hi));
    }
#elif defined(__AVX2__)
    if (window >= 0) {
        const __m256 values = _mm256_loadu_ps(row + window);
        const __m256i at =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(f.relative[t] + i));
        return reinterpret_cast<VFloat>(_mm256_permutevar8x32_ps(values, at));
    }
#else
    (void)window;
#endif
    return GatherFloat(row, LoadInt(f.index[t] + i));
}

}  // namespace

}  // namespace QUINDO_SIMD_NS

void LANCZOS_JOIN(FilterRows, LANCZOS_LEVEL)(const TRowFilter& filter, const float* src,
                                              int srcStep, int firstRow, int rowCount,
                                              float* filtered, int stride) {
    using namespace QUINDO_SIMD_NS;
    // A copy of the plan, which the stores below cannot reach: the compiler
    // then keeps its pointers in registers instead of reloading them after
    // every store.
    const TRowFilter f = filter;
    for (int r = 0; r < rowCount; ++r) {
        const float* row = RowAt(src, srcStep, firstRow + r);
        float* out = filtered + static_cast<ptrdiff_t>(r) * stride;
        for (int i = 0; i < f.columns; i += kLanes) {
            const int window = f.windowLanes == kLanes ? f.windowBase[i / kLanes] : -1;
            VFloat sum = SplatFloat(0.0f);
            for (int t = 0; t < kTaps; ++t) {
                sum = sum + LoadFloat(f.weight[t] + i) * Tap(f, row, t, i, window);
            }
            StoreFloat(out + i, sum);
        }
    }
}

void LANCZOS_JOIN(CombineRow, LANCZOS_LEVEL)(const float* const rows[kTaps],
                                              const float weights[kTaps], int columns,
                                              float* out) {
    using namespace QUINDO_SIMD_NS;
    const float* const r0 = rows[0];
    const float* const r1 = rows[1];
    const float* const r2 = rows[2];
    const float* const r3 = rows[3];
    const float* const r4 = rows[4];
    const float* const r5 = rows[5];
    static_assert(kTaps == 6, "one row pointer a tap");
    const VFloat w0 = SplatFloat(weights[0]);
    const VFloat w1 = SplatFloat(weights[1]);
    const VFloat w2 = SplatFloat(weights[2]);
    const VFloat w3 = SplatFloat(weights[3]);
    const VFloat w4 = SplatFloat(weights[4]);
    const VFloat w5 = SplatFloat(weights[5]);
    auto combine = [&](int i) {
        VFloat sum = SplatFloat(0.0f) + w0 * LoadFloat(r0 + i);
        sum = sum + w1 * LoadFloat(r1 + i);
        sum = sum + w2 * LoadFloat(r2 + i);
        sum = sum + w3 * LoadFloat(r3 + i);
        sum = sum + w4 * LoadFloat(r4 + i);
        return sum + w5 * LoadFloat(r5 + i);
    };
    int i = 0;
    for (; i + kLanes <= columns; i += kLanes) StoreFloat(out + i, combine(i));
    if (i < columns) {
        const VFloat last = combine(i);
        std::memcpy(out + i, &last, sizeof(float) * static_cast<size_t>(columns - i));
    }
}

}  // namespace kit::lanczos
