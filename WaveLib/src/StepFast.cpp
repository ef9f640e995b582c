// The fast step's driver: moving the surface between gWorkGrid's node
// records and lanes, writing the kernel's results back, and falling back to
// the reference pass where the kernel meets a NaN.
#include "StepFast.h"

#include <immintrin.h>

#include <cmath>
#include <cstddef>

#include "Cpu.h"
#include "Settings.h"
#include "Step.h"

namespace {

// The single step's working state: the surface before and after, and the
// kernel's scratch.  Static, like the grids: a step allocates nothing.
TSurfaceLanes gStepNow;
TSurfaceLanes gStepNext;
alignas(64) float gStepInverseMass[kPaddedNodes];
TStepScratch gStepScratch;

inline TVector3 Vector(float x, float y) {
    return {x, y, 0.0f};
}

// Writes the new positions of column i's ring nodes (columns 1, 99 and rows
// 1, 79) into gWorkGrid; the kernel writes the inner nodes' records.
void WriteRing(void* /*context*/, int i, const TStepColumn& /*results*/,
               const TSurfaceLanes& next) {
    const bool inner = i >= 2 && i <= kGridColumns - 3;
    for (int j = 1; j <= kGridRows - 2; ++j) {
        if (inner && j != 1 && j != kGridRows - 2) continue;
        const int n = i * kGridRows + j;
        gWorkGrid.nodes[n].position = Vector(next.x[n], next.y[n]);
    }
}

}  // namespace

TStepKernel StepKernelOf(kit::SimdLevel level) {
    switch (level) {
        case kit::SimdLevel::kAvx512: return stepfast::StepAvx512;
        case kit::SimdLevel::kAvx2: return stepfast::StepAvx2;
        case kit::SimdLevel::kBaseline: break;
    }
    return stepfast::StepBaseline;
}

TFloatFunction LogFloatsOf(kit::SimdLevel level) {
    switch (level) {
        case kit::SimdLevel::kAvx512: return stepfast::avx512::LogFloats;
        case kit::SimdLevel::kAvx2: return stepfast::avx2::LogFloats;
        case kit::SimdLevel::kBaseline: break;
    }
    return stepfast::baseline::LogFloats;
}

TFloatFunction ExpFloatsOf(kit::SimdLevel level) {
    switch (level) {
        case kit::SimdLevel::kAvx512: return stepfast::avx512::ExpFloats;
        case kit::SimdLevel::kAvx2: return stepfast::avx2::ExpFloats;
        case kit::SimdLevel::kBaseline: break;
    }
    return stepfast::baseline::ExpFloats;
}

TStepSettings CurrentStepSettings() {
    const TVector3 drop = DropPoint();
    return {gStiffness, gMaxStretch, gRestLength, gSoftening, gDropGain, gDropExponent,
            gDamping,   drop.x,      drop.y,      gDropNow == 1};
}

// How many records ahead LoadSurfaceLanes fetches: the loop waits on the
// cache misses alone, so enough of them must be in flight at once.
constexpr int kLoadAhead = 24;

void LoadSurfaceLanes(const TNodeGrid& grid, TSurfaceLanes& lanes, float* inverseMass) {
    // A record's position and velocity may straddle two cache lines, and its
    // mass lies next to the following record's position.
    for (int n = 0; n < kGridNodes; ++n) {
        const char* ahead = reinterpret_cast<const char*>(&grid.nodes[n]) +
                            kLoadAhead * sizeof(TGridNode);
        if (n + kLoadAhead < kGridNodes) {
            _mm_prefetch(ahead, _MM_HINT_T0);
            _mm_prefetch(ahead + 23, _MM_HINT_T0);
            _mm_prefetch(ahead + offsetof(TGridNode, mass), _MM_HINT_T0);
        }
        const TGridNode& node = grid.nodes[n];
        lanes.x[n] = node.position.x;
        lanes.y[n] = node.position.y;
        lanes.vx[n] = node.velocity.x;
        lanes.vy[n] = node.velocity.y;
        inverseMass[n] = node.mass;
    }
    // float(1 / mass), four lanes at a time: a correctly rounded quotient,
    // as the scalar division gives it.
    const __m128 one = _mm_set1_ps(1.0f);
    int n = 0;
    for (; n + 4 <= kGridNodes; n += 4) {
        _mm_storeu_ps(inverseMass + n, _mm_div_ps(one, _mm_loadu_ps(inverseMass + n)));
    }
    for (; n < kGridNodes; ++n) inverseMass[n] = 1.0f / inverseMass[n];
}

void StoreSurfaceLanes(const TSurfaceLanes& lanes) {
    for (int n = 0; n < kGridNodes; ++n) {
        TGridNode& node = gWorkGrid.nodes[n];
        node.position.x = lanes.x[n];
        node.position.y = lanes.y[n];
        node.velocity.x = lanes.vx[n];
        node.velocity.y = lanes.vy[n];
    }
}

bool NodePassFast(kit::SimdLevel level, const TSurfaceLanes& now, const float* inverseMass,
                  TSurfaceLanes* next) {
    TSurfaceLanes& out = next != nullptr ? *next : gStepNext;
    if (StepKernelOf(level)(CurrentStepSettings(), now, inverseMass, out, gStepScratch,
                            WriteRing, nullptr, gWorkGrid.nodes)) {
        return true;
    }
    // The kernel has written part of its results; the reference pass
    // rewrites every one of them, from the state it started with.
    StoreSurfaceLanes(now);
    NodePassPlain();
    return false;
}

bool LanePassFast(kit::SimdLevel level, const TSurfaceLanes& now, const float* inverseMass,
                  TSurfaceLanes& next) {
    return StepKernelOf(level)(CurrentStepSettings(), now, inverseMass, next, gStepScratch,
                               nullptr, nullptr, nullptr);
}

void SimulateStepFast(GetFrameParams getParams, void* context, int32_t offset) {
    ApplyFrameSettings(FetchFrameSettings(getParams, context, offset));
    // The kernel is written for the neighbour radius that
    // Filter_SetParameters always sets.
    if (gNeighbourRadius != 2) {
        NodePassPlain();
    } else {
        LoadSurfaceLanes(gWorkGrid, gStepNow, gStepInverseMass);
        NodePassFast(SimdLevelOf(ActiveEnginePath()), gStepNow, gStepInverseMass, nullptr);
    }
    ++gStepCount;
}
