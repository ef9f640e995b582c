// Fault injection for the array forms of new, through which the container
// gets all its memory.  The replacement operators count the arrays alive and,
// while an ArrayNewFailure is armed, throw std::bad_alloc at a chosen call.
#pragma once

#include <cstdint>

class ArrayNewFailure {
public:
    // The array new after `succeeding` successful ones throws.
    explicit ArrayNewFailure(int succeeding);
    ~ArrayNewFailure();

    ArrayNewFailure(const ArrayNewFailure&) = delete;
    ArrayNewFailure& operator=(const ArrayNewFailure&) = delete;

    bool Struck() const;
};

// Arrays obtained through array new and not yet returned.
int64_t LiveArrays();
