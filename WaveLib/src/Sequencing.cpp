// Filter_ProcessFrame: brings the surface to the requested frame, either by
// one step when it follows the last frame rendered or by replaying every frame
// from the initial surface, renders it, and writes the host's output rows.
#include <cstdint>

#include "Checkpoints.h"
#include "Cpu.h"
#include "Grid.h"
#include "IppiImage.h"
#include "Render.h"
#include "RenderFast.h"
#include "Settings.h"
#include "Step.h"
#include "StepFast.h"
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

// Runs the steps of one request on lanes, from a surface in lanes: every
// step but the last one on the lanes alone, the last one writing all its
// results into gWorkGrid (which holds the initial surface's other fields).
// Where a step meets a NaN the surface goes into gWorkGrid and the reference
// pass takes over for the rest.  Frames are recorded in the replay memory.
class TLaneSteps {
public:
    TLaneSteps(kit::SimdLevel level, const TSurfaceLanes& start)
        : level_(level), now_(&start) {}

    void Step(int frame, const TFrameSettings& settings, bool last) {
        gLastFrame = frame - 1;
        ApplyFrameSettings(settings);
        gReplayMemory.Record(frame, settings);
        if (!onLanes_) {
            NodePassPlain();
            return;
        }
        TSurfaceLanes& next = buffers_[flip_];
        const float* inverseMass = gReplayMemory.InverseMass();
        bool fast;
        if (last) {
            fast = NodePassFast(level_, *now_, inverseMass, &next);
        } else {
            fast = LanePassFast(level_, *now_, inverseMass, next);
            if (!fast) {
                StoreSurfaceLanes(*now_);
                NodePassPlain();
            }
        }
        if (!fast) {
            onLanes_ = false;
            return;
        }
        now_ = &next;
        flip_ = 1 - flip_;
        gReplayMemory.Offer(frame, next);
    }

private:
    static TSurfaceLanes buffers_[2];
    kit::SimdLevel level_;
    const TSurfaceLanes* now_;
    int flip_ = 0;
    bool onLanes_ = true;
};

TSurfaceLanes TLaneSteps::buffers_[2];

// AdvanceSurface on the fast path, with the same getParams calls.  A replay
// fetches the settings of frames 0, 1, ... in order and, while they are
// those the replay memory kept, defers the steps: the frames that matched
// are then stepped from the latest checkpoint among them (at the latest the
// frame before the requested one, so that the last step runs and leaves all
// its results), and the rest in turn.  A deferred fetch still refreshes the
// settings, so that every callback finds them as a full replay leaves them.
void AdvanceSurfaceFast(int frameIndex, GetFrameParams getParams, void* context,
                        kit::SimdLevel level) {
    static TSurfaceLanes now;
    alignas(64) static float inverseMass[kPaddedNodes];
    if (gNeighbourRadius != 2) {
        // The kernels are written for the radius Filter_SetParameters sets.
        AdvanceSurface(frameIndex, getParams, context);
        gReplayMemory.BreakChain();
        return;
    }
    if (IsSequential(frameIndex)) {
        const bool chained = gReplayMemory.ChainReaches(frameIndex - 1);
        const TFrameSettings settings = FetchFrameSettings(getParams, context, 0);
        ApplyFrameSettings(settings);
        LoadSurfaceLanes(gWorkGrid, now, inverseMass);
        static TSurfaceLanes next;
        const bool fast = NodePassFast(level, now, inverseMass, &next);
        if (chained && frameIndex >= 0) {
            gReplayMemory.Record(frameIndex, settings);
            if (fast) gReplayMemory.Offer(frameIndex, next);
            gReplayMemory.SetTip(frameIndex);
        } else {
            gReplayMemory.BreakChain();
        }
        return;
    }

    gWorkGrid = gInitialGrid;
    if (frameIndex < 0) {
        // The initial surface: the surface "after frame -1" of every replay.
        if (frameIndex == -1) {
            gReplayMemory.SetTip(-1);
        } else {
            gReplayMemory.BreakChain();
        }
        return;
    }
    gReplayMemory.SyncBase();
    int matched = 0;  // frames 0..matched - 1 have the kept settings
    TFrameSettings fetched{};
    for (; matched <= frameIndex; ++matched) {
        gLastFrame = matched - 1;
        fetched = FetchFrameSettings(getParams, context, matched - frameIndex);
        ApplyFrameSettings(fetched);
        if (!gReplayMemory.Knows(matched, fetched)) break;
    }
    const int resumeLimit = matched - 1 < frameIndex - 1 ? matched - 1 : frameIndex - 1;
    const TCheckpoint* checkpoint = gReplayMemory.LatestAtOrBefore(resumeLimit);
    TLaneSteps steps(level, checkpoint != nullptr ? checkpoint->lanes : gReplayMemory.Base());
    const int caughtUp = matched <= frameIndex ? matched - 1 : frameIndex;
    for (int k = checkpoint != nullptr ? checkpoint->frame + 1 : 0; k <= caughtUp; ++k) {
        steps.Step(k, gReplayMemory.SettingsOf(k), k == frameIndex);
    }
    if (matched <= frameIndex) {
        steps.Step(matched, fetched, matched == frameIndex);
        for (int k = matched + 1; k <= frameIndex; ++k) {
            gLastFrame = k - 1;
            steps.Step(k, FetchFrameSettings(getParams, context, k - frameIndex), k == frameIndex);
        }
    }
    gReplayMemory.SetTip(frameIndex);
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
    AdvanceSurfaceFast(frameIndex, getParams, context, SimdLevelOf(path));
    gLastFrame = frameIndex;
    return RenderFrameFast(SimdLevelOf(path), source, sourceRowBytes, destination,
                           destinationRowBytes)
               ? 0
               : -1;
}
