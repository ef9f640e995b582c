/*
 * Replaces the global array and scalar operators new and delete so that tests can make one chosen
 * allocation throw std::bad_alloc, and can count the arrays still alive. Each form has its own
 * arming record. A NewFailure object sets how many successes are left. Obtain counts that number
 * down on each call and throws once it reaches zero. Memory comes from malloc and goes back
 * through free.
 */
#include "ArrayNewFailure.h"

#include <cstdlib>
#include <new>

namespace {

struct Arming {
    int succeedingLeft = -1;  // -1: not armed
    bool struck = false;
};

Arming gArming[2];
int64_t gLiveArrays = 0;

Arming& ArmingOf(NewForm form) {
    return gArming[form == NewForm::kArray ? 0 : 1];
}

// The common body of the replaced operators: throws when the failure of
// this form is due, else takes the memory from the C heap.
void* Obtain(NewForm form, std::size_t size) {
    Arming& a = ArmingOf(form);
    // With NewFailure(2), two calls succeed (2, then 1, then 0) and the third throws; the form
    // then disarms, so later calls succeed.
    if (a.succeedingLeft == 0) {
        a.succeedingLeft = -1;
        a.struck = true;
        throw std::bad_alloc();
    }
    if (a.succeedingLeft > 0) --a.succeedingLeft;
    // malloc(0) may return null, so a zero-byte request asks for one byte to avoid a false
    // failure.
    void* p = std::malloc(size > 0 ? size : 1);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

}  // namespace

template <NewForm Form>
NewFailure<Form>::NewFailure(int succeeding) {
    ArmingOf(Form) = Arming{succeeding, false};
}

template <NewForm Form>
NewFailure<Form>::~NewFailure() {
    ArmingOf(Form).succeedingLeft = -1;
}

template <NewForm Form>
bool NewFailure<Form>::Struck() const {
    return ArmingOf(Form).struck;
}

template class NewFailure<NewForm::kArray>;
template class NewFailure<NewForm::kScalar>;

int64_t LiveArrays() {
    return gLiveArrays;
}

void* operator new[](std::size_t size) {
    void* p = Obtain(NewForm::kArray, size);
    ++gLiveArrays;
    return p;
}

void operator delete[](void* p) noexcept {
    // Deleting null leaves the count alone, so the count matches only array news that succeeded.
    if (p == nullptr) return;
    --gLiveArrays;
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept {
    operator delete[](p);
}

void* operator new(std::size_t size) {
    return Obtain(NewForm::kScalar, size);
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
