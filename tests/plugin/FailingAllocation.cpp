#include "FailingAllocation.h"

#include <cstdlib>
#include <new>

namespace {
bool gFail = false;
}

NothrowAllocationFails::NothrowAllocationFails() { gFail = true; }
NothrowAllocationFails::~NothrowAllocationFails() { gFail = false; }

// Replaces the library's non-throwing forms; the plain forms stay, and like
// them these take memory from malloc, so the plain delete frees it.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return gFail ? nullptr : std::malloc(size != 0 ? size : 1);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return gFail ? nullptr : std::malloc(size != 0 ? size : 1);
}
