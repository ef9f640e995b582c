// LanczosRows' kernels for AVX-512 (16 float lanes); ImageKit/CMakeLists.txt
// compiles this file for AVX-512 F, BW, DQ and VL.
#define QUINDO_SIMD_NS avx512
#define LANCZOS_LEVEL Avx512
#include "ResizeLanczosFastKernel.h"
