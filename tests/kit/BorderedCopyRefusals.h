// Refusals shared by the constant- and replicated-border copies, which run
// the same checks: each case must return its status and write nothing.
#pragma once

#include "ImageKit/KitTypes.h"

struct BorderedCopyRefusal {
    const char* what;
    kit::KitSize srcSize;
    int srcStep;
    kit::KitSize dstSize;
    int dstStep;
    int top, left;
    int status;
    bool nullDestination = false;
};

// Four-byte pixels; 64-byte buffers hold every case's source and destination.
inline const BorderedCopyRefusal kBorderedCopyRefusals[] = {
    {"empty copy width", {0, 2}, 16, {4, 4}, 16, 0, 0, kit::kitSizeErr},
    {"empty copy height", {2, 0}, 16, {4, 4}, 16, 0, 0, kit::kitSizeErr},
    {"negative copy height", {2, -1}, 16, {4, 4}, 16, 0, 0, kit::kitSizeErr},
    {"copy wider than region", {3, 2}, 16, {4, 4}, 16, 0, 2, kit::kitSizeErr},
    {"copy taller than region", {2, 3}, 16, {4, 4}, 16, 2, 0, kit::kitSizeErr},
    {"negative top border", {2, 2}, 16, {4, 4}, 16, -1, 0, kit::kitSizeErr},
    {"negative left border", {2, 2}, 16, {4, 4}, 16, 0, -1, kit::kitSizeErr},
    {"empty region", {2, 2}, 16, {4, 0}, 16, 0, 0, kit::kitSizeErr},
    {"source step too small", {3, 2}, 11, {4, 4}, 16, 0, 0, kit::kitStepErr},
    {"destination step too small", {2, 2}, 16, {4, 4}, 15, 0, 0, kit::kitStepErr},
    // Two rules broken at once: the status of the check that comes first,
    // null before size before step.
    {"null destination and empty copy", {0, 2}, 16, {4, 4}, 16, 0, 0, kit::kitNullPtrErr, true},
    {"empty copy and source step too small", {3, 0}, 11, {4, 4}, 16, 0, 0, kit::kitSizeErr},
};
