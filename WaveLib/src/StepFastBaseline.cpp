// The fast step's kernel for baseline x86-64 (SSE2, 4 float lanes).
#define QUINDO_SIMD_NS baseline
#define STEP_KERNEL_NAME StepBaseline
#include "StepFastKernel.h"
