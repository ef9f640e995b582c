#include <gtest/gtest.h>

#include "Interpolator.h"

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

}  // namespace
