// Zero-filled blocks of host memory, made under the plug-in's identifier
// (global setup must have run).  Both throw the host's error code when the
// host offers no memory suite.
#ifndef QUINDO_WAVE_HOST_MEMORY_H
#define QUINDO_WAVE_HOST_MEMORY_H

#include "HostSDK/HostSuites.h"

namespace quindo {

// A new zero-filled block of `size` bytes, locked; null when the host refuses
// the block or the lock.  *handle receives the block's handle (null if none
// was made); after a refused lock the block stays allocated there.
void* AllocHostMemory(AEGP_MemSize size, PF_InData* in_data, AEGP_MemHandle* handle);

// Unlocks the block and, if that succeeded, frees it.  A null handle makes no
// host call.
void FreeHostMemory(PF_InData* in_data, AEGP_MemHandle handle);

}  // namespace quindo

#endif
