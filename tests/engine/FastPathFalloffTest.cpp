// The drop pull's log and exp in vector lanes against the math library: at
// every level this processor runs, float(log(double(x))) and
// float(exp(double(x))) must be the library's bits for every input, also
// where the exact value lies next to a float rounding boundary and at the
// ends of the ranges where the lanes decide.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Cpu.h"
#include "FastPathSupport.h"
#include "StepFast.h"

namespace {

float FromBits(uint32_t bits) {
    float x;
    std::memcpy(&x, &bits, 4);
    return x;
}

uint32_t ToBits(float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, 4);
    return bits;
}

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kMin = std::numeric_limits<float>::min();
constexpr float kMax = std::numeric_limits<float>::max();
constexpr float kTiny = std::numeric_limits<float>::denorm_min();

// Inputs whose library result in double lies within 3 units (log; for exp
// within 40) of a midpoint between two floats, some exactly on one: found
// by a search over every float.
const std::vector<float> kLogNearMidpoint = {
    0x1.6351d8p+95f,  0x1.5190cp+78f,   0x1.b121a6p+76f,  0x1.c09d7cp+27f,  0x1.22d57p-65f,
    0x1.bacb4ap+25f,  0x1.2f1fd6p+3f,   0x1.827a74p-7f,   0x1.cfd86ep+116f, 0x1.d1309cp+62f,
    0x1.cb534cp+13f,  0x1.f0ddep-8f,    0x1.b97c7p-14f,   0x1.98496ep-39f,  0x1.390ffp-93f,
    0x1.917748p-100f, 0x1.fa45fp-44f,   0x1.cc24d6p-44f,  0x1.9ab656p+13f,  0x1.c7f44cp-46f,
    0x1.925308p-35f,  0x1.088d96p-74f,  0x1.0be824p+30f,  0x1.577ac6p+78f,  0x1.996896p-115f,
    0x1.80c1f4p-112f, 0x1.c3fec6p-97f,  0x1.68cf74p+70f,  0x1.c98494p+63f,  0x1.000682p+60f,
    0x1.5f313ap+42f,  0x1.47810ap-55f,
};
const std::vector<float> kExpNearMidpoint = {
    -0x1.d2259ap+3f, -0x1.e1dbe2p-8f, 0x1.fdff02p-17f, -0x1p-25f,       -0x1.c1c4b8p-10f,
    0x1.8d7cb6p-12f, 0x1.cd3982p-14f, 0x1.747de2p-15f, 0x1.344e9cp-5f,  0x1.62b666p+1f,
    0x1.036492p+1f,  0x1.fbff82p-18f, 0x1.cb763ap-12f, 0x1.efffe2p-20f, 0x1.f7ffc2p-19f,
    0x1.bffffap-22f,
};

// Values that are not numbers, zeros, subnormals, infinities and the ends
// of the lanes' ranges (log: the positive normal floats; exp: -87 to 88),
// each with its neighbours.
std::vector<float> RangeEnds(bool forLog) {
    std::vector<float> ends = {std::nanf(""), -std::nanf(""), FromBits(0x7FA00001u), 0.0f, -0.0f,
                               kTiny, -kTiny, kMin, -kMin, kMax, -kMax, kInf, -kInf, 1.0f, -1.0f};
    const std::vector<float> edges =
        forLog ? std::vector<float>{kMin, kMax, 1.0f, 2.0f, 0.5f, 0x1.6a09e6p+0f, 0x1.6a09e6p-1f}
               : std::vector<float>{-87.0f, 88.0f, 88.72284f, -103.27893f, -87.33655f, 0.0f,
                                    0.34657359f, -0.34657359f, 1.0397208f, 88.0f - 0.34657359f};
    for (float e : edges) {
        float below = e;
        float above = e;
        for (int k = 0; k < 8; ++k) {
            below = std::nextafter(below, -kInf);
            above = std::nextafter(above, kInf);
            ends.push_back(below);
            ends.push_back(above);
        }
    }
    return ends;
}

// Random bit patterns, and random values where the step meets them.
std::vector<float> RandomInputs(bool forLog, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<float> x;
    for (int k = 0; k < 1 << 16; ++k) x.push_back(FromBits(uint32_t(rng())));
    std::uniform_real_distribution<float> typical(forLog ? 0.0f : -120.0f, forLog ? 5000.0f : 100.0f);
    for (int k = 0; k < 1 << 16; ++k) x.push_back(typical(rng));
    return x;
}

// Consecutive floats around each centre, so that every lane position and
// the tail of a short vector meet them.
std::vector<float> Sweeps(const std::vector<float>& centres, int each) {
    std::vector<float> x;
    for (float c : centres) {
        const uint32_t bits = ToBits(c);
        for (int k = -each; k < each; ++k) x.push_back(FromBits(bits + uint32_t(k)));
    }
    return x;
}

struct FunctionCase {
    const char* name;
    TFloatFunction (*of)(kit::SimdLevel);
    double (*library)(double);
    std::vector<float> inputs;
};

std::vector<FunctionCase> Cases() {
    std::vector<FunctionCase> cases = {
        {"log", LogFloatsOf, [](double x) { return std::log(x); }, kLogNearMidpoint},
        {"exp", ExpFloatsOf, [](double x) { return std::exp(x); }, kExpNearMidpoint},
    };
    const std::vector<float> sweeps[2] = {
        Sweeps({1.0f, 2.0f, 0x1.6a09e6p+0f, 1e-3f, 1e4f}, 3000),
        Sweeps({0.0f, -0.0f, 0.34657359f, -0.34657359f, -30.0f, 87.9f}, 3000)};
    for (int f = 0; f < 2; ++f) {
        std::vector<float>& x = cases[size_t(f)].inputs;
        for (const auto& more : {RangeEnds(f == 0), RandomInputs(f == 0, 71u + unsigned(f)), sweeps[f]}) {
            x.insert(x.end(), more.begin(), more.end());
        }
    }
    return cases;
}

TEST(FastPathFalloffTest, LogAndExpGiveTheLibraryBitsAtEveryLevel) {
    for (const FunctionCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        for (EnginePath path : SupportedFastPaths()) {
            SCOPED_TRACE(EnginePathName(path));
            // Every count up to a few vectors, so that short tails are met too.
            for (int count : {int(c.inputs.size()), 1, 5, 17, 33}) {
                std::vector<float> out(static_cast<size_t>(count));
                c.of(SimdLevelOf(path))(c.inputs.data(), out.data(), count);
                int wrong = 0;
                for (int k = 0; k < count; ++k) {
                    const float x = c.inputs[size_t(k)];
                    const float want = static_cast<float>(c.library(static_cast<double>(x)));
                    if (ToBits(out[size_t(k)]) == ToBits(want)) continue;
                    if (++wrong <= 5) {
                        ADD_FAILURE() << c.name << "(" << std::hexfloat << x << ") = " << out[size_t(k)]
                                      << " instead of " << want;
                    }
                }
                EXPECT_EQ(wrong, 0) << "of " << count << " inputs";
            }
        }
    }
}

}  // namespace
