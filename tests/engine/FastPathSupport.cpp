/*
 * Helpers shared by the fast-path tests. They list the fast paths this processor can run, in a
 * fixed order, and name them. They set the frame globals and lay the surface at rest. A scripted
 * callback hands out settings and records the offsets it was asked for. Engine settings are
 * snapshotted as raw bits, and two grids are compared word by word to report the first difference.
 */
#include "FastPathSupport.h"

#include <cstddef>
#include <cstring>

#include "Settings.h"

std::vector<EnginePath> SupportedFastPaths() {
    std::vector<EnginePath> paths;
    // Order is baseline, AVX2, AVX-512, keeping only those EnginePathSupported accepts; the list
    // may be empty, and then the tests' fast-path loops run zero times.
    for (EnginePath p : {EnginePath::kFastBaseline, EnginePath::kFastAvx2, EnginePath::kFastAvx512}) {
        if (EnginePathSupported(p)) paths.push_back(p);
    }
    return paths;
}

const char* EnginePathName(EnginePath path) {
    switch (path) {
        case EnginePath::kPlain: return "plain";
        case EnginePath::kFastBaseline: return "fast baseline";
        case EnginePath::kFastAvx2: return "fast AVX2";
        case EnginePath::kFastAvx512: return "fast AVX-512";
    }
    // Reached only for a value outside the four named enumerators.
    return "?";
}

void SetUpFrameGeometry(int width, int height) {
    gImageWidth = width;
    gImageHeight = height;
    gRestLength = 0.0f;
    gDropExponent = 4.0f;
    gNeighbourRadius = 2;
    ResetSurface(width, height);
}

namespace {

int ScriptedSettings(void* context, int offset, float* dropX, float* dropY, float* density,
                     float* strength, float* viscosity, float* tension, float* resistance,
                     float* inertia) {
    SettingsScript& script = *static_cast<SettingsScript*>(context);
    script.offsets.push_back(offset);
    // The index is clamped, so calls past the end of the script keep getting the last entry;
    // frames must hold at least one entry.
    const TFrameSettings& s = script.frames[std::min(script.next, script.frames.size() - 1)];
    ++script.next;
    *dropX = s.dropX;
    *dropY = s.dropY;
    *density = s.density;
    *strength = s.strength;
    *viscosity = s.viscosity;
    *tension = s.tension;
    *resistance = s.resistance;
    *inertia = s.inertia;
    return 0;
}

// Copies the bit pattern so NaN payloads and -0.0 compare by bits, not by float equality.
uint32_t Bits(float v) {
    uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
}

}  // namespace

GetFrameParams SettingsScript::Callback() const {
    return ScriptedSettings;
}

TEngineSettingsBits EngineSettingsBits() {
    return {Bits(gDropGain), Bits(gSoftening), Bits(gStiffness), Bits(gDamping),
            Bits(gMaxStretch), Bits(gDropX), Bits(gDropY), uint32_t(gDropNow)};
}

std::string FirstDifference(const TNodeGrid& actual, const TNodeGrid& expected) {
    // Equal bytes over the whole grid, padding included, give "" without walking the fields.
    if (std::memcmp(&actual, &expected, sizeof(TNodeGrid)) == 0) return "";
    struct Field {
        const char* name;
        size_t offset;
        int vectors;
    };
    const Field fields[] = {
        {"position", offsetof(TGridNode, position), 1},
        {"velocity", offsetof(TGridNode, velocity), 1},
        {"acceleration", offsetof(TGridNode, acceleration), 1},
        {"forceSum", offsetof(TGridNode, forceSum), 1},
        {"dropImpulse", offsetof(TGridNode, dropImpulse), 1},
        {"springForce", offsetof(TGridNode, springForce), kMaxSprings},
        {"mass", offsetof(TGridNode, mass), 0},
    };
    for (int n = 0; n < kGridNodes; ++n) {
        const auto* a = reinterpret_cast<const uint8_t*>(&actual.nodes[n]);
        const auto* e = reinterpret_cast<const uint8_t*>(&expected.nodes[n]);
        for (const Field& f : fields) {
            // vectors 0 marks a single float; otherwise each vector is three floats. For
            // springForce, k = 13 names vector 4, .y.
            const size_t count = f.vectors == 0 ? 1 : size_t(f.vectors) * 3;
            for (size_t k = 0; k < count; ++k) {
                const size_t at = f.offset + 4 * k;
                if (std::memcmp(a + at, e + at, 4) == 0) continue;
                float got, want;
                std::memcpy(&got, a + at, 4);
                std::memcpy(&want, e + at, 4);
                // The node index is split as n / kGridRows and n % kGridRows, matching the grid's
                // column-major layout.
                std::string where = "node (" + std::to_string(n / kGridRows) + ", " +
                                    std::to_string(n % kGridRows) + ") " + f.name;
                if (f.vectors > 1) where += "[" + std::to_string(k / 3) + "]";
                if (f.vectors > 0) where += std::string(".") + "xyz"[k % 3];
                return where + ": " + std::to_string(got) + " instead of " + std::to_string(want);
            }
        }
    }
    // The whole-grid memcmp differed but no listed field did, so the difference lies in bytes
    // outside these fields.
    return "padding bytes";
}
