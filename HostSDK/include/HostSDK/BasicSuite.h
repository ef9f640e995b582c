/* The host's basic suite: hands out the other suites by name and version.
 * Every suite acquired must be released with the same name and version. */
#ifndef HOSTSDK_BASIC_SUITE_H
#define HOSTSDK_BASIC_SUITE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t SPErr; /* 0: done */

typedef struct SPBasicSuite {
    SPErr (*AcquireSuite)(const char* name, int32_t version, const void** suite);
    SPErr (*ReleaseSuite)(const char* name, int32_t version);
} SPBasicSuite;

#ifdef __cplusplus
}
#endif

#endif
