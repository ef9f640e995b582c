/*
 * Wraps single acquire and release calls on the host's basic suite. Any failure becomes
 * PF_Err_BAD_CALLBACK_PARAM, with a message in out_data flagged for the host to display.
 */
#include "HostSDK/SuiteHelper.h"

#include "HostSDK/BasicSuite.h"

namespace {

// The display flag is set even when the host gives no string callbacks; return_msg then keeps
// whatever it held before.
PF_Err ReportFailure(PF_InData* in_data, PF_OutData* out_data, const char* message) {
    out_data->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
    // The message is an argument, never the format: a '%' in it stays text.
    if (in_data->utils != nullptr) in_data->utils->ansi.sprintf(out_data->return_msg, "%s", message);
    return PF_Err_BAD_CALLBACK_PARAM;
}

}  // namespace

extern "C" PF_Err AEFX_AcquireSuite(PF_InData* in_data, PF_OutData* out_data, const char* name,
                                    int32_t version, const char* message, const void** suite) {
    *suite = nullptr;
    const SPBasicSuite* basic = in_data->pica_basicP;
    const void* acquired = nullptr;
    if (basic != nullptr && basic->AcquireSuite(name, version, &acquired) == 0 &&
        acquired != nullptr) {
        *suite = acquired;
        return PF_Err_NONE;
    }
    return ReportFailure(in_data, out_data,
                         message != nullptr ? message : "Not able to acquire AEFX Suite.");
}

extern "C" PF_Err AEFX_ReleaseSuite(PF_InData* in_data, PF_OutData* out_data, const char* name,
                                    int32_t version, const char* message) {
    const SPBasicSuite* basic = in_data->pica_basicP;
    if (basic != nullptr && basic->ReleaseSuite(name, version) == 0) return PF_Err_NONE;
    return ReportFailure(in_data, out_data,
                         message != nullptr ? message : "Not able to release AEFX Suite.");
}
