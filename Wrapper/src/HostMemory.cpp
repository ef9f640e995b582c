/*
 * Gets zero-filled, locked blocks from the host's memory suite under gPluginID, and gives them
 * back. AllocHostMemory's handle is what FreeHostMemory needs: unlock first, then free.
 */
#include "HostMemory.h"

#include "Globals.h"
#include "HostSDK/SuiteHandler.h"

namespace quindo {

void* AllocHostMemory(AEGP_MemSize size, PF_InData* in_data, AEGP_MemHandle* handle) {
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    *handle = nullptr;
    const AEGP_MemorySuite1* memory = suites.MemorySuite1();
    void* block = nullptr;
    if (memory->AEGP_NewMemHandle(gPluginID, "cannot alloc memory", size, AEGP_MemFlag_CLEAR,
                                  handle) == 0 &&
        *handle != nullptr) {
        if (memory->AEGP_LockMemHandle(*handle, &block) != 0) block = nullptr;
    }
    return block;
}

void FreeHostMemory(PF_InData* in_data, AEGP_MemHandle handle) {
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    if (handle == nullptr) return;
    const AEGP_MemorySuite1* memory = suites.MemorySuite1();
    // The free follows only a successful unlock; after a failed unlock the block stays allocated.
    if (memory->AEGP_UnlockMemHandle(handle) == 0) memory->AEGP_FreeMemHandle(handle);
}

}  // namespace quindo
