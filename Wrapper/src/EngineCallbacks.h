// The callbacks through which the engine reads the effect's parameters at
// frames other than the one being rendered.  `context` is the PF_InData of
// the render in progress.  Each returns 0, or -1 when the host refused.
// They never throw: the engine that calls them is C.
#ifndef QUINDO_WAVE_ENGINE_CALLBACKS_H
#define QUINDO_WAVE_ENGINE_CALLBACKS_H

#include "quindoWaveLib.h"

namespace quindo {

// Writes the drop point (raw 16.16 values) and the six sliders of the frame
// at `offset` into all eight outputs.  Once a check-out is refused, that
// parameter and every later one read 0.0 and are not checked out.  Returns
// -1 only when a check-in is refused, or when no parameter record could be
// allocated (all outputs 0.0).
int GetFrameParams(void* context, int offset, float* dropX, float* dropY, float* density,
                   float* strength, float* viscosity, float* tension, float* resistance,
                   float* inertia);

// Checks out the "Source layer" frame at `offset`.  *handle is always set
// (null only when no record could be allocated, then -1) and must go to
// ReleaseLayerFrame.  With no layer chosen, width and height are 0, pixels
// null and rowBytes untouched; with the check-out refused, returns -1 and
// writes only *handle.
int GetLayerFrame(void* context, int offset, int* width, int* height, int* rowBytes,
                  void** pixels, void** handle);

// Checks the frame back in and frees its record; -1 when the check-in is
// refused or the handle is null (no host call then).
int ReleaseLayerFrame(void* context, void* handle);

}  // namespace quindo

#endif
