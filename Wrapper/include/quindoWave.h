/* quindoWave: the effect plug-in.  The host finds it through the declaration
 * that the library carries (a resource of type "PIPL", identifier 16000) and
 * sends every command to the one exported function below.  The plug-in
 * needs the engine library (libquindoWaveLib) in its own folder. */
#ifndef QUINDO_WAVE_H
#define QUINDO_WAVE_H

#include "HostSDK/EffectTypes.h"

#if defined(_WIN32)
#  define QUINDO_WAVE_ENTRY __declspec(dllexport)
#else
#  define QUINDO_WAVE_ENTRY __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Answers PF_Cmd_ABOUT, PF_Cmd_GLOBAL_SETUP, PF_Cmd_PARAMS_SETUP and
 * PF_Cmd_RENDER; every other command returns PF_Err_NONE untouched.  Returns
 * the host's error code; no exception leaves it.  `extra` is not used. */
QUINDO_WAVE_ENTRY PF_Err EntryPointFunc(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                                        PF_ParamDef* params[], PF_LayerDef* output,
                                        void* extra);

#ifdef __cplusplus
}
#endif

#endif
