// The fast step's kernel for AVX-512 (16 float lanes); WaveLib/CMakeLists.txt
// compiles this file for AVX-512 F, BW, DQ and VL.
#define QUINDO_SIMD_NS avx512
#define STEP_KERNEL_NAME StepAvx512
#include "StepFastKernel.h"
