// Where each parameter sits, in a command's parameter array and in
// check-outs.  Index 0 is the layer the effect is applied to, supplied by the
// host; the others follow the order of declaration.
#ifndef QUINDO_WAVE_PARAM_INDEX_H
#define QUINDO_WAVE_PARAM_INDEX_H

namespace quindo {

enum ParamIndex {
    INPUT_LAYER = 0,
    SOURCE_LAYER = 1,
    DROP_COORDINATE_POINT = 2,
    DROP_DENSITY_SLIDER = 3,
    DROP_STRENGTH_SLIDER = 4,
    VISCOSITY_SLIDER = 5,
    TENSION_SLIDER = 6,
    RESISTANCE_SLIDER = 7,
    INERTIA_SLIDER = 8,
    LIGHT_SLIDER = 9,
    NUM_PARAMS = 10
};

}  // namespace quindo

#endif
