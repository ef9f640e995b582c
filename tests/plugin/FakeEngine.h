// An engine of the tests' own, linked in place of the engine library: it
// records what the plug-in hands it and answers as told.
#ifndef TESTS_PLUGIN_FAKE_ENGINE_H
#define TESTS_PLUGIN_FAKE_ENGINE_H

#include <functional>
#include <vector>

#include "quindoWaveLib.h"

struct SetParametersCall {
    int width, height, rowBytes;
    float dropX, dropY, density, strength, viscosity, tension, resistance, inertia, light;
};

struct ProcessFrameCall {
    const unsigned char* source;
    unsigned char* destination;
    int sourceRowBytes, destinationRowBytes, width, height;
    GetLayerFrame getLayer;
    ReleaseLayerFrame releaseLayer;
    GetFrameParams getParams;
    void* context;
    int frameIndex, frameCount;
};

struct FakeEngine {
    int initCalls = 0;
    std::vector<SetParametersCall> setParameters;
    std::vector<ProcessFrameCall> processFrame;
    int processResult = 0;
    // Runs inside Filter_ProcessFrame, where the callbacks' context is live.
    std::function<void(const ProcessFrameCall&)> duringProcess;
};

extern FakeEngine gEngine;

#endif
