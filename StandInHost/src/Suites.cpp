// The suites the stand-in host offers, and what each function does.
#include <cstdint>
#include <cstring>
#include <memory>

#include "Callback.h"
#include "StandInHost/Host.h"

namespace standin {

namespace {

constexpr SPErr kSuiteNotFound = 0x53214E46; // any non-zero code

// The suites' functions answer with the effect interface's error codes.
A_Err RegisterCb(AEGP_GlobalRefcon refcon, const A_char* name, AEGP_PluginID* id) {
    // Each callback hands its arguments unchanged to the Host method of the same purpose through
    // Callback::Answer.
    return Callback::Answer<A_Err>(PF_Err_OUT_OF_MEMORY, [&](Host& host) {
        return host.RegisterWithAEGP(refcon, name, id);
    });
}

PF_Err AddPixelFormatCb(PF_ProgPtr ref, PF_PixelFormat format) {
    return Callback::Answer<PF_Err>(PF_Err_OUT_OF_MEMORY,
                                    [&](Host& host) { return host.AddPixelFormat(ref, format); });
}

PF_Err ClearPixelFormatsCb(PF_ProgPtr ref) {
    return Callback::Answer<PF_Err>(PF_Err_OUT_OF_MEMORY,
                                    [&](Host& host) { return host.ClearPixelFormats(ref); });
}

PF_Err CopyCb(PF_ProgPtr ref, PF_EffectWorld* source, PF_EffectWorld* destination,
              PF_Rect* sourceRect, PF_Rect* destinationRect) {
    return Callback::Answer<PF_Err>(PF_Err_OUT_OF_MEMORY, [&](Host& host) {
        return host.WorldCopy(ref, source, destination, sourceRect, destinationRect);
    });
}

A_Err NewMemCb(AEGP_PluginID id, const A_char* what, AEGP_MemSize size, AEGP_MemFlag flags,
               AEGP_MemHandle* handle) {
    return Callback::Answer<A_Err>(PF_Err_OUT_OF_MEMORY, [&](Host& host) {
        return host.NewMemHandle(id, what, size, flags, handle);
    });
}

A_Err FreeMemCb(AEGP_MemHandle handle) {
    return Callback::Answer<A_Err>(PF_Err_OUT_OF_MEMORY,
                                   [&](Host& host) { return host.FreeMemHandle(handle); });
}

A_Err LockMemCb(AEGP_MemHandle handle, void** pointer) {
    return Callback::Answer<A_Err>(PF_Err_OUT_OF_MEMORY,
                                   [&](Host& host) { return host.LockMemHandle(handle, pointer); });
}

A_Err UnlockMemCb(AEGP_MemHandle handle) {
    return Callback::Answer<A_Err>(PF_Err_OUT_OF_MEMORY,
                                   [&](Host& host) { return host.UnlockMemHandle(handle); });
}

// The function pointers are listed in the order of the suite structures' fields, which aggregate
// initialisation requires.
const AEGP_UtilitySuite11 kUtilitySuite = {RegisterCb};
const PF_PixelFormatSuite1 kPixelFormatSuite = {AddPixelFormatCb, ClearPixelFormatsCb};
const PF_WorldTransformSuite1 kWorldTransformSuite = {CopyCb};
const AEGP_MemorySuite1 kMemorySuite = {NewMemCb, FreeMemCb, LockMemCb, UnlockMemCb};

struct OfferedSuite {
    const char* name;
    int32_t version;
    const void* suite;
};

// One version of each suite is offered; a request for another version of a listed name is not
// found.
const OfferedSuite kOffered[] = {
    {kAEGPUtilitySuite, kAEGPUtilitySuiteVersion11, &kUtilitySuite},
    {kPFPixelFormatSuite, kPFPixelFormatSuiteVersion1, &kPixelFormatSuite},
    {kPFWorldTransformSuite, kPFWorldTransformSuiteVersion1, &kWorldTransformSuite},
    {kAEGPMemorySuite, kAEGPMemorySuiteVersion1, &kMemorySuite},
};

const OfferedSuite* Find(const char* name, int32_t version) {
    for (const OfferedSuite& s : kOffered) {
        // Both name and version must match; name must be a non-null string for strcmp.
        if (std::strcmp(s.name, name) == 0 && s.version == version) return &s;
    }
    return nullptr;
}

// The log entry of a call that names a memory handle or a world: its address.
auto Naming(const void* pointer) {
    return [pointer](CallRecord& r) { r.pointer = pointer; };
}

bool ValidWorld(const PF_EffectWorld* w) {
    // Pixels are four bytes; the 64-bit product keeps width * 4 from overflowing, so width 100
    // needs rowbytes of at least 400, and a negative rowbytes is refused.
    return w != nullptr && w->data != nullptr && w->width > 0 && w->height > 0 &&
           int64_t{w->rowbytes} >= int64_t{w->width} * 4;
}

}  // namespace

SPErr Host::AcquireSuite(const char* name, int32_t version, const void** suite) {
    const PF_Err err = Begin(Call::AcquireSuite, 0, [&](CallRecord& r) {
        r.text = name;
        r.value = version;
    });
    // A non-zero answer from Begin is returned at once, before any lookup or count.
    if (err != PF_Err_NONE) return err;
    const OfferedSuite* offered = Find(name, version);
    // A withheld name is refused even though it is offered.
    if (offered == nullptr || withheld_.count(name) != 0) return End(kSuiteNotFound);
    // Acquisitions are counted per name, whatever the version.
    ++suiteBalance_[name];
    *suite = offered->suite;
    return 0;
}

SPErr Host::ReleaseSuite(const char* name, int32_t version) {
    const PF_Err err = Begin(Call::ReleaseSuite, 0, [&](CallRecord& r) {
        r.text = name;
        r.value = version;
    });
    if (err != PF_Err_NONE) return err;
    // A release with no outstanding acquisition of that name is refused, so the balance never goes
    // below zero.
    if (Find(name, version) == nullptr || SuiteBalance(name) <= 0) return End(kSuiteNotFound);
    --suiteBalance_[name];
    return 0;
}

A_Err Host::RegisterWithAEGP(AEGP_GlobalRefcon refcon, const A_char* name, AEGP_PluginID* id) {
    const PF_Err err = Begin(Call::RegisterWithAEGP, 0, [&](CallRecord& r) {
        r.text = name;
        // flags records 1 for a null refcon, 0 otherwise.
        r.flags = refcon == nullptr ? 1 : 0;
    });
    if (err != PF_Err_NONE) return err;
    *id = pluginId_;
    return PF_Err_NONE;
}

PF_Err Host::ClearPixelFormats(PF_ProgPtr ref) {
    if (const PF_Err err = Begin(Call::ClearPixelFormats)) return err;
    // A ref that OwnRef rejects leaves the list unchanged.
    if (!OwnRef(ref)) return End(PF_Err_BAD_CALLBACK_PARAM);
    pixelFormats_.clear();
    return PF_Err_NONE;
}

PF_Err Host::AddPixelFormat(PF_ProgPtr ref, PF_PixelFormat format) {
    const PF_Err err = Begin(Call::AddPixelFormat, 0, [&](CallRecord& r) { r.value = format; });
    if (err != PF_Err_NONE) return err;
    if (!OwnRef(ref)) return End(PF_Err_BAD_CALLBACK_PARAM);
    // Repeated formats are appended again, not merged.
    pixelFormats_.push_back(format);
    return PF_Err_NONE;
}

// Whole worlds only: the destination is filled from the source scaled to its
// size, nearest pixel.
PF_Err Host::WorldCopy(PF_ProgPtr ref, PF_EffectWorld* source, PF_EffectWorld* destination,
                       PF_Rect* sourceRect, PF_Rect* destinationRect) {
    if (const PF_Err err = Begin(Call::WorldCopy, 0, Naming(destination))) return err;
    // Only whole-world copies: any rectangle is refused, as is a world with no pixels or too small
    // a row stride.
    if (!OwnRef(ref) || sourceRect != nullptr || destinationRect != nullptr ||
        !ValidWorld(source) || !ValidWorld(destination)) {
        return End(PF_Err_BAD_CALLBACK_PARAM);
    }
    const auto* src = reinterpret_cast<const uint8_t*>(source->data);
    auto* dst = reinterpret_cast<uint8_t*>(destination->data);
    for (int64_t y = 0; y < destination->height; ++y) {
        // Nearest row, rounding down: a 10-row source copied into 4 rows reads rows 0, 2, 5 and 7;
        // since y is below the destination height, sy stays below the source height.
        const int64_t sy = y * source->height / destination->height;
        // 64-bit offsets keep row times rowbytes from overflowing.
        const uint8_t* srcRow = src + sy * source->rowbytes;
        uint8_t* dstRow = dst + y * destination->rowbytes;
        for (int64_t x = 0; x < destination->width; ++x) {
            const int64_t sx = x * source->width / destination->width;
            // Each pixel's four bytes are copied as they are, in their stored order.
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
    // -1 tells an unknown handle apart from an unlocked block's 0.
    return block == nullptr ? -1 : block->locks;
}

A_Err Host::NewMemHandle(AEGP_PluginID id, const A_char* what, AEGP_MemSize size,
                         AEGP_MemFlag flags, AEGP_MemHandle* handle) {
    const PF_Err err = Begin(Call::NewMemHandle, id, [&](CallRecord& r) {
        r.text = what;
        r.value = size;
        r.flags = flags;
    });
    if (err != PF_Err_NONE) return err;
    auto block = std::make_unique<Block>();
    // Without AEGP_MemFlag_CLEAR the block holds leftovers, as host memory
    // would; a block of 0 bytes still gets an address to lock.
    block->bytes.assign(size > 0 ? size : 1, (flags & AEGP_MemFlag_CLEAR) != 0 ? 0x00 : 0xA5);
    // The handle is the block's own address, so it stays distinct from every other live block's.
    const auto made = reinterpret_cast<AEGP_MemHandle>(block.get());
    blocks_.emplace(made, std::move(block));
    *handle = made;
    // When recording, the new handle is written into the last call record.
    if (recording_) calls_.back().pointer = made;
    return PF_Err_NONE;
}

// A refused lock still leaves a pointer behind, which is not the block's: the
// caller must go by the result alone.
A_Err Host::LockMemHandle(AEGP_MemHandle handle, void** pointer) {
    // One byte shared by every refused lock, handed out so the caller's pointer is never left
    // unset.
    static uint8_t leftover;
    if (const PF_Err err = Begin(Call::LockMemHandle, 0, Naming(handle))) {
        *pointer = &leftover;
        return err;
    }
    Block* block = FindBlock(handle);
    if (block == nullptr) {
        *pointer = &leftover;
        return End(PF_Err_BAD_CALLBACK_PARAM);
    }
    // Locks nest: each lock needs its own unlock before the block can be freed.
    ++block->locks;
    *pointer = block->bytes.data();
    return PF_Err_NONE;
}

A_Err Host::UnlockMemHandle(AEGP_MemHandle handle) {
    if (const PF_Err err = Begin(Call::UnlockMemHandle, 0, Naming(handle))) return err;
    Block* block = FindBlock(handle);
    // Unlocking a block with no locks is refused, so the count never goes below zero.
    if (block == nullptr || block->locks == 0) return End(PF_Err_BAD_CALLBACK_PARAM);
    --block->locks;
    return PF_Err_NONE;
}

// A locked block cannot be freed: its user still holds the pointer.
A_Err Host::FreeMemHandle(AEGP_MemHandle handle) {
    if (const PF_Err err = Begin(Call::FreeMemHandle, 0, Naming(handle))) return err;
    Block* block = FindBlock(handle);
    if (block == nullptr || block->locks != 0) return End(PF_Err_BAD_CALLBACK_PARAM);
    // Erasing destroys the block; a second free of the same handle finds nothing and is refused.
    blocks_.erase(handle);
    return PF_Err_NONE;
}

}  // namespace standin
