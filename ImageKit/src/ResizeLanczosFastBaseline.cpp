// LanczosRows' kernels for baseline x86-64 (SSE2, 4 float lanes).
#define QUINDO_SIMD_NS baseline
#define LANCZOS_LEVEL Baseline
#include "ResizeLanczosFastKernel.h"
