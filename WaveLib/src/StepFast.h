// The fast step.  It computes exactly what the reference step computes
// (Step.cpp), with these savings:
//
// - The state a step carries over to the next, each node's position and
//   velocity, is held in lanes: one array per coordinate over the nodes in
//   grid order (TSurfaceLanes).  Steps of a replay run on the lanes alone;
//   only the last one writes its results into gWorkGrid's node records,
//   because every earlier step's spring forces, drop pulls, force sums and
//   accelerations are overwritten by the next step before anything reads
//   them.
// - Each spring is evaluated once for both of its nodes.  The force on the
//   neighbour m from node n is float(v' * k) with v' = position(m) -
//   position(n), and k, the scale of the force law, depends on v only
//   through x^2 + y^2 of v and of v shortened by q, which are the same for v'
//   (v' is -v exactly, or +0 where v is +0).  Forming v' by its own
//   subtraction, rather than negating v, keeps the sign of every zero.
// - The spring, length and square-root arithmetic runs in vector lanes:
//   single operations in float lanes, the sums of two squares in double
//   lanes (see ImageKit/SimdLanes.h).
// - The drop pull's log and exp, which the reference takes from the math
//   library in double and rounds to float, run (with AVX2 and AVX-512) in
//   double lanes accurate enough that their float rounding can differ from
//   the library's only next to a rounding boundary; there, and outside the
//   ranges where that holds, the library decides (StepFastKernel.h gives
//   the bound).
// - The kernel writes the inner nodes' records itself, turning its
//   row-by-row lanes round by small transposes, and spreads those stores,
//   which wait on memory, over the next column's arithmetic.
//
// The results are the reference bits whenever no value that the step stores
// is a NaN: every other value, signed zeros and infinities included, is the
// same correctly rounded result of the same operands.  A NaN's sign and
// payload depend on which operand a processor propagates, so a step that
// produces one reports it, and the caller runs the reference step instead.
#pragma once

#include <cstdint>

#include "Grid.h"
#include "ImageKit/Simd.h"

// The widest vector is 16 lanes; a loop over a column's rows may read and
// write up to 15 lanes past its last row, into this padding.
constexpr int kLanePadding = 32;
constexpr int kPaddedNodes = kGridNodes + kLanePadding;
constexpr int kColumnRows = 96;     // rows 0..80 of one column, and the padding lanes
constexpr int kSpringEntries = 25;  // (2R + 1)^2 spring entries at the neighbour radius R = 2

// What one step hands to the next: positions and velocities, x and y, of
// every node, node (i, j) at index i * 81 + j.
struct TSurfaceLanes {
    alignas(64) float x[kPaddedNodes];
    alignas(64) float y[kPaddedNodes];
    alignas(64) float vx[kPaddedNodes];
    alignas(64) float vy[kPaddedNodes];
};

// The settings that the node pass reads, as the reference step has them
// after its settings refresh.
struct TStepSettings {
    float stiffness;
    float maxStretch;
    float restLength;
    float softening;
    float dropGain;
    float dropExponent;
    float damping;
    float dropX;  // the whole-pixel drop point
    float dropY;
    bool dropNow;
};

// The results of the node pass for one column, by row: spring entry k of
// node (i, j) is springX[k][j], springY[k][j].  Entry 12 is always zero.
struct TStepColumn {
    alignas(64) float springX[kSpringEntries][kColumnRows];
    alignas(64) float springY[kSpringEntries][kColumnRows];
    alignas(64) float dropX[kColumnRows];
    alignas(64) float dropY[kColumnRows];
    alignas(64) float sumX[kColumnRows];
    alignas(64) float sumY[kColumnRows];
    alignas(64) float accelerationX[kColumnRows];
    alignas(64) float accelerationY[kColumnRows];
};

// Working memory of the kernel: the columns whose springs are being filled,
// in a ring of four (a column's last entries come from the column two to
// its right, and a finished column is kept while the next one's springs are
// evaluated), and each node's distance to the drop point and the fall-off
// of its pull.
struct TStepScratch {
    TStepColumn columns[4];
    alignas(64) float pullDistance[kPaddedNodes];
    alignas(64) float pullFalloff[kPaddedNodes];
};

// Called once for each of columns 1..99, in order, once its results are
// final: inner columns with their TStepColumn, and `next` holding the new
// positions and velocities.  The inner nodes' records are written by then.
using TColumnSink = void (*)(void* context, int column, const TStepColumn& results,
                             const TSurfaceLanes& next);

// One node pass and position pass from `now` into `next` (which must not be
// `now`): every node of `next` is written, the nodes that do not move with
// their old values.  inverseMass holds float(1 / mass) of every node.  With
// a sink, the kernel also writes the inner nodes' records (position to
// springForce[24]) into `records`, gWorkGrid's nodes.  Returns false when a
// stored value is a NaN; `next` and whatever was written are then not the
// reference results.
using TStepKernel = bool (*)(const TStepSettings& settings, const TSurfaceLanes& now,
                             const float* inverseMass, TSurfaceLanes& next,
                             TStepScratch& scratch, TColumnSink sink, void* sinkContext,
                             TGridNode* records);

namespace stepfast {
bool StepBaseline(const TStepSettings&, const TSurfaceLanes&, const float*, TSurfaceLanes&,
                  TStepScratch&, TColumnSink, void*, TGridNode*);
bool StepAvx2(const TStepSettings&, const TSurfaceLanes&, const float*, TSurfaceLanes&,
              TStepScratch&, TColumnSink, void*, TGridNode*);
bool StepAvx512(const TStepSettings&, const TSurfaceLanes&, const float*, TSurfaceLanes&,
                TStepScratch&, TColumnSink, void*, TGridNode*);
// float(std::log(double(x[k]))) and float(std::exp(double(x[k]))) for k <
// count, as the AVX2 and AVX-512 kernels form them for the drop pull: in
// vector lanes, with the math library deciding the lanes that the lanes'
// accuracy cannot.  (The baseline kernel calls the library for every node,
// which is faster than two double lanes; its version here is the same code
// at four lanes.)
namespace baseline {
void LogFloats(const float* x, float* out, int count);
void ExpFloats(const float* x, float* out, int count);
}  // namespace baseline
namespace avx2 {
void LogFloats(const float* x, float* out, int count);
void ExpFloats(const float* x, float* out, int count);
}  // namespace avx2
namespace avx512 {
void LogFloats(const float* x, float* out, int count);
void ExpFloats(const float* x, float* out, int count);
}  // namespace avx512
}  // namespace stepfast

using TFloatFunction = void (*)(const float* x, float* out, int count);
TFloatFunction LogFloatsOf(kit::SimdLevel level);
TFloatFunction ExpFloatsOf(kit::SimdLevel level);

// The kernel of a level.
TStepKernel StepKernelOf(kit::SimdLevel level);

// The settings in force (after ApplyFrameSettings), for the kernel.
TStepSettings CurrentStepSettings();

// Positions and velocities of every node of `grid` into lanes, and
// float(1 / mass) of every node.
void LoadSurfaceLanes(const TNodeGrid& grid, TSurfaceLanes& lanes, float* inverseMass);

// Writes positions and velocities from lanes into gWorkGrid (z = 0).
void StoreSurfaceLanes(const TSurfaceLanes& lanes);

// One node pass and position pass of gWorkGrid from `now`, which must hold
// gWorkGrid's positions and velocities, with the settings in force: the
// kernel of `level` writes every result into gWorkGrid and, unless `next` is
// null, the new state into `next`.  Where the kernel meets a NaN the
// reference pass runs instead; the result is then false and `next` is not
// written.
bool NodePassFast(kit::SimdLevel level, const TSurfaceLanes& now, const float* inverseMass,
                  TSurfaceLanes* next);

// The same pass on the lanes alone, gWorkGrid untouched: for the steps of a
// replay whose results the next step overwrites.  False when it met a NaN
// (`next` is then not the reference state).
bool LanePassFast(kit::SimdLevel level, const TSurfaceLanes& now, const float* inverseMass,
                  TSurfaceLanes& next);
