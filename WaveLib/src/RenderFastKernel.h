// The fast render's pixel pass, written once for every instruction-set
// level: each RenderFast<Level>.cpp defines QUINDO_SIMD_NS and
// SHADE_ROW_NAME and includes this file.  Every lane computes one output
// pixel exactly as ResampleAndShade (Render.cpp) does.
#include <cstring>

#include "ImageKit/SimdLanes.h"
#include "RenderFast.h"

namespace renderfast {

namespace QUINDO_SIMD_NS {

namespace {

using namespace kit::lanes::QUINDO_SIMD_NS;

// The 32-bit words of the host's input at the given byte offsets.
inline VInt GatherWords(const unsigned char* base, VInt offset) {
#if defined(__AVX512F__)
    return reinterpret_cast<VInt>(_mm512_mask_i32gather_epi32(
        _mm512_setzero_si512(), kAllLanes, reinterpret_cast<__m512i>(offset), base, 1));
#elif defined(__AVX2__)
    return reinterpret_cast<VInt>(_mm256_i32gather_epi32(reinterpret_cast<const int*>(base),
                                                         reinterpret_cast<__m256i>(offset), 1));
#else
    VInt words;
    for (int k = 0; k < kLanes; ++k) {
        int32_t word;
        std::memcpy(&word, base + offset[k], 4);
        words[k] = word;
    }
    return words;
#endif
}

// The reference clamp: below 0, or not a number, to 0; above max to max.
// (The max instruction gives +0 where the reference keeps -0, which x - d
// never is, and which no later step could tell from +0.)
inline VFloat Clamp(VFloat v, VFloat max) {
    return MinOr(MaxOr(v, SplatFloat(0.0f)), max);
}

// Byte n of every word, as a number: one byte shuffle (which picks within
// each 16-byte lane) where the processor has it.
inline VInt ByteOfWords(VInt words, int n) {
#if defined(__AVX512F__) || defined(__AVX2__)
    alignas(64) int8_t pick[64];
    for (int k = 0; k < 64; ++k) pick[k] = k % 4 == 0 ? static_cast<int8_t>(k % 16 + n) : -1;
#endif
#if defined(__AVX512F__)
    return reinterpret_cast<VInt>(
        _mm512_shuffle_epi8(reinterpret_cast<__m512i>(words), _mm512_load_si512(pick)));
#elif defined(__AVX2__)
    return reinterpret_cast<VInt>(_mm256_shuffle_epi8(
        reinterpret_cast<__m256i>(words), _mm256_load_si256(reinterpret_cast<const __m256i*>(pick))));
#else
    return (words >> (8 * n)) & SplatInt(0xFF);
#endif
}

// A channel byte b darkened by k: float(b * k) with the product in double,
// kept within 1..255 (a NaN, from a light setting that is not a number, to
// 1), truncated.
inline VInt Shade(VInt channel, VDouble k) {
    const VFloat v = Narrow(WidenInt(channel) * k);
    return Truncate(MinOr(MaxOr(v, SplatFloat(1.0f)), SplatFloat(255.0f)));
}

// The pixels of a vector, four bytes each with alpha 255 first.
inline void StorePixels(VInt red, VInt green, VInt blue, unsigned char* out) {
    const VInt words = SplatInt(0xFF) | (red << 8) | (green << 16) | (blue << 24);
    std::memcpy(out, &words, sizeof words);
}

// A field row's values for the lanes from column x.
struct TFieldTaps {
    const float* rows[6];
    VFloat weights[6];
};

inline TFieldTaps FieldTaps(const TFieldRow& row) {
    TFieldTaps taps;
    for (int t = 0; t < 6; ++t) {
        taps.rows[t] = row.rows[t];
        taps.weights[t] = SplatFloat(row.weights[t]);
    }
    return taps;
}

// The resize's sum from 0, tap after tap, or the field row's own values.
template <bool kCombine>
inline VFloat FieldAt(const TFieldTaps& f, int x) {
    if (!kCombine) return LoadFloat(f.rows[0] + x);
    VFloat sum = SplatFloat(0.0f) + f.weights[0] * LoadFloat(f.rows[0] + x);
    sum = sum + f.weights[1] * LoadFloat(f.rows[1] + x);
    sum = sum + f.weights[2] * LoadFloat(f.rows[2] + x);
    sum = sum + f.weights[3] * LoadFloat(f.rows[3] + x);
    sum = sum + f.weights[4] * LoadFloat(f.rows[4] + x);
    return sum + f.weights[5] * LoadFloat(f.rows[5] + x);
}

template <bool kCombine>
void ShadeRow(const TShadeRow& r) {
    const TFieldTaps fieldX = FieldTaps(r.fieldX);
    const TFieldTaps fieldY = FieldTaps(r.fieldY);
    const VFloat maxX = SplatFloat(static_cast<float>(r.width - 1));
    const VFloat maxY = SplatFloat(static_cast<float>(r.height - 1));
    const VFloat y = SplatFloat(static_cast<float>(r.y));
    const VFloat yLow = SplatFloat(0.5f * static_cast<float>(r.y));
    const VFloat yHigh = SplatFloat(2.0f * static_cast<float>(r.y));
    const VDouble one = Widen(SplatFloat(1.0f));
    const VDouble gain = Widen(SplatFloat(r.lightGain));
    const VInt lastRow = SplatInt(r.height - 1);
    const VInt lastColumn = SplatInt(r.width - 1);
    const VInt rowBytes = SplatInt(r.sourceRowBytes);
    // See below: the slope term may stay in float lanes only while every
    // coordinate is below 2^26.
    const bool smallFrame = r.width <= (1 << 26) && r.height <= (1 << 26);
    // Locals, which the stores below cannot reach (r could be, for all the
    // compiler knows).
    const int width = r.width;
    const unsigned char* const source = r.source;
    const unsigned char* const ahead = r.ahead;
    unsigned char* const host = r.host;
    unsigned char* const scratch = r.scratch;
    for (int x = 0; x < width; x += kLanes) {
        // The gathers below follow the rows down the input, a pattern the
        // hardware does not foresee.
        if (ahead != nullptr) _mm_prefetch(reinterpret_cast<const char*>(ahead) + 4 * x, _MM_HINT_T0);
        const VFloat fx = ToFloat(SplatInt(x) + LaneIndex());
        const VFloat sx = Clamp(fx - FieldAt<kCombine>(fieldX, x), maxX);
        const VFloat sy = Clamp(y - FieldAt<kCombine>(fieldY, x), maxY);
        // The displacement actually applied, summed over both axes: t =
        // float(((sx + sy) - x) - y), formed in double by the reference.
        // Where sx lies within a factor of two of x and sy of y (0 where x
        // or y is 0), sx - x and sy - y are exact in float (Sterbenz), and
        // each step of the double sum is exact as well (every value is a
        // multiple of 2^-24 below 2^28), so both round the same exact sum
        // once.  Other vectors take the double lanes.
        const VInt near = (sx >= SplatFloat(0.5f) * fx) & (sx <= SplatFloat(2.0f) * fx) &
                          (sy >= yLow) & (sy <= yHigh);
        const VFloat t = smallFrame && AllLanes(near)
                             ? (sx - fx) + (sy - y)
                             : Narrow(((Widen(sx) + Widen(sy)) - Widen(fx)) - Widen(y));
        // The fourth root of |t| in two float roots, and k kept in double.
        const VFloat q = Sqrt(Sqrt(Abs(t)));
        const VDouble k = one - gain * Widen(q);
        // Above 2^24, float(W - 1) can round up to W: the sample stays on
        // the picture's last column (row) all the same.  Picture row iy of
        // the source is host row H - 1 - iy, starting at its offset rounded
        // down to a whole pixel.
        const VInt ix = Truncate(sx);
        const VInt iy = Truncate(sy);
        const VInt column = ix > lastColumn ? lastColumn : ix;
        const VInt row = lastRow - (iy > lastRow ? lastRow : iy);
        const VInt offset = ((row * rowBytes) & SplatInt(~3)) + (column << 2);
        const VInt words = GatherWords(source, offset);
        // Whole vectors go straight to the host's row; the last one, if it
        // reaches past the frame, through the scratch row.
        unsigned char* const out = x + kLanes <= width ? host + 4 * x : scratch;
        StorePixels(Shade(ByteOfWords(words, 1), k), Shade(ByteOfWords(words, 2), k),
                    Shade(ByteOfWords(words, 3), k), out);
        if (out == scratch) std::memcpy(host + 4 * x, scratch, 4 * static_cast<size_t>(width - x));
    }
}

}  // namespace

}  // namespace QUINDO_SIMD_NS

void SHADE_ROW_NAME(const TShadeRow& r) {
    if (r.combine) {
        QUINDO_SIMD_NS::ShadeRow<true>(r);
    } else {
        QUINDO_SIMD_NS::ShadeRow<false>(r);
    }
}

}  // namespace renderfast
