// The fast step's kernel for AVX2 (8 float lanes); WaveLib/CMakeLists.txt
// compiles this file with -mavx2.
#define QUINDO_SIMD_NS avx2
#define STEP_KERNEL_NAME StepAvx2
#include "StepFastKernel.h"
