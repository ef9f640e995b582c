// Shared by the fast-path tests: choosing engine paths, scripted settings,
// and comparing grids and settings bit for bit.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Cpu.h"
#include "Grid.h"
#include "Step.h"

// The fast paths this processor runs.
std::vector<EnginePath> SupportedFastPaths();
const char* EnginePathName(EnginePath path);

// Puts back the engine path that was active when it was made.
class EnginePathScope {
public:
    EnginePathScope() : saved_(ActiveEnginePath()) {}
    ~EnginePathScope() { SetEnginePath(saved_); }
    EnginePathScope(const EnginePathScope&) = delete;
    EnginePathScope& operator=(const EnginePathScope&) = delete;

private:
    EnginePath saved_;
};

// The frame size and the fixed settings as Filter_SetParameters leaves them,
// and the surface laid at rest for that size; no picture is sized.
void SetUpFrameGeometry(int width, int height);

// Settings handed out in order by its callback, one entry per call (the
// last one repeats), with the offsets it was asked for.
struct SettingsScript {
    std::vector<TFrameSettings> frames;
    size_t next = 0;
    std::vector<int> offsets;

    GetFrameParams Callback() const;
    void Rewind() {
        next = 0;
        offsets.clear();
    }
};

// The bits of every setting that a step writes, and gDropNow.
using TEngineSettingsBits = std::array<uint32_t, 8>;
TEngineSettingsBits EngineSettingsBits();

// "" when the two grids hold the same bits; otherwise where they first
// differ, e.g. "node (3, 7) springForce[4].y".
std::string FirstDifference(const TNodeGrid& actual, const TNodeGrid& expected);
