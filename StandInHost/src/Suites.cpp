// The suites the stand-in host offers, and what each function does.
#include <cstdint>
#include <cstring>
#include <memory>

#include "StandInHost/Host.h"

namespace standin {

namespace {

constexpr SPErr kSuiteNotFound = 0x53214E46; // any non-zero code

A_Err RegisterCb(AEGP_GlobalRefcon refcon, const A_char* name, AEGP_PluginID* id) {
    return Host::Active().RegisterWithAEGP(refcon, name, id);
}

PF_Err AddPixelFormatCb(PF_ProgPtr ref, PF_PixelFormat format) {
    return Host::Active().AddPixelFormat(ref, format);
}

PF_Err ClearPixelFormatsCb(PF_ProgPtr ref) {
    return Host::Active().ClearPixelFormats(ref);
}

PF_Err CopyCb(PF_ProgPtr ref, PF_EffectWorld* source, PF_EffectWorld* destination,
              PF_Rect* sourceRect, PF_Rect* destinationRect) {
    return Host::Active().WorldCopy(ref, source, destination, sourceRect, destinationRect);
}

A_Err NewMemCb(AEGP_PluginID id, const A_char* what, AEGP_MemSize size, AEGP_MemFlag flags,
               AEGP_MemHandle* handle) {
    return Host::Active().NewMemHandle(id, what, size, flags, handle);
}

A_Err FreeMemCb(AEGP_MemHandle handle) {
    return Host::Active().FreeMemHandle(handle);
}

A_Err LockMemCb(AEGP_MemHandle handle, void** pointer) {
    return Host::Active().LockMemHandle(handle, pointer);
}

A_Err UnlockMemCb(AEGP_MemHandle handle) {
    return Host::Active().UnlockMemHandle(handle);
}

const AEGP_UtilitySuite11 kUtilitySuite = {RegisterCb};
const PF_PixelFormatSuite1 kPixelFormatSuite = {AddPixelFormatCb, ClearPixelFormatsCb};
const PF_WorldTransformSuite1 kWorldTransformSuite = {CopyCb};
const AEGP_MemorySuite1 kMemorySuite = {NewMemCb, FreeMemCb, LockMemCb, UnlockMemCb};

struct OfferedSuite {
    const char* name;
    int32_t version;
    const void* suite;
};

const OfferedSuite kOffered[] = {
    {kAEGPUtilitySuite, kAEGPUtilitySuiteVersion11, &kUtilitySuite},
    {kPFPixelFormatSuite, kPFPixelFormatSuiteVersion1, &kPixelFormatSuite},
    {kPFWorldTransformSuite, kPFWorldTransformSuiteVersion1, &kWorldTransformSuite},
    {kAEGPMemorySuite, kAEGPMemorySuiteVersion1, &kMemorySuite},
};

const OfferedSuite* Find(const char* name, int32_t version) {
    for (const OfferedSuite& s : kOffered) {
        if (std::strcmp(s.name, name) == 0 && s.version == version) return &s;
    }
    return nullptr;
}

bool ValidWorld(const PF_EffectWorld* w) {
    return w != nullptr && w->data != nullptr && w->width > 0 && w->height > 0 &&
           int64_t{w->rowbytes} >= int64_t{w->width} * 4;
}

}  // namespace

SPErr Host::AcquireSuite(const char* name, int32_t version, const void** suite) {
    CallRecord r{Call::AcquireSuite};
    r.text = name;
    r.value = version;
    if (const PF_Err err = Begin(std::move(r))) return err;
    const OfferedSuite* offered = Find(name, version);
    if (offered == nullptr || withheld_.count(name) != 0) return End(kSuiteNotFound);
    ++suiteBalance_[name];
    *suite = offered->suite;
    return 0;
}

SPErr Host::ReleaseSuite(const char* name, int32_t version) {
    CallRecord r{Call::ReleaseSuite};
    r.text = name;
    r.value = version;
    if (const PF_Err err = Begin(std::move(r))) return err;
    if (Find(name, version) == nullptr || SuiteBalance(name) <= 0) return End(kSuiteNotFound);
    --suiteBalance_[name];
    return 0;
}

A_Err Host::RegisterWithAEGP(AEGP_GlobalRefcon refcon, const A_char* name, AEGP_PluginID* id) {
    CallRecord r{Call::RegisterWithAEGP};
    r.text = name;
    r.flags = refcon == nullptr ? 1 : 0;
    if (const PF_Err err = Begin(std::move(r))) return err;
    *id = pluginId_;
    return PF_Err_NONE;
}

PF_Err Host::ClearPixelFormats(PF_ProgPtr ref) {
    if (const PF_Err err = Begin(CallRecord{Call::ClearPixelFormats})) return err;
    if (!OwnRef(ref)) return End(PF_Err_BAD_CALLBACK_PARAM);
    pixelFormats_.clear();
    return PF_Err_NONE;
}

PF_Err Host::AddPixelFormat(PF_ProgPtr ref, PF_PixelFormat format) {
    CallRecord r{Call::AddPixelFormat};
    r.value = format;
    if (const PF_Err err = Begin(std::move(r))) return err;
    if (!OwnRef(ref)) return End(PF_Err_BAD_CALLBACK_PARAM);
    pixelFormats_.push_back(format);
    return PF_Err_NONE;
}

// Whole worlds only: the destination is filled from the source scaled to its
// size, nearest pixel.
PF_Err Host::WorldCopy(PF_ProgPtr ref, PF_EffectWorld* source, PF_EffectWorld* destination,
                       PF_Rect* sourceRect, PF_Rect* destinationRect) {
    CallRecord r{Call::WorldCopy};
    r.pointer = destination;
    if (const PF_Err err = Begin(std::move(r))) return err;
    if (!OwnRef(ref) || sourceRect != nullptr || destinationRect != nullptr ||
        !ValidWorld(source) || !ValidWorld(destination)) {
        return End(PF_Err_BAD_CALLBACK_PARAM);
    }
    const auto* src = reinterpret_cast<const uint8_t*>(source->data);
    auto* dst = reinterpret_cast<uint8_t*>(destination->data);
    for (int64_t y = 0; y < destination->height; ++y) {
        const int64_t sy = y * source->height / destination->height;
        const uint8_t* srcRow = src + sy * source->rowbytes;
        uint8_t* dstRow = dst + y * destination->rowbytes;
        for (int64_t x = 0; x < destination->width; ++x) {
            const int64_t sx = x * source->width / destination->width;
            std::memcpy(dstRow + 4 * x, srcRow + 4 * sx, 4);
        }
    }
    return PF_Err_NONE;
}

// --- Memory -----------------------------------------------------------------

Host::Block* Host::FindBlock(AEGP_MemHandle handle) const {
    const auto it = blocks_.find(handle);
    return it == blocks_.end() ? nullptr : it->second.get();
}

int Host::Locks(AEGP_MemHandle handle) const {
    const Block* block = FindBlock(handle);
    return block == nullptr ? -1 : block->locks;
}

A_Err Host::NewMemHandle(AEGP_PluginID id, const A_char* what, AEGP_MemSize size,
                         AEGP_MemFlag flags, AEGP_MemHandle* handle) {
    CallRecord r{Call::NewMemHandle};
    r.text = what;
    r.value = size;
    r.flags = flags;
    r.index = id;
    if (const PF_Err err = Begin(std::move(r))) return err;
    auto block = std::make_unique<Block>();
    // Without AEGP_MemFlag_CLEAR the block holds leftovers, as host memory
    // would; a block of 0 bytes still gets an address to lock.
    block->bytes.assign(size > 0 ? size : 1, (flags & AEGP_MemFlag_CLEAR) != 0 ? 0x00 : 0xA5);
    *handle = reinterpret_cast<AEGP_MemHandle>(block.get());
    blocks_.emplace(*handle, std::move(block));
    calls_.back().pointer = *handle;
    return PF_Err_NONE;
}

// A refused lock still leaves a pointer behind, which is not the block's: the
// caller must go by the result alone.
A_Err Host::LockMemHandle(AEGP_MemHandle handle, void** pointer) {
    static uint8_t leftover;
    CallRecord r{Call::LockMemHandle};
    r.pointer = handle;
    if (const PF_Err err = Begin(std::move(r))) {
        *pointer = &leftover;
        return err;
    }
    Block* block = FindBlock(handle);
    if (block == nullptr) {
        *pointer = &leftover;
        return End(PF_Err_BAD_CALLBACK_PARAM);
    }
    ++block->locks;
    *pointer = block->bytes.data();
    return PF_Err_NONE;
}

A_Err Host::UnlockMemHandle(AEGP_MemHandle handle) {
    CallRecord r{Call::UnlockMemHandle};
    r.pointer = handle;
    if (const PF_Err err = Begin(std::move(r))) return err;
    Block* block = FindBlock(handle);
    if (block == nullptr || block->locks == 0) return End(PF_Err_BAD_CALLBACK_PARAM);
    --block->locks;
    return PF_Err_NONE;
}

// A locked block cannot be freed: its user still holds the pointer.
A_Err Host::FreeMemHandle(AEGP_MemHandle handle) {
    CallRecord r{Call::FreeMemHandle};
    r.pointer = handle;
    if (const PF_Err err = Begin(std::move(r))) return err;
    Block* block = FindBlock(handle);
    if (block == nullptr || block->locks != 0) return End(PF_Err_BAD_CALLBACK_PARAM);
    blocks_.erase(handle);
    return PF_Err_NONE;
}

}  // namespace standin
