// Global setup and the about text.
#include "Globals.h"

#include "Commands.h"
#include "Identity.h"
#include "HostSDK/SuiteHelper.h"
#include "quindoWaveLib.h"

namespace quindo {

AEGP_PluginID gPluginID = 0;
A_long gFrameWidth = 0;
A_long gFrameHeight = 0;
A_long gFrameRowBytes = 0;

namespace {

// The application identifier of the host that takes the pixel formats below
// ('PPro'); other hosts are offered none.
constexpr A_long kFormatHostId = 0x5050726F;

// Formats offered to that host, as codes whose bytes in memory spell VUya,
// BGra, vuya and bgra.
constexpr PF_PixelFormat kPixelFormats[] = {0x61795556, 0x61724742, 0x61797576, 0x61726762};

// A suite acquired through AEFX_AcquireSuite for the length of a scope.  An
// acquisition failure has already been reported to the host by then.
template <typename Suite>
class ScopedSuite {
public:
    ScopedSuite(PF_InData* in_data, PF_OutData* out_data, const char* name, int32_t version)
        : in_data_(in_data), out_data_(out_data), name_(name), version_(version) {
        const void* suite = nullptr;
        AEFX_AcquireSuite(in_data, out_data, name, version, nullptr, &suite);
        suite_ = static_cast<const Suite*>(suite);
    }
    ~ScopedSuite() {
        if (suite_ != nullptr) AEFX_ReleaseSuite(in_data_, out_data_, name_, version_, nullptr);
    }
    ScopedSuite(const ScopedSuite&) = delete;
    ScopedSuite& operator=(const ScopedSuite&) = delete;

    const Suite* operator->() const { return suite_; }
    explicit operator bool() const { return suite_ != nullptr; }

private:
    PF_InData* in_data_;
    PF_OutData* out_data_;
    const char* name_;
    int32_t version_;
    const Suite* suite_;
};

void RegisterWithHost(PF_InData* in_data, PF_OutData* out_data) {
    ScopedSuite<AEGP_UtilitySuite11> utility(in_data, out_data, kAEGPUtilitySuite,
                                             kAEGPUtilitySuiteVersion11);
    if (utility) utility->AEGP_RegisterWithAEGP(nullptr, kEffectName, &gPluginID);
}

void DeclarePixelFormats(PF_InData* in_data, PF_OutData* out_data) {
    ScopedSuite<PF_PixelFormatSuite1> formats(in_data, out_data, kPFPixelFormatSuite,
                                              kPFPixelFormatSuiteVersion1);
    if (!formats) return;
    formats->ClearSupportedPixelFormats(in_data->effect_ref);
    for (PF_PixelFormat format : kPixelFormats) {
        formats->AddSupportedPixelFormat(in_data->effect_ref, format);
    }
}

}  // namespace

PF_Err About(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* /*params*/[],
             PF_LayerDef* /*output*/) {
    in_data->utils->ansi.sprintf(out_data->return_msg, kAboutText);
    return PF_Err_NONE;
}

// The host's failures here are reported through out_data by the suite
// helpers and do not fail the command: the effect works without them.
PF_Err GlobalSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* /*params*/[],
                   PF_LayerDef* /*output*/) {
    RegisterWithHost(in_data, out_data);
    Filter_InitPlugin();
    gFrameWidth = -1;
    gFrameHeight = -1;
    gFrameRowBytes = -1;
    out_data->my_version = kPluginVersion;
    if (in_data->appl_id == kFormatHostId) DeclarePixelFormats(in_data, out_data);
    return PF_Err_NONE;
}

}  // namespace quindo
