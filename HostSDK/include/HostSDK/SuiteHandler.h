// Access to the host's suites for the length of one command: each suite is
// acquired the first time it is asked for and released when the handler is
// destroyed.  Failures are thrown, as the host's error code (an A_Err of
// PF_Err_BAD_CALLBACK_PARAM): code using a handler must catch before
// control returns to the host.
#ifndef HOSTSDK_SUITE_HANDLER_H
#define HOSTSDK_SUITE_HANDLER_H

#include "HostSDK/BasicSuite.h"
#include "HostSDK/HostSuites.h"

class AEGP_SuiteHandler {
public:
    // Throws when `basic` is null.
    explicit AEGP_SuiteHandler(const SPBasicSuite* basic);
    ~AEGP_SuiteHandler();
    AEGP_SuiteHandler(const AEGP_SuiteHandler&) = delete;
    AEGP_SuiteHandler& operator=(const AEGP_SuiteHandler&) = delete;

    // Each throws when the host does not offer the suite.
    const AEGP_UtilitySuite11* UtilitySuite11() const;
    const PF_PixelFormatSuite1* PixelFormatSuite1() const;
    const PF_WorldTransformSuite1* WorldTransformSuite1() const;
    const AEGP_MemorySuite1* MemorySuite1() const;

private:
    struct Slot {
        const char* name;
        int32_t version;
        const void* suite; // null until acquired
    };
    enum { kUtility, kPixelFormat, kWorldTransform, kMemory, kSlotCount };

    const void* Acquire(int slot) const;

    const SPBasicSuite* basic_;
    mutable Slot slots_[kSlotCount];
};

#endif
