// The nine parameters the effect declares to the host.
#include <cstring>

#include "Commands.h"
#include "ParamIndex.h"

namespace quindo {

namespace {

struct ParamDeclaration {
    ParamIndex index;
    PF_ParamType type;
    const char* name;
    float sliderDefault; // float sliders only
};

// Every slider spans 0..1; the drop point defaults to the layer's top-left
// corner and the source layer to the effect's own layer.
constexpr ParamDeclaration kDeclarations[] = {
    {SOURCE_LAYER, PF_Param_LAYER, "Source layer", 0.0f},
    {DROP_COORDINATE_POINT, PF_Param_POINT, "Drop Coordinate", 0.0f},
    {DROP_DENSITY_SLIDER, PF_Param_FLOAT_SLIDER, "Drop Density", 0.95f},
    {DROP_STRENGTH_SLIDER, PF_Param_FLOAT_SLIDER, "Drop Strength", 0.5f},
    {VISCOSITY_SLIDER, PF_Param_FLOAT_SLIDER, "Viscosity", 0.2f},
    {TENSION_SLIDER, PF_Param_FLOAT_SLIDER, "Tension", 0.5f},
    {RESISTANCE_SLIDER, PF_Param_FLOAT_SLIDER, "Resistance", 0.7f},
    {INERTIA_SLIDER, PF_Param_FLOAT_SLIDER, "Inertia", 0.5f},
    {LIGHT_SLIDER, PF_Param_FLOAT_SLIDER, "Light", 0.6f},
};
static_assert(sizeof kDeclarations / sizeof kDeclarations[0] == NUM_PARAMS - 1,
              "one declaration per parameter after the input layer");

constexpr bool NamesFit() {
    for (const ParamDeclaration& d : kDeclarations) {
        std::size_t length = 0;
        while (d.name[length] != '\0') ++length;
        if (length > PF_MAX_EFFECT_PARAM_NAME_LEN) return false;
    }
    return true;
}
static_assert(NamesFit(), "every name fits the host's name field with its terminator");

void SetTypeFields(const ParamDeclaration& d, PF_ParamDefUnion& u) {
    switch (d.type) {
        case PF_Param_LAYER:
            u.ld.dephault = PF_LayerDefault_MYSELF;
            break;
        case PF_Param_POINT:
            u.td.restrict_bounds = 1;
            u.td.x_value = u.td.x_dephault = 0;
            u.td.y_value = u.td.y_dephault = 0;
            break;
        case PF_Param_FLOAT_SLIDER:
            u.fs_d.valid_min = u.fs_d.slider_min = 0.0f;
            u.fs_d.valid_max = u.fs_d.slider_max = 1.0f;
            // The value is the float default widened, not the decimal: the
            // host then starts from exactly what the slider shows.
            u.fs_d.value = static_cast<double>(d.sliderDefault);
            u.fs_d.dephault = d.sliderDefault;
            u.fs_d.precision = 1;
            u.fs_d.display_flags = 0;
            u.fs_d.fs_flags = 0;
            u.fs_d.curve_tolerance = 0.05f;
            break;
    }
}

}  // namespace

// One record serves all nine declarations: add_param takes what it needs
// before it returns.  The record is cleared to zero bytes each time, so the
// host sees zero in every field (and padding byte) that is not set here.
PF_Err ParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* /*params*/[],
                   PF_LayerDef* /*output*/) {
    PF_ParamDef def;
    for (const ParamDeclaration& d : kDeclarations) {
        std::memset(&def, 0, sizeof def);
        def.param_type = d.type;
        in_data->utils->ansi.strcpy(def.name, d.name);
        SetTypeFields(d, def.u);
        def.uu.id = d.index;
        const PF_Err err = in_data->inter.add_param(in_data->effect_ref, -1, &def);
        if (err != PF_Err_NONE) return err;
    }
    out_data->num_params = NUM_PARAMS;
    return PF_Err_NONE;
}

}  // namespace quindo
