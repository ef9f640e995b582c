// The fast pixel pass for AVX-512 (16 lanes); WaveLib/CMakeLists.txt
// compiles this file for AVX-512 F, BW, DQ and VL.
#define QUINDO_SIMD_NS avx512
#define SHADE_ROW_NAME ShadeRowAvx512
#include "RenderFastKernel.h"
