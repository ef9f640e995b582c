// One handler per host command that the plug-in answers.  Each returns the
// host's error code; the suite handler's failures may leave them as an
// exception, which the entry point turns into a code.
#ifndef QUINDO_WAVE_COMMANDS_H
#define QUINDO_WAVE_COMMANDS_H

#include "HostSDK/EffectTypes.h"

namespace quindo {

PF_Err About(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
             PF_LayerDef* output);
PF_Err GlobalSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                   PF_LayerDef* output);
PF_Err ParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                   PF_LayerDef* output);
PF_Err Render(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
              PF_LayerDef* output);

}  // namespace quindo

#endif
