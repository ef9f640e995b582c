// Vector lanes for the fast paths, as wide as the instruction set that the
// including file is compiled for: 4 float lanes on baseline x86-64 (SSE2), 8
// with AVX2, 16 with AVX-512.  A double vector has as many lanes as a float
// vector (two registers' worth), so that a float lane widens to the double
// lane of the same index.
//
// Only correctly rounded operations are offered: the arithmetic operators of
// the vector types, square roots, and conversions.  A float operation on
// float operands gives the same bits as the same operation in double rounded
// once to float (double has more than twice float's precision), which is why
// the fast paths may keep in float lanes what the plain code forms in double
// and rounds: a single sum, difference, product, quotient or square root.
// Anything longer (a sum of two products, say) is formed in double lanes.
//
// Include only from a file compiled for one level, after defining
// QUINDO_SIMD_NS to a name for that level: the helpers then live in a
// namespace of their own, so that the copies built for different levels
// never meet at link time.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#ifndef QUINDO_SIMD_NS
#error "define QUINDO_SIMD_NS before including ImageKit/SimdLanes.h"
#endif

namespace kit::lanes::QUINDO_SIMD_NS {

#if defined(__AVX512F__)
constexpr int kLanes = 16;
// AVX-512 intrinsics are used in their masked forms with every lane
// selected, which are the plain instructions: the unmasked forms pass GCC an
// undefined operand that it warns about.
constexpr __mmask16 kAllLanes = 0xFFFF;
#elif defined(__AVX2__)
constexpr int kLanes = 8;
#else
constexpr int kLanes = 4;
#endif

using VFloat = float __attribute__((vector_size(4 * kLanes)));
using VDouble = double __attribute__((vector_size(8 * kLanes)));
using VInt = int32_t __attribute__((vector_size(4 * kLanes)));    // also the mask of a float compare
using VLong = int64_t __attribute__((vector_size(8 * kLanes)));   // the mask of a double compare

inline VFloat LoadFloat(const float* p) {
    VFloat v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void StoreFloat(float* p, VFloat v) {
    std::memcpy(p, &v, sizeof v);
}

inline VInt LoadInt(const int32_t* p) {
    VInt v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void StoreInt(int32_t* p, VInt v) {
    std::memcpy(p, &v, sizeof v);
}

// Every lane x.  (Adding x to a zero vector would turn -0 into +0, and a
// lane-by-lane loop leaves GCC storing to memory and reloading.)
inline VFloat SplatFloat(float x) {
#if defined(__AVX512F__)
    return reinterpret_cast<VFloat>(_mm512_set1_ps(x));
#elif defined(__AVX2__)
    return reinterpret_cast<VFloat>(_mm256_set1_ps(x));
#else
    return reinterpret_cast<VFloat>(_mm_set1_ps(x));
#endif
}

inline VInt SplatInt(int32_t x) {
#if defined(__AVX512F__)
    return reinterpret_cast<VInt>(_mm512_set1_epi32(x));
#elif defined(__AVX2__)
    return reinterpret_cast<VInt>(_mm256_set1_epi32(x));
#else
    return reinterpret_cast<VInt>(_mm_set1_epi32(x));
#endif
}

// 0, 1, 2, ... kLanes - 1.
inline VInt LaneIndex() {
    alignas(64) static constexpr int32_t kIndex[16] = {0, 1, 2,  3,  4,  5,  6,  7,
                                                       8, 9, 10, 11, 12, 13, 14, 15};
    return LoadInt(kIndex);
}

inline VDouble Widen(VFloat v) {
    return __builtin_convertvector(v, VDouble);
}

// Rounded to the nearest float.
inline VFloat Narrow(VDouble v) {
    return __builtin_convertvector(v, VFloat);
}

// Truncated toward zero; the value must fit in 32 bits.
inline VInt Truncate(VFloat v) {
    return __builtin_convertvector(v, VInt);
}

inline VFloat ToFloat(VInt v) {
    return __builtin_convertvector(v, VFloat);
}

inline VLong WidenMask(VInt mask) {
    return __builtin_convertvector(mask, VLong);
}

// Correctly rounded, like sqrt in double rounded once to float.
inline VFloat Sqrt(VFloat v) {
#if defined(__AVX512F__)
    return reinterpret_cast<VFloat>(_mm512_maskz_sqrt_ps(kAllLanes, reinterpret_cast<__m512>(v)));
#elif defined(__AVX2__)
    return reinterpret_cast<VFloat>(_mm256_sqrt_ps(reinterpret_cast<__m256>(v)));
#else
    return reinterpret_cast<VFloat>(_mm_sqrt_ps(reinterpret_cast<__m128>(v)));
#endif
}

// v where v > floor, else floor (also where v is not a number): the
// processor's max instruction.
inline VFloat MaxOr(VFloat v, VFloat floor) {
#if defined(__AVX512F__)
    return reinterpret_cast<VFloat>(_mm512_maskz_max_ps(
        kAllLanes, reinterpret_cast<__m512>(v), reinterpret_cast<__m512>(floor)));
#elif defined(__AVX2__)
    return reinterpret_cast<VFloat>(
        _mm256_max_ps(reinterpret_cast<__m256>(v), reinterpret_cast<__m256>(floor)));
#else
    return reinterpret_cast<VFloat>(
        _mm_max_ps(reinterpret_cast<__m128>(v), reinterpret_cast<__m128>(floor)));
#endif
}

// v where v < ceiling, else ceiling (also where v is not a number).
inline VFloat MinOr(VFloat v, VFloat ceiling) {
#if defined(__AVX512F__)
    return reinterpret_cast<VFloat>(_mm512_maskz_min_ps(
        kAllLanes, reinterpret_cast<__m512>(v), reinterpret_cast<__m512>(ceiling)));
#elif defined(__AVX2__)
    return reinterpret_cast<VFloat>(
        _mm256_min_ps(reinterpret_cast<__m256>(v), reinterpret_cast<__m256>(ceiling)));
#else
    return reinterpret_cast<VFloat>(
        _mm_min_ps(reinterpret_cast<__m128>(v), reinterpret_cast<__m128>(ceiling)));
#endif
}

// Exact: every int32 is a double.
inline VDouble WidenInt(VInt v) {
    return __builtin_convertvector(v, VDouble);
}

inline VFloat Abs(VFloat v) {
    return reinterpret_cast<VFloat>(reinterpret_cast<VInt>(v) & SplatInt(0x7FFFFFFF));
}

// Lanes that are not numbers.
inline VInt IsNaN(VFloat v) {
    return v != v;
}

// Whether any lane, or every lane, of a compare's mask is set.
inline int MaskBits(VInt mask) {
#if defined(__AVX512F__)
    return _mm512_movepi32_mask(reinterpret_cast<__m512i>(mask));
#elif defined(__AVX2__)
    return _mm256_movemask_ps(reinterpret_cast<__m256>(mask));
#else
    return _mm_movemask_ps(reinterpret_cast<__m128>(mask));
#endif
}

inline bool AnyLane(VInt mask) {
    return MaskBits(mask) != 0;
}

inline bool AllLanes(VInt mask) {
    return MaskBits(mask) == (1 << kLanes) - 1;
}

// base[index[k]] in lane k.
inline VInt GatherInt(const int32_t* base, VInt index) {
#if defined(__AVX512F__)
    return reinterpret_cast<VInt>(_mm512_mask_i32gather_epi32(
        _mm512_setzero_si512(), kAllLanes, reinterpret_cast<__m512i>(index), base, 4));
#elif defined(__AVX2__)
    return reinterpret_cast<VInt>(_mm256_i32gather_epi32(
        reinterpret_cast<const int*>(base), reinterpret_cast<__m256i>(index), 4));
#else
    VInt v;
    for (int k = 0; k < kLanes; ++k) v[k] = base[index[k]];
    return v;
#endif
}

inline VFloat GatherFloat(const float* base, VInt index) {
#if defined(__AVX512F__)
    return reinterpret_cast<VFloat>(_mm512_mask_i32gather_ps(
        _mm512_setzero_ps(), kAllLanes, reinterpret_cast<__m512i>(index), base, 4));
#elif defined(__AVX2__)
    return reinterpret_cast<VFloat>(
        _mm256_i32gather_ps(base, reinterpret_cast<__m256i>(index), 4));
#else
    VFloat v;
    for (int k = 0; k < kLanes; ++k) v[k] = base[index[k]];
    return v;
#endif
}

}  // namespace kit::lanes::QUINDO_SIMD_NS
