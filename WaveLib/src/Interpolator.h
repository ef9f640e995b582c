// An interpolator's storage: three growable arrays and one owned array.  The
// engine defines no operation that builds, fills or reads one; the class is
// its layout and its destruction.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

class TInterpolator {
public:
    TInterpolator() = default;
    // Releases table with delete[], then (by member destruction) taps,
    // weights and knots.
    virtual ~TInterpolator();

    // The object owns table: a copy would release it twice.
    TInterpolator(const TInterpolator&) = delete;
    TInterpolator& operator=(const TInterpolator&) = delete;

    std::vector<float> knots;
    std::vector<float> weights;
    std::vector<int32_t> taps;
    float* table = nullptr;  // from new[], or null
};

// Destruction releases storage only; nothing runs per element.
static_assert(std::is_trivially_destructible_v<decltype(TInterpolator::knots)::value_type> &&
              std::is_trivially_destructible_v<decltype(TInterpolator::weights)::value_type> &&
              std::is_trivially_destructible_v<decltype(TInterpolator::taps)::value_type> &&
              std::is_trivially_destructible_v<std::remove_pointer_t<decltype(TInterpolator::table)>>);
