// The boundary between the plug-in and the host: no C++ exception may reach
// the host, which cannot catch it.  What the suite handler throws is the
// host's own error code; anything else becomes the nearest host code.
#ifndef QUINDO_WAVE_BOUNDARY_H
#define QUINDO_WAVE_BOUNDARY_H

#include <new>

#include "HostSDK/EffectTypes.h"

namespace quindo {

template <typename Handler>
PF_Err CallAtBoundary(Handler&& handler) noexcept {
    try {
        return handler();
    } catch (A_Err err) {
        return err != PF_Err_NONE ? err : PF_Err_INTERNAL_STRUCT_DAMAGED;
    } catch (const std::bad_alloc&) {
        return PF_Err_OUT_OF_MEMORY;
    } catch (...) {
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
}

}  // namespace quindo

#endif
