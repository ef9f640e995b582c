// Instruction-set levels of the fast paths.  The build targets baseline
// x86-64; the AVX2 and AVX-512 code lives in files of its own, compiled for
// that set, and runs only where the processor has it.  Every level gives the
// same bits as the plain code: the fast paths use only operations that IEEE
// 754 rounds correctly (add, subtract, multiply, divide, square root,
// conversions), in the plain code's order, never a fused multiply-add.
#pragma once

namespace kit {

enum class SimdLevel : int {
    kBaseline = 0,  // SSE2, which every x86-64 processor has
    kAvx2 = 1,      // AVX2 (no FMA is used)
    kAvx512 = 2,    // AVX-512 F, BW, DQ and VL
};

// Whether this processor (and its operating system) runs code of `level`.
bool SimdLevelSupported(SimdLevel level);

// The highest level this processor supports.
SimdLevel BestSimdLevel();

}  // namespace kit
