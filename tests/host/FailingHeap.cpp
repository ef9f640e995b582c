#include "FailingHeap.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> gFailing{false};
std::atomic<std::size_t> gOver{0};

}  // namespace

AllocationsFail::AllocationsFail(std::size_t over) {
    gOver = over;
    gFailing = true;
}

AllocationsFail::~AllocationsFail() { gFailing = false; }

// The test program's plain operator new stands in front of the one it
// replaces (the next in the lookup order: the C++ library's, or a
// sanitizer's).  It refuses what a test makes fail and hands the rest on,
// so that the delete that frees the memory, never replaced, is its match.
void* operator new(std::size_t size) {
    using New = void* (*)(std::size_t);
    static const New next = reinterpret_cast<New>(dlsym(RTLD_NEXT, "_Znwm"));
    if (next == nullptr) std::abort();
    if (gFailing.load(std::memory_order_relaxed) && size > gOver.load(std::memory_order_relaxed)) {
        throw std::bad_alloc();
    }
    return next(size);
}
