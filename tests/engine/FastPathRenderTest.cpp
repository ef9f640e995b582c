// A frame through Filter_ProcessFrame on the reference path and on every
// fast path: the same host output bytes (row padding included), the same
// node displacement pictures (every byte of their buffers) and the same
// surface.  The fast path forms the fields and the output picture in
// registers only, so those pictures are not compared.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "Cpu.h"
#include "FastPathSupport.h"
#include "Grid.h"
#include "IppiImage.h"
#include "Settings.h"
#include "quindoWaveLib.h"

namespace {

enum class Surface {
    kRest,
    kRipples,   // a few frames of drops
    kHuge,      // nodes thrown a million pixels
    kInfinite,  // some positions infinite
    kNaN,       // some positions not numbers
};

struct RenderCase {
    const char* what;
    int width, height;
    int inPadding, outPadding;  // bytes past each host row's pixels
    float light;
    Surface surface;
};

const RenderCase kCases[] = {
    {"1080p ripples", 1920, 1080, 0, 0, 0.6f, Surface::kRipples},
    {"720 x 576, padded rows", 720, 576, 13, 8, 1.0f, Surface::kRipples},
    {"641 x 479 at rest", 641, 479, 3, 64, 0.6f, Surface::kRest},
    // The resize leaves the last field column, a vector's first, unwritten.
    {"641 x 97 ripples", 641, 97, 0, 0, 0.6f, Surface::kRipples},
    {"odd small frame", 37, 23, 5, 4, 0.3f, Surface::kRipples},
    {"a single pixel", 1, 1, 0, 0, 1.0f, Surface::kRipples},
    {"a row of 2 pixels", 2, 1, 1, 0, 0.5f, Surface::kRest},
    {"light 0", 160, 120, 0, 0, 0.0f, Surface::kRipples},
    {"negative light", 160, 120, 0, 0, -3.0f, Surface::kRipples},
    {"light not a number", 160, 120, 0, 0, std::numeric_limits<float>::quiet_NaN(),
     Surface::kRipples},
    {"huge displacements", 300, 200, 0, 0, 1.0f, Surface::kHuge},
    {"infinite displacements", 300, 200, 0, 0, 1.0f, Surface::kInfinite},
    {"displacements not numbers", 300, 200, 0, 0, 1.0f, Surface::kNaN},
};

// A host frame and a stride that may leave bytes after each row's pixels.
struct HostFrame {
    int rowBytes;
    std::vector<uint8_t> bytes;
};

HostFrame Input(int width, int height, int padding, std::mt19937& rng) {
    HostFrame f{4 * width + padding, {}};
    f.bytes.resize(size_t(f.rowBytes) * height + 4);
    for (uint8_t& b : f.bytes) b = uint8_t(rng());
    // Black and white pixels too: bytes below 1 are raised to 1.
    for (size_t k = 0; k + 4 <= f.bytes.size(); k += 52) std::memset(&f.bytes[k], 0, 4);
    for (size_t k = 24; k + 4 <= f.bytes.size(); k += 76) std::memset(&f.bytes[k], 255, 4);
    return f;
}

// Every field of a picture and every byte of its buffer.
struct PictureBits {
    std::vector<int32_t> header;
    std::vector<uint8_t> bytes;
    bool operator==(const PictureBits& o) const { return header == o.header && bytes == o.bytes; }
};

PictureBits Bits(const TIppiImage& p) {
    PictureBits b{{p.width, p.height, p.roiWidth, p.roiHeight, p.step, p.size, p.format,
                   p.buffer == nullptr, p.data == p.buffer},
                  {}};
    if (p.buffer != nullptr) b.bytes.assign(p.buffer, p.buffer + p.size);
    return b;
}

// What a frame leaves behind.
struct FrameResult {
    std::vector<uint8_t> host;
    PictureBits dispX, dispY;
    std::unique_ptr<TNodeGrid> grid;
    int result;
    int lastFrame;
};

int SceneSettings(void*, int, float* dropX, float* dropY, float* density, float* strength,
                  float* viscosity, float* tension, float* resistance, float* inertia) {
    *dropX = float(gImageWidth / 3) * 65536;
    *dropY = float(gImageHeight / 2) * 65536;
    *density = 0.75f;
    *strength = 0.5f;
    *viscosity = 0.2f;
    *tension = 0.5f;
    *resistance = 0.7f;
    *inertia = 0.5f;
    return 0;
}

class FastPathRenderTest : public testing::TestWithParam<RenderCase> {
protected:
    void SetParameters(const RenderCase& c) {
        Filter_SetParameters(c.width, c.height, 4 * c.width, 0, 0, 0.75f, 0.5f, 0.2f, 0.5f, 0.7f,
                             0.5f, c.light);
    }

    int Request(const RenderCase& c, const HostFrame& in, uint8_t* out, int outRowBytes,
                int frame) {
        SetParameters(c);
        return Filter_ProcessFrame(in.bytes.data(), out, in.rowBytes, outRowBytes, c.width,
                                   c.height, nullptr, nullptr, SceneSettings, nullptr, frame, 0);
    }

    // The surface of the case, with gLastFrame at `last`.
    void Prepare(const RenderCase& c, const HostFrame& in, int last) {
        Filter_InitPlugin();
        std::vector<uint8_t> scratch(size_t(c.height) * (4 * c.width + c.outPadding));
        const int frames = c.surface == Surface::kRest ? 0 : last;
        for (int f = 0; f <= frames; ++f) {
            ASSERT_EQ(Request(c, in, scratch.data(), 4 * c.width + c.outPadding, f), 0);
        }
        gLastFrame = last;
        std::mt19937 rng(99);
        for (int k = 0; k < 300; ++k) {
            TGridNode& n = gWorkGrid.at(2 + int(rng() % 97), 2 + int(rng() % 77));
            switch (c.surface) {
                case Surface::kHuge: n.position.x += (k % 2 ? 1e6f : -1e6f); break;
                case Surface::kInfinite: n.position.y = k % 2 ? INFINITY : -INFINITY; break;
                case Surface::kNaN: n.position.x = std::nanf(""); break;
                default: break;
            }
        }
    }

    FrameResult Run(const RenderCase& c, const HostFrame& in, const TNodeGrid& start,
                    int outRowBytes, bool sameBuffer = false) {
        FrameResult r;
        gWorkGrid = start;
        gLastFrame = 20;
        r.host.assign(size_t(c.height) * outRowBytes + 4, 0xC3);
        HostFrame shared = in;
        r.result = sameBuffer ? Request(c, shared, shared.bytes.data(), shared.rowBytes, 21)
                              : Request(c, in, r.host.data(), outRowBytes, 21);
        if (sameBuffer) r.host = shared.bytes;
        r.dispX = Bits(gDispX);
        r.dispY = Bits(gDispY);
        r.grid = std::make_unique<TNodeGrid>(gWorkGrid);
        r.lastFrame = gLastFrame;
        return r;
    }
};

void ExpectSame(const FrameResult& actual, const FrameResult& expected) {
    EXPECT_EQ(actual.result, expected.result);
    EXPECT_EQ(actual.lastFrame, expected.lastFrame);
    EXPECT_TRUE(actual.host == expected.host) << "host output";
    EXPECT_TRUE(actual.dispX == expected.dispX) << "gDispX";
    EXPECT_TRUE(actual.dispY == expected.dispY) << "gDispY";
    EXPECT_EQ(FirstDifference(*actual.grid, *expected.grid), "");
}

TEST_P(FastPathRenderTest, LeavesTheReferenceFrameAndSurface) {
    const RenderCase& c = GetParam();
    const EnginePathScope restore;
    std::mt19937 rng(unsigned(c.width * 7 + c.height));
    const HostFrame in = Input(c.width, c.height, c.inPadding, rng);
    const int outRowBytes = 4 * c.width + c.outPadding;
    Prepare(c, in, 20);
    const auto start = std::make_unique<TNodeGrid>(gWorkGrid);

    ASSERT_TRUE(SetEnginePath(EnginePath::kPlain));
    const FrameResult expected = Run(c, in, *start, outRowBytes);
    ASSERT_EQ(expected.result, 0);

    for (EnginePath path : SupportedFastPaths()) {
        SCOPED_TRACE(EnginePathName(path));
        ASSERT_TRUE(SetEnginePath(path));
        ExpectSame(Run(c, in, *start, outRowBytes), expected);
    }
}

// Input and output in one buffer: the frame is read whole before anything
// is written, on every path.
TEST_P(FastPathRenderTest, RendersInPlaceLikeTheReference) {
    const RenderCase& c = GetParam();
    if (c.width * c.height > 100000) GTEST_SKIP() << "the smaller frames show it";
    const EnginePathScope restore;
    std::mt19937 rng(5);
    const HostFrame in = Input(c.width, c.height, c.inPadding, rng);
    Prepare(c, in, 20);
    const auto start = std::make_unique<TNodeGrid>(gWorkGrid);
    ASSERT_TRUE(SetEnginePath(EnginePath::kPlain));
    const FrameResult expected = Run(c, in, *start, in.rowBytes, true);
    for (EnginePath path : SupportedFastPaths()) {
        SCOPED_TRACE(EnginePathName(path));
        ASSERT_TRUE(SetEnginePath(path));
        ExpectSame(Run(c, in, *start, in.rowBytes, true), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FastPathRenderTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<RenderCase>& info) {
                             return "Case" + std::to_string(info.index);
                         });

}  // namespace
