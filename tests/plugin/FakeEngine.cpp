/*
 * Stands in for the engine's C entry points, each recording into the single global gEngine for the
 * tests to inspect. Initialisation counts its calls and parameter setting appends its arguments.
 * Frame processing appends a record of its call, runs the test's optional duringProcess hook while
 * the plug-in's callbacks and context are live, then returns whatever processResult holds.
 * Finalisation does nothing and returns 0.
 */
#include "FakeEngine.h"

FakeEngine gEngine;

extern "C" int Filter_InitPlugin(void) {
    ++gEngine.initCalls;
    return 0;
}

extern "C" int Filter_SetParameters(int width, int height, int rowBytes, float dropX, float dropY,
                                    float density, float strength, float viscosity, float tension,
                                    float resistance, float inertia, float light) {
    gEngine.setParameters.push_back({width, height, rowBytes, dropX, dropY, density, strength,
                                     viscosity, tension, resistance, inertia, light});
    return 0;
}

extern "C" int Filter_ProcessFrame(const unsigned char* source, unsigned char* destination,
                                   int sourceRowBytes, int destinationRowBytes, int width,
                                   int height, GetLayerFrame getLayer,
                                   ReleaseLayerFrame releaseLayer, GetFrameParams getParams,
                                   void* context, int frameIndex, int frameCount) {
    const ProcessFrameCall call{source, destination, sourceRowBytes, destinationRowBytes,
                                width, height, getLayer, releaseLayer, getParams, context,
                                frameIndex, frameCount};
    gEngine.processFrame.push_back(call);
    // The hook is what lets a test invoke GetLayerFrame or GetFrameParams with the context the
    // plug-in passed in.
    if (gEngine.duringProcess) gEngine.duringProcess(call);
    return gEngine.processResult;
}

extern "C" int Filter_FinalizePlugin(void) {
    return 0;
}
