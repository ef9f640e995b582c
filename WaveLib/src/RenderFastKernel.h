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

// A channel byte b darkened by k: float(b * k) with the product in double,
// kept within 1..255 (a NaN, from a light setting that is not a number, to
// 1), truncated.
inline VInt Shade(VInt channel, VDouble k) {
    const VFloat v = Narrow(WidenInt(channel) * k);
    return Truncate(MinOr(MaxOr(v, SplatFloat(1.0f)), SplatFloat(255.0f)));
}

// The pixels of a vector, three bytes each into the picture row and four
// (alpha 255 first) into the host's row: both scratch rows with room for a
// whole vector past their end, so that lanes past the frame's width write
// only into that room.
inline void StorePixels(VInt red, VInt green, VInt blue, uint8_t* picture, unsigned char* host) {
    const VInt words = SplatInt(0xFF) | (red << 8) | (green << 16) | (blue << 24);
#if defined(__AVX512F__) || defined(__AVX2__)
    // Bytes 1..3 of each word, packed: within each 128-bit lane first, then
    // the lanes' 12-byte runs moved together.
    alignas(64) static constexpr int8_t kPack[64] = {
        1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15, -1, -1, -1, -1,
        1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15, -1, -1, -1, -1,
        1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15, -1, -1, -1, -1,
        1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15, -1, -1, -1, -1};
#endif
#if defined(__AVX512F__)
    const __m512i w = reinterpret_cast<__m512i>(words);
    const __m512i packed = _mm512_maskz_permutexvar_epi32(
        kAllLanes,
        _mm512_setr_epi32(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 3, 7, 11, 15),
        _mm512_shuffle_epi8(w, _mm512_load_si512(kPack)));
    _mm512_storeu_si512(host, w);
    _mm512_storeu_si512(picture, packed);
#elif defined(__AVX2__)
    const __m256i w = reinterpret_cast<__m256i>(words);
    const __m256i packed = _mm256_permutevar8x32_epi32(
        _mm256_shuffle_epi8(w, _mm256_load_si256(reinterpret_cast<const __m256i*>(kPack))),
        _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(host), w);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(picture), packed);
#else
    for (int k = 0; k < kLanes; ++k) {
        picture[3 * k + 0] = static_cast<uint8_t>(red[k]);
        picture[3 * k + 1] = static_cast<uint8_t>(green[k]);
        picture[3 * k + 2] = static_cast<uint8_t>(blue[k]);
    }
    std::memcpy(host, &words, sizeof words);
#endif
}

}  // namespace

}  // namespace QUINDO_SIMD_NS

void SHADE_ROW_NAME(const TShadeRow& r) {
    using namespace QUINDO_SIMD_NS;
    const size_t fieldBytes = sizeof(float) * static_cast<size_t>(r.fieldFloats);
    if (r.fieldXOut != nullptr) StreamCopy(r.fieldXOut, r.fieldX, fieldBytes);
    if (r.fieldYOut != nullptr) StreamCopy(r.fieldYOut, r.fieldY, fieldBytes);
    if (!r.shade) return;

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
    const VInt byte = SplatInt(0xFF);
    // See below: the slope term may stay in float lanes only while every
    // coordinate is below 2^26.
    const bool smallFrame = r.width <= (1 << 26) && r.height <= (1 << 26);
    const float* const fieldX = r.fieldX;
    const float* const fieldY = r.fieldY;
    const unsigned char* const source = r.source;
    const unsigned char* const ahead = r.ahead;
    uint8_t* const pictureScratch = r.pictureScratch;
    unsigned char* const hostScratch = r.hostScratch;
    for (int x = 0; x < r.width; x += kLanes) {
        // The gathers below follow the rows down the input, a pattern the
        // hardware does not foresee.
        if (ahead != nullptr) _mm_prefetch(reinterpret_cast<const char*>(ahead) + 4 * x, _MM_HINT_T0);
        const VFloat fx = ToFloat(SplatInt(x) + LaneIndex());
        const VFloat sx = Clamp(fx - LoadFloat(fieldX + x), maxX);
        const VFloat sy = Clamp(y - LoadFloat(fieldY + x), maxY);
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
        StorePixels(Shade((words >> 8) & byte, k), Shade((words >> 16) & byte, k),
                    Shade((words >> 24) & byte, k), pictureScratch + 3 * x, hostScratch + 4 * x);
    }
    StreamCopy(r.picture, r.pictureScratch, 3 * static_cast<size_t>(r.width));
    StreamCopy(r.host, r.hostScratch, 4 * static_cast<size_t>(r.width));
}

}  // namespace renderfast
