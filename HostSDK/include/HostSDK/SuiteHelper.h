/* Acquiring and releasing one host suite from the basic suite, with the
 * failure reported to the user through the out-data record. */
#ifndef HOSTSDK_SUITE_HELPER_H
#define HOSTSDK_SUITE_HELPER_H

#include "HostSDK/EffectTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Gives the suite `name` of `version` in *suite (null on failure).  Without a
 * basic suite, or when the host lacks the suite, returns
 * PF_Err_BAD_CALLBACK_PARAM, sets PF_OutFlag_DISPLAY_ERROR_MESSAGE and writes
 * `message` (null: "Not able to acquire AEFX Suite.") into return_msg. */
PF_Err AEFX_AcquireSuite(PF_InData* in_data, PF_OutData* out_data, const char* name,
                         int32_t version, const char* message, const void** suite);

/* Releases a suite that AEFX_AcquireSuite gave; failing, reports like it
 * (default message "Not able to release AEFX Suite."). */
PF_Err AEFX_ReleaseSuite(PF_InData* in_data, PF_OutData* out_data, const char* name,
                         int32_t version, const char* message);

#ifdef __cplusplus
}
#endif

#endif
