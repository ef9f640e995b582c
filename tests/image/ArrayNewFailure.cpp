#include "ArrayNewFailure.h"

#include <cstdlib>
#include <new>

namespace {

int gSucceedingLeft = -1;  // -1: not armed
bool gStruck = false;
int64_t gLive = 0;

}  // namespace

ArrayNewFailure::ArrayNewFailure(int succeeding) {
    gSucceedingLeft = succeeding;
    gStruck = false;
}

ArrayNewFailure::~ArrayNewFailure() {
    gSucceedingLeft = -1;
}

bool ArrayNewFailure::Struck() const {
    return gStruck;
}

int64_t LiveArrays() {
    return gLive;
}

void* operator new[](std::size_t size) {
    if (gSucceedingLeft == 0) {
        gSucceedingLeft = -1;
        gStruck = true;
        throw std::bad_alloc();
    }
    if (gSucceedingLeft > 0) --gSucceedingLeft;
    void* p = std::malloc(size > 0 ? size : 1);
    if (p == nullptr) throw std::bad_alloc();
    ++gLive;
    return p;
}

void operator delete[](void* p) noexcept {
    if (p == nullptr) return;
    --gLive;
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept {
    operator delete[](p);
}
