#include "Grid.h"

TNodeGrid gRestGrid;
TNodeGrid gWorkGrid;
TNodeGrid gInitialGrid;

namespace {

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
