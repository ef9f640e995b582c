// The fast pixel pass for baseline x86-64 (SSE2, 4 lanes).
#define QUINDO_SIMD_NS baseline
#define SHADE_ROW_NAME ShadeRowBaseline
#include "RenderFastKernel.h"
