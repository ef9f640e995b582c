// The engine's process-wide settings and counters.  All start at zero when
// the library is loaded.
#pragma once

#include <cstdint>

extern int32_t gImageWidth;   // frame size of the last Filter_SetParameters
extern int32_t gImageHeight;
extern int32_t gLastFrame;    // frame whose surface gWorkGrid holds; 0 also means "none yet"

// Simulation settings, derived from a frame's settings by DeriveSettings.
extern float gDropGain;       // gain of the drop pull (negative for a positive strength)
extern float gSoftening;      // distance added before the drop pull's fall-off
extern float gStiffness;      // spring stiffness
extern float gDamping;        // factor applied to every velocity once per step
extern float gMaxStretch;     // longest spring length that enters a spring force
extern float gDropX;          // drop point in pixels, x from the left edge
extern float gDropY;          // ... and y up from the bottom edge

extern float gLightGain;        // strength of the shading: light x 0.5
extern float gRestLength;       // spring rest length, 0
extern float gDropExponent;     // exponent of the drop pull's fall-off, 4
extern int32_t gNeighbourRadius;  // how far a node's springs reach, 2
extern int32_t gDropNow;        // 1 while the current step has a drop

// Turns a frame's settings into the simulation settings above, using
// gImageHeight to turn the drop's downward y into an upward one.  Drop x and
// y are 16.16 fixed-point pixels carried in floats.
void DeriveSettings(float dropX, float dropY, float strength, float viscosity, float tension,
                    float resistance, float inertia);
