// The fast pixel pass for AVX2 (8 lanes); WaveLib/CMakeLists.txt compiles
// this file with -mavx2.
#define QUINDO_SIMD_NS avx2
#define SHADE_ROW_NAME ShadeRowAvx2
#include "RenderFastKernel.h"
