// The render: the only road by which a frame reaches the engine.
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "Commands.h"
#include "EngineCallbacks.h"
#include "Globals.h"
#include "HostSDK/SuiteHandler.h"
#include "ParamIndex.h"

namespace quindo {

namespace {

struct FrameTiming {
    int index; // current time in frames, truncated toward zero
    int count; // the layer's length in frames, without sign
};

// False when the host's times give no frame number: a time step of 0, or a
// quotient beyond 32 bits (the minimum time over a step of -1, or its
// magnitude as a count).
bool TimingOf(const PF_InData& in, FrameTiming* timing) {
    if (in.time_step == 0) return false;
    const int64_t index = int64_t{in.current_time} / in.time_step;
    const int64_t count = std::llabs(int64_t{in.total_time} / in.time_step);
    constexpr int64_t kMax = std::numeric_limits<int>::max();
    if (index > kMax || count > kMax) return false;
    timing->index = static_cast<int>(index);
    timing->count = static_cast<int>(count);
    return true;
}

float SliderValue(PF_ParamDef* params[], ParamIndex index) {
    return static_cast<float>(params[index]->u.fs_d.value);
}

}  // namespace

// Hands the input geometry and today's settings to the engine, then lets the
// engine write the output, or, when the output is not the input's size, has
// the host copy the input across unchanged.  The host's pixels go to the
// engine as they are, each buffer with its own row stride.
PF_Err Render(PF_InData* in_data, PF_OutData* /*out_data*/, PF_ParamDef* params[],
              PF_LayerDef* output) {
    AEGP_SuiteHandler suites(in_data->pica_basicP);

    FrameTiming timing;
    if (!TimingOf(*in_data, &timing)) return PF_Err_BAD_CALLBACK_PARAM;

    PF_LayerDef& input = params[INPUT_LAYER]->u.ld;
    gFrameWidth = input.width;
    gFrameHeight = input.height;
    gFrameRowBytes = input.rowbytes;

    // The drop point goes as its raw 16.16 values; the engine divides.
    const PF_PointDef& drop = params[DROP_COORDINATE_POINT]->u.td;
    Filter_SetParameters(gFrameWidth, gFrameHeight, gFrameRowBytes,
                         static_cast<float>(drop.x_value), static_cast<float>(drop.y_value),
                         SliderValue(params, DROP_DENSITY_SLIDER),
                         SliderValue(params, DROP_STRENGTH_SLIDER),
                         SliderValue(params, VISCOSITY_SLIDER), SliderValue(params, TENSION_SLIDER),
                         SliderValue(params, RESISTANCE_SLIDER),
                         SliderValue(params, INERTIA_SLIDER), SliderValue(params, LIGHT_SLIDER));

    if (output->width == gFrameWidth && output->height == gFrameHeight) {
        // The engine refuses a frame it cannot hold (a row stride below four
        // bytes a pixel, a size it cannot allocate) without writing it.
        const int result = Filter_ProcessFrame(
            reinterpret_cast<const unsigned char*>(input.data),
            reinterpret_cast<unsigned char*>(output->data), input.rowbytes, output->rowbytes,
            output->width, output->height, GetLayerFrame, ReleaseLayerFrame, GetFrameParams,
            in_data, timing.index, timing.count);
        return result == 0 ? PF_Err_NONE : PF_Err_BAD_CALLBACK_PARAM;
    }
    return suites.WorldTransformSuite1()->copy(in_data->effect_ref, &input, output, nullptr,
                                               nullptr);
}

}  // namespace quindo
