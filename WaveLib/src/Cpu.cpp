/*
 * Picks the engine path once, at static initialisation, from the best SIMD level the kit reports.
 * Callers may switch to any path the processor supports.
 */
#include "Cpu.h"

namespace {

EnginePath BestEnginePath() {
    switch (kit::BestSimdLevel()) {
        case kit::SimdLevel::kAvx512: return EnginePath::kFastAvx512;
        case kit::SimdLevel::kAvx2: return EnginePath::kFastAvx2;
        case kit::SimdLevel::kBaseline: break;
    }
    return EnginePath::kFastBaseline;
}

EnginePath gEnginePath = BestEnginePath();

}  // namespace

kit::SimdLevel SimdLevelOf(EnginePath path) {
    switch (path) {
        case EnginePath::kFastAvx512: return kit::SimdLevel::kAvx512;
        case EnginePath::kFastAvx2: return kit::SimdLevel::kAvx2;
        // The plain path has no level of its own and counts as baseline; EnginePathSupported
        // accepts it without asking the kit.
        case EnginePath::kPlain:
        case EnginePath::kFastBaseline: break;
    }
    return kit::SimdLevel::kBaseline;
}

bool EnginePathSupported(EnginePath path) {
    return path == EnginePath::kPlain || kit::SimdLevelSupported(SimdLevelOf(path));
}

EnginePath ActiveEnginePath() {
    return gEnginePath;
}

bool SetEnginePath(EnginePath path) {
    if (!EnginePathSupported(path)) return false;
    gEnginePath = path;
    return true;
}
