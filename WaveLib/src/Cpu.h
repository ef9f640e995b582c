// Which implementation of the step and the render the engine runs.  The
// plain path is the literal reference code; each fast path gives the same
// bits, and is built for one instruction-set level.  The engine creates no
// thread: the speed of a fast path comes from work saved and from vector
// lanes on one core.
#pragma once

#include "ImageKit/Simd.h"

enum class EnginePath : int {
    kPlain = 0,
    kFastBaseline = 1,
    kFastAvx2 = 2,
    kFastAvx512 = 3,
};

// Whether this processor runs `path`.
bool EnginePathSupported(EnginePath path);

// The path the engine runs: the fastest this processor supports, unless a
// test or a benchmark chose another with SetEnginePath.
EnginePath ActiveEnginePath();

// Makes the engine run `path` from now on; false, changing nothing, when the
// processor lacks it.  For tests and benchmarks.
bool SetEnginePath(EnginePath path);

// The instruction-set level of a fast path.
kit::SimdLevel SimdLevelOf(EnginePath path);
