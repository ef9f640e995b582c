#include "Grid.h"

#include <sys/mman.h>

#include <cstdint>
#include <initializer_list>

// Each grid starts on a 2 MB boundary and asks for huge pages: a step walks
// every node record, 1,252 bytes apart, and with 4 KB pages nearly every
// few records would need a translation the processor does not hold.
constexpr size_t kHugePage = size_t{1} << 21;
alignas(kHugePage) TNodeGrid gRestGrid;
alignas(kHugePage) TNodeGrid gWorkGrid;
alignas(kHugePage) TNodeGrid gInitialGrid;

namespace {

// Before the grids' memory is first touched; where the system offers no
// huge pages the grids keep small ones.
const bool gGridsOnHugePages = [] {
    for (TNodeGrid* grid : {&gRestGrid, &gWorkGrid, &gInitialGrid}) {
        madvise(grid, sizeof(TNodeGrid) / kHugePage * kHugePage, MADV_HUGEPAGE);
    }
    return true;
}();

void LayAtRest(TGridNode& node, float x, float y) {
    node.position.x = x;
    node.position.y = y;
    node.mass = 1.0f;
    Vec3Zero(node.velocity);
    Vec3Zero(node.acceleration);
    Vec3Zero(node.forceSum);
}

}  // namespace

void ResetSurface(int32_t width, int32_t height) {
    const float wf = static_cast<float>(width);
    const float hf = static_cast<float>(height);
    for (int i = 0; i < kGridColumns; ++i) {
        for (int j = 0; j < kGridRows; ++j) {
            // The quotient stays in double and the product is rounded once:
            // x = float((i / 100) * width), not float(i * width / 100).
            const float x = static_cast<float>((i / 100.0) * wf);
            const float y = static_cast<float>((j / 80.0) * hf);
            LayAtRest(gWorkGrid.at(i, j), x, y);
            LayAtRest(gRestGrid.at(i, j), x, y);
            LayAtRest(gInitialGrid.at(i, j), x, y);
        }
    }
}
