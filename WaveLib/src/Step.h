// One time step of the water surface.
#pragma once

#include <cstdint>

#include "Grid.h"
#include "quindoWaveLib.h"

// Advances gWorkGrid by one frame.  Fetches the settings of the frame at
// `offset` through getParams (once), decides from the density and gLastFrame
// (the frame before the one this step produces) whether a drop falls,
// refreshes the simulation settings, then moves the inner nodes.
void SimulateStep(GetFrameParams getParams, void* context, int32_t offset);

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
