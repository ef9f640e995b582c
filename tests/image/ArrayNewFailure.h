// Fault injection for the operators new.  The array forms are those through
// which the container gets all its memory; the scalar form is the one behind
// the standard containers, which the image kit's working memory comes from.
// The replacement operators count the arrays alive and, while a failure of
// their form is armed, throw std::bad_alloc at a chosen call.
#pragma once

#include <cstdint>

enum class NewForm { kArray, kScalar };

template <NewForm Form>
class NewFailure {
public:
    // The new of this form after `succeeding` successful ones throws.
    explicit NewFailure(int succeeding);
    ~NewFailure();

    NewFailure(const NewFailure&) = delete;
    NewFailure& operator=(const NewFailure&) = delete;

    bool Struck() const;
};

using ArrayNewFailure = NewFailure<NewForm::kArray>;
using ScalarNewFailure = NewFailure<NewForm::kScalar>;

// Arrays obtained through array new and not yet returned.
int64_t LiveArrays();
