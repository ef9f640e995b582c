// A sequence of frames of a picture rendered through the exported C
// interface only, checked for what a caller can see.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "quindoWaveLib.h"

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr int kStride = kWidth * 4;

// Settings of every frame: a drop on pixel (80, 60) every 25.75 frames.
struct Scene {
    int calls = 0;
};

int SceneSettings(void* context, int, float* dropX, float* dropY, float* density,
                  float* strength, float* viscosity, float* tension, float* resistance,
                  float* inertia) {
    ++static_cast<Scene*>(context)->calls;
    *dropX = 80.0f * 65536;
    *dropY = 60.0f * 65536;
    *density = 0.75f;
    *strength = 0.5f;
    *viscosity = 0.2f;
    *tension = 0.5f;
    *resistance = 0.7f;
    *inertia = 0.5f;
    return 0;
}

// A picture with structure everywhere: diagonal colour bands and a checker,
// alpha varying so that it can be seen not to pass through.
std::vector<uint8_t> MakePicture() {
    std::vector<uint8_t> picture(kHeight * kStride);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = &picture[y * kStride + 4 * x];
            const bool checker = ((x / 8) + (y / 8)) % 2 == 0;
            p[0] = uint8_t(x + y);
            p[1] = uint8_t(checker ? 230 : 20 + x);
            p[2] = uint8_t(1 + (x * 3 + y * 5) % 255);
            p[3] = uint8_t(checker ? 40 : 200 - y);
        }
    }
    return picture;
}

std::vector<uint8_t> Render(const std::vector<uint8_t>& picture, int frame, Scene& scene) {
    std::vector<uint8_t> out(kHeight * kStride, 0);
    Filter_SetParameters(kWidth, kHeight, kStride, 80.0f * 65536, 60.0f * 65536, 0.75f, 0.5f,
                         0.2f, 0.5f, 0.7f, 0.5f, 0.6f);
    EXPECT_EQ(Filter_ProcessFrame(picture.data(), out.data(), kStride, kStride, kWidth, kHeight,
                                  nullptr, nullptr, SceneSettings, &scene, frame, 60),
              0);
    return out;
}

// Pixels whose colour moved by more than `tolerance` in some channel.
int DifferingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                    int tolerance) {
    int count = 0;
    for (size_t k = 0; k < a.size(); k += 4) {
        for (size_t c = k + 1; c < k + 4; ++c) {
            if (std::abs(a[c] - b[c]) > tolerance) {
                ++count;
                break;
            }
        }
    }
    return count;
}

TEST(RenderSequence, RipplesSpreadFromTheDropAndReplaysMatch) {
    const std::vector<uint8_t> picture = MakePicture();
    Scene scene;
    ASSERT_EQ(Filter_InitPlugin(), 0);
    std::vector<std::vector<uint8_t>> frames;
    for (int f = 0; f < 30; ++f) frames.push_back(Render(picture, f, scene));
    EXPECT_EQ(scene.calls, 31);  // frame 1 after frame 0 replays two steps

    // Frame 0 has had no drop: the surface has barely moved from rest.  (A
    // spring of rest length 0 pulls even at rest; the pulls cancel to within
    // rounding, which can still move a sample across a pixel boundary.)
    EXPECT_LT(DifferingPixels(frames[0], picture, 8), kWidth * kHeight / 20);
    // The drop of the step after frame 0 bends the picture from frame 1 on.
    EXPECT_GT(DifferingPixels(frames[1], picture, 8), kWidth * kHeight / 2);
    EXPECT_NE(frames[20], frames[19]);
    for (const auto& frame : frames) {
        for (size_t k = 0; k < frame.size(); k += 4) ASSERT_EQ(frame[k], 255);
    }

    // Jumping back replays from the start and gives the same frame.
    scene.calls = 0;
    EXPECT_EQ(Render(picture, 17, scene), frames[17]);
    EXPECT_EQ(scene.calls, 18);
    scene.calls = 0;
    EXPECT_EQ(Render(picture, 18, scene), frames[18]);
    EXPECT_EQ(scene.calls, 1);
}

TEST(RenderSequence, RefusesAFrameOfAnotherSize) {
    const std::vector<uint8_t> picture = MakePicture();
    Scene scene;
    Filter_InitPlugin();
    Render(picture, 0, scene);
    std::vector<uint8_t> out(kHeight * kStride, 0x5A);
    EXPECT_EQ(Filter_ProcessFrame(picture.data(), out.data(), kStride, kStride, kWidth - 1,
                                  kHeight, nullptr, nullptr, SceneSettings, &scene, 1, 60),
              -1);
    for (uint8_t b : out) ASSERT_EQ(b, 0x5A);
}

}  // namespace
