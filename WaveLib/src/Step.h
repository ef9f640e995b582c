// One time step of the water surface.
#pragma once

#include <cstdint>

#include "Grid.h"
#include "quindoWaveLib.h"

// The eight values a step fetches, in the callback's order: the drop point
// (16.16 fixed-point pixels, y down) and the six settings.
struct TFrameSettings {
    float dropX, dropY, density, strength, viscosity, tension, resistance, inertia;
};

// Advances gWorkGrid by one frame.  Fetches the settings of the frame at
// `offset` through getParams (once), decides from the density and gLastFrame
// (the frame before the one this step produces) whether a drop falls,
// refreshes the simulation settings, then moves the inner nodes.  Runs the
// path of ActiveEnginePath(); every path gives the same bits.
void SimulateStep(GetFrameParams getParams, void* context, int32_t offset);

// The literal reference step, and the fast one (StepFast.cpp) at the active
// fast path's level, or at the baseline level when the plain path is active.
void SimulateStepPlain(GetFrameParams getParams, void* context, int32_t offset);
void SimulateStepFast(GetFrameParams getParams, void* context, int32_t offset);

// The two halves of a step's start.  FetchFrameSettings clears gDropNow and
// calls getParams once; ApplyFrameSettings sets gDropNow from the drop
// schedule at gLastFrame and derives the simulation settings.
TFrameSettings FetchFrameSettings(GetFrameParams getParams, void* context, int32_t offset);
void ApplyFrameSettings(const TFrameSettings& settings);

// The node pass and the position pass of the reference step over gWorkGrid,
// with the settings in force.
void NodePassPlain();

// The whole-pixel drop point of the settings in force: trunc(gDropX),
// trunc(gDropY).
TVector3 DropPoint();

// Counts the steps that SimulateStep and its two variants have run, so that
// the frame sequencing can tell whether gWorkGrid still holds the surface it
// last left there.
extern uint64_t gStepCount;

// The force of one spring on a node, given v = the node's position minus the
// neighbour's.  With rest length 0 this is -stiffness * min(|v|, maxStretch) * v.
TVector3 SpringForce(const TVector3& v);

// Springs, drop pull, force sum and damped integration of inner node (i, j),
// with the neighbour radius gNeighbourRadius.  Reads neighbour positions
// only, so the order in which nodes are visited does not change the surface.
void UpdateInnerNode(int i, int j, const TVector3& dropPoint);

// Adds every node's velocity to its position (columns 1..99, rows 1..79).
void MoveNodes();

// Whether a drop falls in the step that follows frame `lastFrame`, at the
// given density: every P = 101 - (99 density + 1) frames, P not rounded to a
// whole number of frames.
bool DropFalls(float density, int32_t lastFrame);
