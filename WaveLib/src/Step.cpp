#include "Step.h"

#include <cmath>

#include "Cpu.h"
#include "Settings.h"

namespace {

// Truncates toward zero into `out`; false when the value is not a number or
// lies outside the int range (where no conversion is defined).
bool TruncateToInt(double value, int64_t& out) {
    if (!(value > -2147483649.0 && value < 2147483648.0)) return false;
    out = static_cast<int64_t>(value);
    return true;
}

// The pull of the drop on a node at `position`: gDropGain * (d + softening)
// to the power -exponent along the vector to the drop point, formed through
// the logarithm and the exponential with a rounding after each operation.
// Zero for a node exactly on the drop point.
TVector3 DropPull(const TVector3& position, const TVector3& dropPoint) {
    const TVector3 u = Vec3Subtract(position, dropPoint);
    const float d = Vec3Length(u);
    if (d == 0.0f) return {0.0f, 0.0f, 0.0f};
    const float a = d + gSoftening;
    const float b = static_cast<float>(std::log(static_cast<double>(a)));
    const float c = -b * gDropExponent;
    const float g = static_cast<float>(std::exp(static_cast<double>(c)));
    const float s = g * gDropGain;
    return {s * u.x, s * u.y, 0.0f};
}

}  // namespace

void UpdateInnerNode(int i, int j, const TVector3& dropPoint) {
    const int radius = gNeighbourRadius;
    TGridNode& n = gWorkGrid.at(i, j);
    const int span = 2 * radius + 1;
    for (int di = -radius; di <= radius; ++di) {
        for (int dj = -radius; dj <= radius; ++dj) {
            if (di == 0 && dj == 0) continue;
            const TVector3 v = Vec3Subtract(n.position, gWorkGrid.at(i + di, j + dj).position);
            n.springForce[(di + radius) * span + (dj + radius)] = SpringForce(v);
        }
    }
    Vec3Zero(n.springForce[radius * span + radius]);
    n.dropImpulse = DropPull(n.position, dropPoint);

    // The sum runs in index order, the node's own zero entry included, with
    // a rounding after every addition.
    Vec3Zero(n.forceSum);
    for (int k = 0; k < span * span; ++k) n.forceSum = Vec3Add(n.forceSum, n.springForce[k]);
    if (gDropNow == 1) n.forceSum = Vec3Add(n.forceSum, n.dropImpulse);

    // The damping applies to the velocity that already holds this step's
    // acceleration.
    const float w = 1.0f / n.mass;
    n.acceleration = Vec3Scale(n.forceSum, w);
    n.velocity = Vec3Add(n.velocity, n.acceleration);
    n.velocity = Vec3Scale(n.velocity, gDamping);
}

void MoveNodes() {
    // The ring of columns 1, 99 and rows 1, 79 is visited but never gets a
    // velocity, so it stays where it is.
    for (int i = 1; i <= kGridColumns - 2; ++i) {
        for (int j = 1; j <= kGridRows - 2; ++j) {
            TGridNode& n = gWorkGrid.at(i, j);
            n.position = Vec3Add(n.position, n.velocity);
        }
    }
}

TVector3 SpringForce(const TVector3& v) {
    const float length = Vec3Length(v);
    TVector3 c = v;
    if (gMaxStretch < length) c = Vec3Scale(v, gMaxStretch / length);
    const float e = Vec3Length(c) - gRestLength;
    const float k = e * -gStiffness;
    // Scales the unshortened v: beyond maxStretch the force grows linearly.
    return Vec3Scale(v, k);
}

bool DropFalls(float density, int32_t lastFrame) {
    const float period = static_cast<float>(101.0 - (static_cast<double>(density) * 99.0 + 1.0));
    // The multiple of P nearest to F (of two, the larger), cut to a whole
    // frame.  For F < 0 the truncation toward zero gives m > F: no drop.
    int64_t n = 0;
    if (!TruncateToInt(static_cast<double>(lastFrame) / period + 0.5, n)) return false;
    const float multiple = static_cast<float>(static_cast<double>(n) * period);
    int64_t m = 0;
    if (!TruncateToInt(multiple, m)) return false;
    return m == lastFrame && period != 100.0f;
}

uint64_t gStepCount = 0;

TFrameSettings FetchFrameSettings(GetFrameParams getParams, void* context, int32_t offset) {
    gDropNow = 0;
    TFrameSettings s{};
    getParams(context, offset, &s.dropX, &s.dropY, &s.density, &s.strength, &s.viscosity,
              &s.tension, &s.resistance, &s.inertia);
    return s;
}

void ApplyFrameSettings(const TFrameSettings& s) {
    gDropNow = DropFalls(s.density, gLastFrame) ? 1 : 0;
    DeriveSettings(s.dropX, s.dropY, s.strength, s.viscosity, s.tension, s.resistance,
                   s.inertia);
}

TVector3 DropPoint() {
    // The drop strikes a whole pixel.
    return {std::trunc(gDropX), std::trunc(gDropY), 0.0f};
}

void NodePassPlain() {
    const TVector3 dropPoint = DropPoint();
    const int radius = gNeighbourRadius;
    for (int i = radius; i <= kGridColumns - 1 - radius; ++i) {
        for (int j = radius; j <= kGridRows - 1 - radius; ++j) UpdateInnerNode(i, j, dropPoint);
    }
    // Only now do the nodes move: every spring of the step saw the positions
    // the step started with.
    MoveNodes();
}

void SimulateStepPlain(GetFrameParams getParams, void* context, int32_t offset) {
    ApplyFrameSettings(FetchFrameSettings(getParams, context, offset));
    NodePassPlain();
    ++gStepCount;
}

void SimulateStep(GetFrameParams getParams, void* context, int32_t offset) {
    if (ActiveEnginePath() == EnginePath::kPlain) {
        SimulateStepPlain(getParams, context, offset);
    } else {
        SimulateStepFast(getParams, context, offset);
    }
}
