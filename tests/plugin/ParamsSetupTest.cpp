// Parameter setup: nine declarations in index order, each record holding its
// type, name, identifier and the fields of its type with the values of the
// table below, and zero bytes everywhere else.
#include <cstring>

#include "PluginFixture.h"

namespace {

using standin::Call;

struct Declaration {
    A_long id;
    PF_ParamType type;
    const char* name;
    uint32_t defaultBits; // sliders: the float default's bits
    double value;         // sliders: that float widened to double
};

// The double values are the float defaults widened, not the decimals: 0.95f
// is 0x3F733333 = 0.949999988079071.
const Declaration kExpected[] = {
    {1, PF_Param_LAYER, "Source layer", 0, 0},
    {2, PF_Param_POINT, "Drop Coordinate", 0, 0},
    {3, PF_Param_FLOAT_SLIDER, "Drop Density", 0x3F733333, 0.949999988079071},
    {4, PF_Param_FLOAT_SLIDER, "Drop Strength", 0x3F000000, 0.5},
    {5, PF_Param_FLOAT_SLIDER, "Viscosity", 0x3E4CCCCD, 0.20000000298023224},
    {6, PF_Param_FLOAT_SLIDER, "Tension", 0x3F000000, 0.5},
    {7, PF_Param_FLOAT_SLIDER, "Resistance", 0x3F333333, 0.699999988079071},
    {8, PF_Param_FLOAT_SLIDER, "Inertia", 0x3F000000, 0.5},
    {9, PF_Param_FLOAT_SLIDER, "Light", 0x3F19999A, 0.6000000238418579},
};

uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

template <typename T>
void Blank(T& field) {
    std::memset(&field, 0, sizeof field);
}

// Checks the expected fields of `def`, blanks them, and expects every byte
// left, padding included, to be zero.
void ExpectDeclared(PF_ParamDef def, const Declaration& e) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(def.uu.id, e.id);
    EXPECT_EQ(def.param_type, e.type);
    EXPECT_STREQ(def.name, e.name);
    Blank(def.uu.id);
    Blank(def.param_type);
    std::memset(def.name, 0, std::strlen(e.name)); // the terminator and the rest must be 0
    switch (e.type) {
        case PF_Param_LAYER:
            EXPECT_EQ(def.u.ld.dephault, PF_LayerDefault_MYSELF);
            Blank(def.u.ld.dephault);
            break;
        case PF_Param_POINT:
            EXPECT_EQ(def.u.td.restrict_bounds, 1);
            Blank(def.u.td.restrict_bounds);
            // The defaults and the values are the top-left corner: all zero.
            break;
        case PF_Param_FLOAT_SLIDER: {
            PF_FloatSliderDef& s = def.u.fs_d;
            EXPECT_EQ(s.valid_min, 0.0f);
            EXPECT_EQ(s.slider_min, 0.0f);
            EXPECT_EQ(s.valid_max, 1.0f);
            EXPECT_EQ(s.slider_max, 1.0f);
            EXPECT_EQ(s.value, e.value);
            EXPECT_EQ(Bits(s.dephault), e.defaultBits);
            EXPECT_EQ(s.precision, 1);
            EXPECT_EQ(Bits(s.curve_tolerance), 0x3D4CCCCDu); // 0.05f
            // display_flags and fs_flags are 0, checked with the rest.
            Blank(s.valid_min), Blank(s.slider_min), Blank(s.valid_max), Blank(s.slider_max);
            Blank(s.value), Blank(s.dephault), Blank(s.precision), Blank(s.curve_tolerance);
            break;
        }
    }
    PF_ParamDef allZero;
    std::memset(&allZero, 0, sizeof allZero);
    EXPECT_EQ(std::memcmp(&def, &allZero, sizeof def), 0) << "a byte outside the expected fields";
}

TEST_F(PluginTest, ParamsSetupDeclaresNineParametersExactly) {
    EXPECT_EQ(host.Send(PF_Cmd_PARAMS_SETUP), PF_Err_NONE);
    EXPECT_EQ(host.OutData().num_params, 10);

    const auto added = host.CallsOf(Call::AddParam);
    ASSERT_EQ(added.size(), 9u);
    for (std::size_t i = 0; i < added.size(); ++i) {
        EXPECT_EQ(added[i].index, -1) << "appended";
        ExpectDeclared(added[i].def, kExpected[i]);
    }
    const auto copied = host.CallsOf(Call::Strcpy);
    ASSERT_EQ(copied.size(), 9u);
    EXPECT_EQ(copied[0].text, "Source layer");
}

// A refusal ends parameter setup with the host's own code; what was declared
// stays declared and the parameter count is not set.
TEST_F(PluginTest, ParamsSetupStopsAtARefusedDeclaration) {
    host.Refuse(Call::AddParam, 4, PF_Err_INVALID_INDEX);
    PF_OutData out{};
    out.num_params = 77;

    EXPECT_EQ(EntryPointFunc(PF_Cmd_PARAMS_SETUP, &host.InData(), &out, nullptr, nullptr,
                             nullptr),
              PF_Err_INVALID_INDEX);

    EXPECT_EQ(out.num_params, 77);
    EXPECT_EQ(host.CallsOf(Call::AddParam).size(), 4u);
    ASSERT_EQ(host.Declared().size(), 3u);
    EXPECT_STREQ(host.Declared()[0].name, "Source layer");
    EXPECT_STREQ(host.Declared()[1].name, "Drop Coordinate");
    EXPECT_STREQ(host.Declared()[2].name, "Drop Density");
}

}  // namespace
