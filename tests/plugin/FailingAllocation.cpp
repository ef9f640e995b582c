#include "FailingAllocation.h"

#include <cstring>
#include <new>

namespace {
bool gFail = false;
}

NothrowAllocationFails::NothrowAllocationFails() { gFail = true; }
NothrowAllocationFails::~NothrowAllocationFails() { gFail = false; }

// Replaces the library's non-throwing forms; the plain forms stay.  These take
// their memory from the plain forms, as the library's own do, so that the
// plain delete that frees it is its match (an allocator that checks pairs,
// such as AddressSanitizer's, would report malloc freed by delete).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (gFail) return nullptr;
    try {
        return std::memset(::operator new(size), 0xA5, size);
    } catch (...) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (gFail) return nullptr;
    try {
        return std::memset(::operator new[](size), 0xA5, size);
    } catch (...) {
        return nullptr;
    }
}
