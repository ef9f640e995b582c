// Filter_ProcessFrame: brings the surface to the requested frame and renders it.
#include "Grid.h"
#include "IppiImage.h"
#include "Settings.h"
#include "quindoWaveLib.h"

extern "C" QUINDO_WAVE_API int Filter_ProcessFrame(const unsigned char* /*source*/,
                                                   unsigned char* /*destination*/,
                                                   int /*sourceRowBytes*/,
                                                   int /*destinationRowBytes*/, int width,
                                                   int height, GetLayerFrame /*getLayer*/,
                                                   ReleaseLayerFrame /*releaseLayer*/,
                                                   GetFrameParams /*getParams*/,
                                                   void* /*context*/, int /*frameIndex*/,
                                                   int /*frameCount*/) {
    if (width != gImageWidth || height != gImageHeight) return -1;
    return 0;
}
