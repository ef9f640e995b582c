/*
 * Keeps each simulated frame's settings and a frame-ordered set of surface checkpoints for one
 * initial surface. A replay calls SyncBase first, which clears everything when that surface
 * changes; Record then cuts history at the first frame whose settings differ, Offer adds
 * checkpoints, and LatestAtOrBefore picks the resume point. Which slots are in use is derived from
 * order_ alone, so lowering count_ frees slots without touching them.
 */
#include "Checkpoints.h"

#include <cstring>

#include "Grid.h"
#include "Settings.h"

TReplayMemory gReplayMemory;

namespace {

// The float's bit pattern, so fixed settings compare exactly: 0.0 and -0.0 count as different.
uint32_t Bits(float v) {
    uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
}

// The lanes that LoadSurfaceLanes fills (the padding stays zero).
bool SameLanes(const TSurfaceLanes& a, const TSurfaceLanes& b) {
    return std::memcmp(&a, &b, sizeof(TSurfaceLanes)) == 0;
}

}  // namespace

void TReplayMemory::SyncBase() {
    static TSurfaceLanes initial;
    alignas(64) static float inverseMass[kPaddedNodes];
    LoadSurfaceLanes(gInitialGrid, initial, inverseMass);
    const uint32_t fixed[3] = {Bits(gRestLength), Bits(gDropExponent),
                               static_cast<uint32_t>(gNeighbourRadius)};
    // Lanes and inverse mass are compared byte for byte; any difference forgets all settings,
    // checkpoints and the chain.
    const bool same = baseValid_ && baseHeight_ == gImageHeight &&
                      std::memcmp(fixed, baseFixed_, sizeof fixed) == 0 &&
                      SameLanes(initial, base_) &&
                      std::memcmp(inverseMass, inverseMass_, sizeof inverseMass) == 0;
    if (same) return;
    Forget();
    base_ = initial;
    std::memcpy(inverseMass_, inverseMass, sizeof inverseMass);
    baseHeight_ = gImageHeight;
    std::memcpy(baseFixed_, fixed, sizeof fixed);
    baseValid_ = true;
}

bool TReplayMemory::Knows(int frame, const TFrameSettings& settings) const {
    return frame >= 0 && frame < known_ &&
           std::memcmp(&settings_[frame], &settings, sizeof settings) == 0;
}

void TReplayMemory::Record(int frame, const TFrameSettings& settings) {
    // Only a frame at most one past the known ones is taken, so frames 0..known_ - 1 stay
    // contiguous.
    if (frame < 0 || frame >= kRememberedFrames || frame > known_) return;
    if (Knows(frame, settings)) return;
    settings_[frame] = settings;
    // Later frames' settings are cut off, and checkpoints at this frame or after are dropped,
    // because they depend on this frame's settings.
    known_ = frame + 1;
    DropFrom(frame);
}

void TReplayMemory::Offer(int frame, const TSurfaceLanes& lanes) {
    // Only positive multiples of kCheckpointEvery whose settings are already known are kept.
    if (frame <= 0 || frame % kCheckpointEvery != 0 || frame >= known_) return;
    int at = 0;  // position in order_ for the new one
    while (at < count_ && slots_[order_[at]].frame < frame) ++at;
    if (at < count_ && slots_[order_[at]].frame == frame) return;  // the same surface
    int slot = 0;
    if (count_ < kCheckpointSlots) {
        // A slot that no kept checkpoint uses.
        bool used[kCheckpointSlots] = {};
        for (int k = 0; k < count_; ++k) used[order_[k]] = true;
        while (used[slot]) ++slot;
    } else {
        // Thin out: drop the inner checkpoint whose neighbours lie closest
        // together for its distance from the newest one, so that they lie
        // densely near the newest frame and ever further apart before it.
        const int newest = frame > slots_[order_[count_ - 1]].frame
                               ? frame
                               : slots_[order_[count_ - 1]].frame;
        int victim = -1;
        double best = 0.0;
        // The first and last kept checkpoints are never dropped. For example, with the newest at
        // 16, frame 8 between 4 and 12 scores 8 / 9 ≈ 0.89, and frame 12 between 8 and 16 scores 8
        // / 5 = 1.6, so 8 goes first.
        for (int k = 1; k + 1 < count_; ++k) {
            const int here = slots_[order_[k]].frame;
            const double gap = slots_[order_[k + 1]].frame - slots_[order_[k - 1]].frame;
            const double score = gap / (newest - here + 1);
            if (victim < 0 || score < best) {
                victim = k;
                best = score;
            }
        }
        // A new frame between the two kept around it counts too.
        if (at > 0 && at < count_) {
            const double gap = slots_[order_[at]].frame - slots_[order_[at - 1]].frame;
            // A new frame that would score below every kept one is not stored.
            if (gap / (newest - frame + 1) < best) return;
        }
        slot = order_[victim];
        for (int k = victim; k + 1 < count_; ++k) order_[k] = order_[k + 1];
        --count_;
        if (victim < at) --at;
    }
    slots_[slot].frame = frame;
    slots_[slot].lanes = lanes;
    for (int k = count_; k > at; --k) order_[k] = order_[k - 1];
    order_[at] = slot;
    ++count_;
}

const TCheckpoint* TReplayMemory::LatestAtOrBefore(int frame) const {
    const TCheckpoint* latest = nullptr;
    // order_ is ascending by frame, so the scan stops at the first later checkpoint.
    for (int k = 0; k < count_ && slots_[order_[k]].frame <= frame; ++k) latest = &slots_[order_[k]];
    return latest;
}

void TReplayMemory::SetTip(int tip) {
    chainValid_ = true;
    chainTip_ = tip;
    // Snapshot of the step counter: a step run anywhere else makes ChainReaches false.
    chainSteps_ = gStepCount;
}

bool TReplayMemory::ChainReaches(int frame) const {
    return chainValid_ && chainTip_ == frame && chainSteps_ == gStepCount;
}

void TReplayMemory::Forget() {
    known_ = 0;
    count_ = 0;
    chainValid_ = false;
}

void TReplayMemory::DropFrom(int frame) {
    int kept = 0;
    while (kept < count_ && slots_[order_[kept]].frame < frame) ++kept;
    count_ = kept;
}
