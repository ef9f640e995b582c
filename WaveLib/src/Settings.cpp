#include "Settings.h"

int32_t gImageWidth;
int32_t gImageHeight;
int32_t gLastFrame;

float gDropGain;
float gSoftening;
float gStiffness;
float gDamping;
float gMaxStretch;
float gDropX;
float gDropY;

float gLightGain;
float gRestLength;
float gDropExponent;
int32_t gNeighbourRadius;
int32_t gDropNow;

void DeriveSettings(float dropX, float dropY, float strength, float viscosity, float tension,
                    float resistance, float inertia) {
    // Each rule runs in double from the float inputs, in the order written,
    // and is rounded once when stored.  0.001f and 0.01f are the floats
    // nearest those decimals, widened: tension 1 gives 0.02200000174343586,
    // resistance 0 gives 0.7999999523162842.
    gDropGain = static_cast<float>(-static_cast<double>(strength) * 100.0 * 10000.0);
    gSoftening = static_cast<float>(static_cast<double>(viscosity) * 25.0 + 5.0);
    gStiffness = static_cast<float>((static_cast<double>(tension) * 20.0 + 2.0) *
                                    static_cast<double>(0.001f));
    gDamping = static_cast<float>((static_cast<double>(resistance) * 15.0 + 80.0) *
                                  static_cast<double>(0.01f));
    gMaxStretch = static_cast<float>(static_cast<double>(inertia) * 10.0 + 1.0);
    gDropX = static_cast<float>(static_cast<double>(dropX) * (1.0 / 65536.0));
    gDropY = static_cast<float>(static_cast<double>(gImageHeight) -
                                static_cast<double>(dropY) / 65536.0);
}
