/*
 * Reports which vector instruction levels the running processor offers: SimdLevelSupported checks
 * one level against the processor's feature flags, and BestSimdLevel picks the widest level that
 * is supported.
 */
#include "ImageKit/Simd.h"

namespace kit {

bool SimdLevelSupported(SimdLevel level) {
    // __builtin_cpu_supports also checks that the operating system saves the
    // wider registers.
    switch (level) {
        case SimdLevel::kBaseline:
            return true;
        case SimdLevel::kAvx2:
            return __builtin_cpu_supports("avx2");
        case SimdLevel::kAvx512:
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                   __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
    }
    return false;
}

SimdLevel BestSimdLevel() {
    // Computed once, on the first call, and thread-safely as a function-local static; later calls
    // return the cached level.
    static const SimdLevel best = SimdLevelSupported(SimdLevel::kAvx512) ? SimdLevel::kAvx512
                                  : SimdLevelSupported(SimdLevel::kAvx2) ? SimdLevel::kAvx2
                                                                          : SimdLevel::kBaseline;
    return best;
}

}  // namespace kit
