// The plug-in's only export: every host command arrives here and goes to its
// handler.
#include "quindoWave.h"

#include "Boundary.h"
#include "Commands.h"

using namespace quindo;

// Sends each host command to its handler by number, the whole dispatch running inside
// CallAtBoundary, whose PF_Err result is what the host receives; only about, global setup,
// parameter setup and render have handlers.
extern "C" QUINDO_WAVE_ENTRY PF_Err EntryPointFunc(PF_Cmd cmd, PF_InData* in_data,
                                                   PF_OutData* out_data, PF_ParamDef* params[],
                                                   PF_LayerDef* output, void* /*extra*/) {
    return CallAtBoundary([&]() -> PF_Err {
        switch (static_cast<A_u_long>(cmd)) {
            case PF_Cmd_ABOUT: return About(in_data, out_data, params, output);
            case PF_Cmd_GLOBAL_SETUP: return GlobalSetup(in_data, out_data, params, output);
            case PF_Cmd_PARAMS_SETUP: return ParamsSetup(in_data, out_data, params, output);
            case PF_Cmd_RENDER: return Render(in_data, out_data, params, output);
            // Every other command is answered with PF_Err_NONE and no work, so the host treats it
            // as handled.
            default: return PF_Err_NONE;
        }
    });
}
