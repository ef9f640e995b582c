// The plug-in's process-wide values, shared by every instance of the effect.
// The host sends one command at a time, so they take no lock.
#ifndef QUINDO_WAVE_GLOBALS_H
#define QUINDO_WAVE_GLOBALS_H

#include "HostSDK/HostSuites.h"

namespace quindo {

// The host's identifier for the plug-in, from global setup; 0 until then.
extern AEGP_PluginID gPluginID;

// Geometry of the input layer of the latest render; -1 after global setup.
extern A_long gFrameWidth;
extern A_long gFrameHeight;
extern A_long gFrameRowBytes;

}  // namespace quindo

#endif
