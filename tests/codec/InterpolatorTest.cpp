#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <new>

#include "Interpolator.h"

// This program's global allocation operators, so that a test can see in
// which order storage goes back.  They allocate from the C heap, as the
// library's own would, and record nothing unless a test asks.
namespace {

bool gRecordingReleases = false;
void* gReleases[8];
int gReleaseCount = 0;

void* Allocate(std::size_t size) {
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

void Release(void* p) noexcept {
    if (gRecordingReleases && p != nullptr && gReleaseCount < int(std::size(gReleases))) {
        gReleases[gReleaseCount++] = p;
    }
    std::free(p);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

namespace {

// Deleting through a TInterpolator pointer runs the most derived destructor
// and releases every array; a leak checker (ASan's) sees anything left over.
TEST(Interpolator, DeletingThroughTheBaseReleasesEverything) {
    struct Probe : TInterpolator {
        explicit Probe(bool& destroyed) : destroyed(destroyed) {}
        ~Probe() override { destroyed = true; }
        bool& destroyed;
    };
    for (const bool filled : {false, true}) {
        SCOPED_TRACE(filled ? "filled" : "empty");
        bool destroyed = false;
        TInterpolator* interpolator = new Probe(destroyed);
        if (filled) {
            interpolator->knots.assign(300, 1.0f);
            interpolator->weights.assign(400, 0.5f);
            interpolator->taps.assign(500, 7);
            interpolator->table = new float[600]();
        }
        delete interpolator;
        EXPECT_TRUE(destroyed);
    }
}

// The owned array goes first, then the growable arrays from the last
// declared to the first, and the object's own storage last.
TEST(Interpolator, ReleasesTheOwnedArrayFirstThenTheGrowableArraysLastToFirst) {
    TInterpolator* interpolator = new TInterpolator;
    interpolator->knots.assign(3, 1.0f);
    interpolator->weights.assign(4, 0.5f);
    interpolator->taps.assign(5, 7);
    interpolator->table = new float[6]();
    const void* expected[] = {interpolator->table, interpolator->taps.data(),
                              interpolator->weights.data(), interpolator->knots.data(),
                              interpolator};

    gReleaseCount = 0;
    gRecordingReleases = true;
    delete interpolator;
    gRecordingReleases = false;

    ASSERT_EQ(gReleaseCount, int(std::size(expected)));
    const char* names[] = {"table", "taps", "weights", "knots", "the object"};
    for (int i = 0; i < gReleaseCount; ++i) {
        EXPECT_EQ(gReleases[i], expected[i]) << "release " << i << " should be " << names[i];
    }
}

}  // namespace
