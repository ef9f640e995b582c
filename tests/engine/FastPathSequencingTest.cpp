// Requests in and out of order on the reference path and on every fast
// path: the fast paths replay from lanes and resume from checkpoints, yet
// every request must make the same getParams calls (offsets, and the state a
// callback can see while called) and leave the same output, surface and
// settings.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "Cpu.h"
#include "FastPathSupport.h"
#include "Grid.h"
#include "Settings.h"
#include "quindoWaveLib.h"

namespace {

// Settings by frame: a drop every 25.75 frames, and from frame `changeAt`
// on (when set) another drop point, as if the user had moved it.
struct Scene {
    int width = 64;
    int height = 48;
    int changeAt = -1;
    // What each call saw: offset, gLastFrame and the settings then in force.
    std::vector<std::vector<uint32_t>> calls;
    int frame = 0;  // the frame being requested
};

int SceneSettings(void* context, int offset, float* dropX, float* dropY, float* density,
                  float* strength, float* viscosity, float* tension, float* resistance,
                  float* inertia) {
    Scene& s = *static_cast<Scene*>(context);
    std::vector<uint32_t> seen{uint32_t(offset), uint32_t(gLastFrame)};
    for (uint32_t b : EngineSettingsBits()) seen.push_back(b);
    s.calls.push_back(seen);
    const int frame = s.frame + offset;
    const bool moved = s.changeAt >= 0 && frame >= s.changeAt;
    *dropX = float(moved ? s.width / 4 : s.width / 2) * 65536;
    *dropY = float(s.height / 2) * 65536;
    *density = 0.75f;
    *strength = 0.5f;
    *viscosity = 0.2f;
    *tension = 0.5f;
    *resistance = 0.7f;
    *inertia = 0.5f;
    return 0;
}

struct Request {
    int frame;
    int changeAt;  // from this request on
    int width;     // frame size of this request
};

// Played in order, scrubbed back, moved on, settings changed part way,
// negative frames, a new frame size and back.
const std::vector<Request> kRequests = [] {
    std::vector<Request> r;
    for (int f = 0; f <= 40; ++f) r.push_back({f, -1, 64});
    for (int f : {30, 31, 32, 12, 40, 41, 29}) r.push_back({f, -1, 64});
    for (int f : {35, 36, 20, 36}) r.push_back({f, 18, 64});  // frames from 18 on changed
    for (int f : {-1, 0, -3, -2, -1, 0, 1, 2}) r.push_back({f, 18, 64});
    for (int f : {10, 11, 5}) r.push_back({f, 18, 80});  // another size
    for (int f : {36, 37, 28}) r.push_back({f, 18, 64});
    return r;
}();

uint64_t Hash(const void* data, size_t size, uint64_t h = 1469598103934665603ull) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t k = 0; k < size; ++k) h = (h ^ bytes[k]) * 1099511628211ull;
    return h;
}

// What one request leaves and what its calls saw.
struct Outcome {
    int result;
    uint64_t output;
    uint64_t grid;
    TEngineSettingsBits settings;
    int lastFrame;
    std::vector<std::vector<uint32_t>> calls;
    bool operator==(const Outcome& o) const {
        return result == o.result && output == o.output && grid == o.grid &&
               settings == o.settings && lastFrame == o.lastFrame && calls == o.calls;
    }
};

std::vector<Outcome> Play(EnginePath path) {
    EXPECT_TRUE(SetEnginePath(path));
    Filter_InitPlugin();
    std::vector<Outcome> outcomes;
    std::mt19937 rng(3);
    for (const Request& r : kRequests) {
        Scene scene;
        scene.width = r.width;
        scene.changeAt = r.changeAt;
        scene.frame = r.frame;
        std::vector<uint8_t> input(size_t(r.width) * 4 * scene.height);
        for (uint8_t& b : input) b = uint8_t(rng());
        std::vector<uint8_t> output(input.size(), 0);
        Filter_SetParameters(r.width, scene.height, 4 * r.width, 0, 0, 0.75f, 0.5f, 0.2f, 0.5f,
                             0.7f, 0.5f, 0.6f);
        Outcome o;
        o.result = Filter_ProcessFrame(input.data(), output.data(), 4 * r.width, 4 * r.width,
                                       r.width, scene.height, nullptr, nullptr, SceneSettings,
                                       &scene, r.frame, 100);
        o.output = Hash(output.data(), output.size());
        o.grid = Hash(&gWorkGrid, sizeof gWorkGrid);
        o.settings = EngineSettingsBits();
        o.lastFrame = gLastFrame;
        o.calls = scene.calls;
        outcomes.push_back(o);
    }
    return outcomes;
}

TEST(FastPathSequencing, ReplaysAndResumesWithTheReferenceCallsAndBits) {
    const EnginePathScope restore;
    const std::vector<Outcome> expected = Play(EnginePath::kPlain);
    for (EnginePath path : SupportedFastPaths()) {
        SCOPED_TRACE(EnginePathName(path));
        const std::vector<Outcome> actual = Play(path);
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t k = 0; k < actual.size(); ++k) {
            EXPECT_TRUE(actual[k] == expected[k])
                << "request " << k << ": frame " << kRequests[k].frame << ", "
                << actual[k].calls.size() << " calls instead of " << expected[k].calls.size()
                << (actual[k].grid != expected[k].grid ? ", another surface" : "")
                << (actual[k].output != expected[k].output ? ", another picture" : "");
        }
    }
}

}  // namespace
