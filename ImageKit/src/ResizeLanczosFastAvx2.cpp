// LanczosRows' kernels for AVX2 (8 float lanes); ImageKit/CMakeLists.txt
// compiles this file with -mavx2.
#define QUINDO_SIMD_NS avx2
#define LANCZOS_LEVEL Avx2
#include "ResizeLanczosFastKernel.h"
