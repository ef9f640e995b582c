// Filter_ProcessFrame: brings the surface to the requested frame, either by
// one step when it follows the last frame rendered or by replaying every frame
// from the initial surface, renders it, and writes the host's output rows.
#include <cstdint>

#include "Cpu.h"
#include "Grid.h"
#include "IppiImage.h"
#include "Render.h"
#include "RenderFast.h"
#include "Settings.h"
#include "Step.h"
#include "quindoWaveLib.h"

namespace {

// Offset of host row r: r x row bytes, rounded toward zero to a whole pixel.
inline int64_t HostRowOffset(int64_t row, int rowBytes) {
    const int64_t offset = row * rowBytes;
    return offset - offset % 4;
}

// A replay runs frameIndex + 1 steps and cannot be interrupted: an
// unbounded one would hang the host (frame 2^31 - 1 takes weeks).  2^20
// frames is over 11 hours of 25 fps footage, and the longest replay allowed
// takes minutes.
constexpr int64_t kMaxReplaySteps = int64_t{1} << 20;

// Whether the request for `frameIndex` follows the frame last rendered, and
// so takes one step.  gLastFrame = 0 also means "nothing simulated", so
// frame 1 after frame 0 replays.
bool IsSequential(int frameIndex) {
    return gLastFrame != 0 && int64_t{gLastFrame} + 1 == frameIndex;
}

// Everything a frame needs before anything is touched: the size of the last
// Filter_SetParameters, pictures laid out for it, host rows that hold a whole
// row of pixels, and a callback to fetch settings with.
bool FrameIsAcceptable(const unsigned char* source, const unsigned char* destination,
                       int sourceRowBytes, int destinationRowBytes, int width, int height,
                       GetFrameParams getParams, int frameIndex) {
    if (width != gImageWidth || height != gImageHeight) return false;
    if (!IsSequential(frameIndex) && int64_t{frameIndex} + 1 > kMaxReplaySteps) return false;
    if (!FrameSizeFits(width, height)) return false;
    if (source == nullptr || destination == nullptr || getParams == nullptr) return false;
    const int64_t rowBytes = int64_t{width} * 4;
    if (sourceRowBytes < rowBytes || destinationRowBytes < rowBytes) return false;
    return gOutputImage.buffer != nullptr && gOutputImage.width == width &&
           gOutputImage.height == height && gDispX.buffer != nullptr &&
           gDispX.width == kGridColumns && gDispX.height == kGridRows &&
           gDispY.buffer != nullptr && gDispY.width == kGridColumns && gDispY.height == kGridRows;
}

// Host input rows (alpha, red, green, blue) into a three-byte picture, host
// row r in memory row r; alpha is dropped.
void ReadHostRows(const unsigned char* source, int rowBytes, TIppiImage& picture) {
    for (int r = 0; r < picture.height; ++r) {
        const unsigned char* in = source + HostRowOffset(r, rowBytes);
        uint8_t* out = picture.data + static_cast<int64_t>(r) * picture.step;
        for (int x = 0; x < picture.width; ++x) {
            out[3 * x + 0] = in[4 * x + 1];
            out[3 * x + 1] = in[4 * x + 2];
            out[3 * x + 2] = in[4 * x + 3];
        }
    }
}

// A three-byte picture into host output rows with alpha 255.
void WriteHostRows(const TIppiImage& picture, unsigned char* destination, int rowBytes) {
    for (int r = 0; r < picture.height; ++r) {
        const uint8_t* in = picture.data + static_cast<int64_t>(r) * picture.step;
        unsigned char* out = destination + HostRowOffset(r, rowBytes);
        for (int x = 0; x < picture.width; ++x) {
            out[4 * x + 0] = 255;
            out[4 * x + 1] = in[3 * x + 0];
            out[4 * x + 2] = in[3 * x + 1];
            out[4 * x + 3] = in[3 * x + 2];
        }
    }
}

// Brings gWorkGrid to `frameIndex`.  A frame right after the last one is one
// step; anything else restores the initial surface and replays frames
// 0..frameIndex with offsets -frameIndex..0 (none for a negative index).
void AdvanceSurface(int frameIndex, GetFrameParams getParams, void* context) {
    if (IsSequential(frameIndex)) {
        SimulateStep(getParams, context, 0);
        return;
    }
    gWorkGrid = gInitialGrid;
    for (int64_t k = 0; k <= frameIndex; ++k) {
        gLastFrame = static_cast<int32_t>(k - 1);
        SimulateStep(getParams, context, static_cast<int32_t>(k - frameIndex));
    }
}

// The reference render and output: the host's rows into a three-byte
// picture first (read before anything is written, so that the output may
// share the input's memory), the surface brought to the frame, the render,
// a copy of the output picture and the host's output rows.
int RenderThroughPictures(const unsigned char* source, unsigned char* destination,
                          int sourceRowBytes, int destinationRowBytes, GetFrameParams getParams,
                          void* context, int frameIndex) {
    TIppiImage sourceImage(kFormatRgb8);
    TIppiImage outputCopy(kFormatRgb8);
    if (!sourceImage.Allocate(gImageWidth, gImageHeight)) return -1;
    ReadHostRows(source, sourceRowBytes, sourceImage);

    AdvanceSurface(frameIndex, getParams, context);
    gLastFrame = frameIndex;
    if (!RenderFrame(sourceImage)) return -1;

    outputCopy.CopyFrom(gOutputImage);
    if (outputCopy.buffer == nullptr) return -1;
    WriteHostRows(outputCopy, destination, destinationRowBytes);
    return 0;
}

}  // namespace

extern "C" QUINDO_WAVE_API int Filter_ProcessFrame(const unsigned char* source,
                                                   unsigned char* destination, int sourceRowBytes,
                                                   int destinationRowBytes, int width, int height,
                                                   GetLayerFrame /*getLayer*/,
                                                   ReleaseLayerFrame /*releaseLayer*/,
                                                   GetFrameParams getParams, void* context,
                                                   int frameIndex, int /*frameCount*/) {
    if (!FrameIsAcceptable(source, destination, sourceRowBytes, destinationRowBytes, width,
                           height, getParams, frameIndex)) {
        return -1;
    }
    const EnginePath path = ActiveEnginePath();
    if (path == EnginePath::kPlain ||
        !FastRenderSuits(source, sourceRowBytes, destination, destinationRowBytes)) {
        return RenderThroughPictures(source, destination, sourceRowBytes, destinationRowBytes,
                                     getParams, context, frameIndex);
    }
    AdvanceSurface(frameIndex, getParams, context);
    gLastFrame = frameIndex;
    return RenderFrameFast(SimdLevelOf(path), source, sourceRowBytes, destination,
                           destinationRowBytes)
               ? 0
               : -1;
}
