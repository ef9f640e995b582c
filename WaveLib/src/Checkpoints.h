// What the frame sequencing remembers between requests, so that a replay
// can resume from a surface it has already simulated instead of from frame
// 0.
//
// A replay's surface after frame k depends only on the initial surface (the
// frame size), the fixed settings and the settings that getParams returns
// for frames 0..k.  The memory keeps those settings for every frame it has
// simulated, and the state a step carries over (positions and velocities, a
// TSurfaceLanes) after some of those frames.  A replay still calls getParams
// for every frame from 0, in order; while the values match the kept ones it
// defers the steps, and then resumes from the latest checkpoint whose
// frames all matched.  Everything is kept for one initial surface: another
// one (a new frame size) clears it.
#pragma once

#include <cstdint>

#include "Step.h"
#include "StepFast.h"

constexpr int kCheckpointSlots = 16;          // 16 x 131 KB, reserved once
constexpr int kCheckpointEvery = 4;           // candidate frames: multiples of this
constexpr int kRememberedFrames = 1 << 16;    // settings of frames 0..65535 (2 MB)

struct TCheckpoint {
    int frame;  // the surface after this frame
    TSurfaceLanes lanes;
};

class TReplayMemory {
public:
    // Compares the initial surface (gInitialGrid), the frame height and the
    // fixed settings with those the memory was built on, and forgets
    // everything when they differ.  Afterwards Base() is the initial surface
    // in lanes.
    void SyncBase();
    const TSurfaceLanes& Base() const { return base_; }
    const float* InverseMass() const { return inverseMass_; }

    // Whether `frame` was last simulated with exactly these settings (bit
    // for bit), after frames 0..frame - 1 with those kept for them.
    bool Knows(int frame, const TFrameSettings& settings) const;
    const TFrameSettings& SettingsOf(int frame) const { return settings_[frame]; }

    // `frame` (at most one past the frames known) has been simulated with
    // `settings`: where they differ from those kept, the later frames and
    // their checkpoints are forgotten.
    void Record(int frame, const TFrameSettings& settings);

    // The surface after `frame`, kept when the frame is a candidate; the
    // checkpoints then thin out with their distance from the newest.
    void Offer(int frame, const TSurfaceLanes& lanes);

    // The latest checkpoint at or before `frame`, or null.
    const TCheckpoint* LatestAtOrBefore(int frame) const;

    // The chain: gWorkGrid holds the surface after frame `tip`, simulated
    // from the initial surface with the kept settings, as long as no step
    // ran outside the sequencing (gStepCount unchanged).
    void SetTip(int tip);
    void BreakChain() { chainValid_ = false; }
    bool ChainReaches(int frame) const;

private:
    void Forget();
    void DropFrom(int frame);

    bool baseValid_ = false;
    TSurfaceLanes base_;
    alignas(64) float inverseMass_[kPaddedNodes];
    int32_t baseHeight_ = 0;
    uint32_t baseFixed_[3] = {};

    TFrameSettings settings_[kRememberedFrames];
    int known_ = 0;  // frames 0..known_ - 1 have settings

    TCheckpoint slots_[kCheckpointSlots];
    int order_[kCheckpointSlots];  // slot indices by frame, oldest first
    int count_ = 0;

    bool chainValid_ = false;
    int chainTip_ = 0;
    uint64_t chainSteps_ = 0;
};

// The one memory of the process, as the surface is one.
extern TReplayMemory gReplayMemory;
