// The fuzz targets' reading of their input: values taken from the front of
// the bytes, so that a seed file reads as the sequence of operations it
// describes.  Past the end every read gives 0, and the targets stop at
// Empty().
#pragma once

#include <cfloat>
#include <cstdarg>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace fuzz {

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool Empty() const { return used_ >= size_; }

    uint8_t Byte() { return used_ < size_ ? data_[used_++] : 0; }

    bool Bool() { return (Byte() & 1) != 0; }

    // Little-endian, bytes past the end reading as 0.
    uint32_t U32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t{Byte()} << (8 * i);
        return v;
    }

    uint64_t U64() {
        const uint64_t low = U32();
        return low | (uint64_t{U32()} << 32);
    }

    // A value in [lo, hi]: one byte when the span fits in one, else four.
    int Int(int lo, int hi) {
        const uint64_t span = uint64_t(int64_t{hi} - lo) + 1;
        const uint64_t raw = span <= 256 ? Byte() : U32();
        return static_cast<int>(lo + int64_t(raw % span));
    }

    // Any float, weighted toward what breaks arithmetic and toward the
    // values the engine's settings normally take: a special value, raw bits,
    // a slider value 0..1, or a whole pixel in 16.16 fixed point.
    float Float() {
        const uint8_t kind = Byte();
        if (kind < 48) return kSpecialFloats[kind % kSpecialCount];
        if (kind < 96) {
            const uint32_t bits = U32();
            float v;
            std::memcpy(&v, &bits, sizeof v);
            return v;
        }
        if (kind < 200) return static_cast<float>(Byte()) / 255.0f;
        return static_cast<float>(Int(-64, 320)) * 65536.0f;
    }

    // Any double, in the same spirit, with factors and angles in mind.
    double Double() {
        const uint8_t kind = Byte();
        if (kind < 48) return double(kSpecialFloats[kind % kSpecialCount]);
        if (kind < 96) {
            const uint64_t bits = U64();
            double v;
            std::memcpy(&v, &bits, sizeof v);
            return v;
        }
        if (kind < 200) return double(Int(0, 4096)) / 256.0;  // 0 .. 16 in 1/256 steps
        return double(Int(-720, 720));                         // whole degrees
    }

private:
    static constexpr float kSpecialFloats[] = {
        0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 2.0f, 65536.0f, -65536.0f,
        std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(), FLT_MAX, -FLT_MAX, FLT_MIN,
        std::numeric_limits<float>::denorm_min(), 1e30f, -1e30f, 2147483648.0f,
        -2147483648.0f, 16777216.0f, 1e-7f, 0.999999f, 1.000001f, 2e-16f};
    static constexpr int kSpecialCount = sizeof kSpecialFloats / sizeof kSpecialFloats[0];

    const uint8_t* data_;
    size_t size_;
    size_t used_ = 0;
};

// With FUZZ_TRACE set in the environment, the targets describe each
// operation on stderr: how a crash's input reads as calls.
inline void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline void Trace(const char* format, ...) {
    static const bool on = std::getenv("FUZZ_TRACE") != nullptr;
    if (!on) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

}  // namespace fuzz

// A property a target checks failed: the fuzzer records the input as a crash.
#define FUZZ_CHECK(condition)                                                     \
    do {                                                                          \
        if (!(condition)) {                                                       \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, \
                         #condition);                                             \
            std::abort();                                                         \
        }                                                                         \
    } while (0)
