/*
 * Acquires each host suite through the basic suite the first time it is asked for and keeps the
 * pointer in its slot, so later requests during the handler's life make no further AcquireSuite
 * call. The destructor releases only the slots that were filled, using the name and version they
 * were acquired with.
 */
#include "HostSDK/SuiteHandler.h"

AEGP_SuiteHandler::AEGP_SuiteHandler(const SPBasicSuite* basic)
    : basic_(basic),
      slots_{{kAEGPUtilitySuite, kAEGPUtilitySuiteVersion11, nullptr},
             {kPFPixelFormatSuite, kPFPixelFormatSuiteVersion1, nullptr},
             {kPFWorldTransformSuite, kPFWorldTransformSuiteVersion1, nullptr},
             {kAEGPMemorySuite, kAEGPMemorySuiteVersion1, nullptr}} {
    // The check comes after the member initializers; a throwing constructor skips the destructor,
    // so basic_ is never dereferenced there when null.
    if (basic_ == nullptr) throw A_Err{PF_Err_BAD_CALLBACK_PARAM};
}

AEGP_SuiteHandler::~AEGP_SuiteHandler() {
    for (const Slot& slot : slots_) {
        if (slot.suite != nullptr) basic_->ReleaseSuite(slot.name, slot.version);
    }
}

const void* AEGP_SuiteHandler::Acquire(int slot) const {
    Slot& s = slots_[slot];
    if (s.suite == nullptr) {
        const void* suite = nullptr;
        // A nonzero error and a null table both throw and leave the slot empty, so the destructor
        // does not release a suite that was never acquired.
        if (basic_->AcquireSuite(s.name, s.version, &suite) != 0 || suite == nullptr) {
            throw A_Err{PF_Err_BAD_CALLBACK_PARAM};
        }
        s.suite = suite;
    }
    return s.suite;
}

const AEGP_UtilitySuite11* AEGP_SuiteHandler::UtilitySuite11() const {
    return static_cast<const AEGP_UtilitySuite11*>(Acquire(kUtility));
}

const PF_PixelFormatSuite1* AEGP_SuiteHandler::PixelFormatSuite1() const {
    return static_cast<const PF_PixelFormatSuite1*>(Acquire(kPixelFormat));
}

const PF_WorldTransformSuite1* AEGP_SuiteHandler::WorldTransformSuite1() const {
    return static_cast<const PF_WorldTransformSuite1*>(Acquire(kWorldTransform));
}

const AEGP_MemorySuite1* AEGP_SuiteHandler::MemorySuite1() const {
    return static_cast<const AEGP_MemorySuite1*>(Acquire(kMemory));
}
