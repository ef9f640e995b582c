// The engine's exported set-up functions.  Filter_ProcessFrame lives with the
// frame sequencing.
#include "Grid.h"
#include "IppiImage.h"
#include "Settings.h"
#include "quindoWaveLib.h"

namespace {

// Sizes the node-displacement and output pictures and lays the surface at
// rest for the current frame size.  Afterwards no frame counts as simulated,
// so the next request replays from the new initial surface.
void SetUpSurface() {
    gDispX.Allocate(kGridColumns, kGridRows);
    gDispY.Allocate(kGridColumns, kGridRows);
    gOutputImage.Allocate(gImageWidth, gImageHeight);
    ResetSurface(gImageWidth, gImageHeight);
    gLastFrame = 0;
}

}  // namespace

extern "C" QUINDO_WAVE_API int Filter_InitPlugin(void) {
    gLastFrame = 0;
    return 0;
}

extern "C" QUINDO_WAVE_API int Filter_SetParameters(int width, int height, int /*rowBytes*/,
                                                    float dropX, float dropY, float /*density*/,
                                                    float strength, float viscosity,
                                                    float tension, float resistance,
                                                    float inertia, float light) {
    gRestLength = 0.0f;
    gDropExponent = 4.0f;
    gNeighbourRadius = 2;
    gImageWidth = width;
    gImageHeight = height;
    DeriveSettings(dropX, dropY, strength, viscosity, tension, resistance, inertia);
    gLightGain = static_cast<float>(static_cast<double>(light) * 0.5);
    // The surface and pictures are laid out for one frame size.  Besides the
    // first call (no frame simulated yet), a new frame size lays them out
    // anew: nothing may walk a picture of the old size.
    const bool sizeChanged = gOutputImage.width != width || gOutputImage.height != height ||
                             gOutputImage.buffer == nullptr;
    if (gLastFrame == 0 || sizeChanged) SetUpSurface();
    return 0;
}

extern "C" QUINDO_WAVE_API int Filter_FinalizePlugin(void) {
    return 0;
}
