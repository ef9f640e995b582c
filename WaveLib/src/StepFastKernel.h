// The fast step's kernel, written once for every instruction-set level: each
// StepFast<Level>.cpp defines QUINDO_SIMD_NS and STEP_KERNEL_NAME and
// includes this file.  See StepFast.h for what it computes and why it gives
// the reference bits.
//
// Columns are visited left to right.  Visiting column i evaluates the twelve
// springs from each of its nodes to the neighbours ahead of it (column
// offset di > 0, or di = 0 and row offset dj > 0), storing the force on the
// node and, from the same scale k, the force on the neighbour.  After that
// column i holds all 24 forces of each of its nodes (those from behind came
// from columns i - 2, i - 1 and from its own lower rows), so its force sums,
// drop pulls and velocities are formed and the column is handed on.
//
// Vectors run down a column, lanes over consecutive rows.  The last vector
// of a column reaches past its last row: those lanes compute values that
// land only in padding or in rows that are overwritten before use, and the
// NaN test ignores them.
#include <cmath>
#include <cstring>

#include "ImageKit/SimdLanes.h"
#include "StepFast.h"

namespace stepfast {

namespace QUINDO_SIMD_NS {

namespace {

using namespace kit::lanes::QUINDO_SIMD_NS;

constexpr int kLastColumn = kGridColumns - 1;  // 100
constexpr int kLastRow = kGridRows - 1;        // 80
constexpr int kOwnEntry = 12;                  // the spring entry of offset (0, 0)
// Record lines fetched per vector of springs: a column's 12 x 80 / kLanes
// vectors then cover its successor's ~500 lines.
constexpr int kFetchesPerVector = (500 * kLanes + 12 * 80 - 1) / (12 * 80);

// The neighbours ahead of a node: spring entry s = (di + 2) * 5 + (dj + 2),
// and entry 24 - s of the neighbour is the same spring seen from there.
struct Offset {
    int di;
    int dj;
    int entry;
};

constexpr Offset kAhead[] = {
    {0, 1, 13},  {0, 2, 14},  {1, -2, 15}, {1, -1, 16}, {1, 0, 17}, {1, 1, 18},
    {1, 2, 19},  {2, -2, 20}, {2, -1, 21}, {2, 0, 22},  {2, 1, 23}, {2, 2, 24},
};

// float(sqrt(float(x * x + y * y))): the squares and their sum in double,
// rounded once to float; the square root of a float is correctly rounded in
// float lanes, as it is in double rounded to float.
inline VFloat Length(VFloat x, VFloat y) {
    const VDouble dx = Widen(x);
    const VDouble dy = Widen(y);
    return Sqrt(Narrow(dx * dx + dy * dy));
}

struct SpringLaw {
    VFloat maxStretch;
    VFloat restLength;
    VFloat negativeStiffness;
};

// k of the spring force (float(v.x * k), float(v.y * k)): with L = |v|, the
// length that enters is |v * float(maxStretch / L)| when maxStretch < L,
// else L itself, less the rest length; k = float(e * -stiffness).
inline VFloat SpringScale(VFloat vx, VFloat vy, const SpringLaw& law) {
    const VFloat length = Length(vx, vy);
    const VInt stretched = law.maxStretch < length;
    const VFloat q = law.maxStretch / length;
    const VFloat shortened = Length(vx * q, vy * q);
    const VFloat e = (stretched ? shortened : length) - law.restLength;
    return e * law.negativeStiffness;
}

// Brings a cache line in to be written: PREFETCHW on AVX-512 processors,
// which all have it, a plain fetch elsewhere.
inline void FetchForWriting(const char* p) {
#if defined(__AVX512F__)
    __asm__ volatile("prefetchw %0" ::"m"(*p));
#else
    _mm_prefetch(p, _MM_HINT_T0);
#endif
}

// Fetches, a few cache lines at a time, the part of inner column i's
// records (rows 2..78, their first 90 floats) that the step will write:
// spread over the column before, the fetches keep the memory busy while the
// arithmetic runs.  The records lie 1252 bytes apart, a stride the hardware
// does not foresee.
class RecordFetch {
public:
    void Start(TGridNode* records, int column) {
        if (records == nullptr || column < 2 || column > kLastColumn - 2) {
            next_ = end_ = 0;
            return;
        }
        records_ = records + column * kGridRows;
        row_ = 2;
        next_ = LineOf(row_);
        end_ = LastLineOf(row_);
    }

    // Issues up to `count` fetches.
    void Step(int count) {
        for (; count > 0 && row_ <= kLastRow - 2; --count) {
            FetchForWriting(reinterpret_cast<const char*>(next_));
            next_ += 64;
            if (next_ > end_) {
                ++row_;
                // The first line of the next record may be the last of this one.
                next_ = LineOf(row_);
                if (next_ <= end_) next_ += 64;
                end_ = LastLineOf(row_);
            }
        }
    }

private:
    uintptr_t LineOf(int row) const {
        return reinterpret_cast<uintptr_t>(records_ + row) & ~uintptr_t(63);
    }
    uintptr_t LastLineOf(int row) const {
        return (reinterpret_cast<uintptr_t>(records_ + row) + 90 * sizeof(float) - 1) &
               ~uintptr_t(63);
    }

    TGridNode* records_ = nullptr;
    int row_ = kLastRow;
    uintptr_t next_ = 0;
    uintptr_t end_ = 0;
};

TStepColumn& ColumnOf(TStepScratch& scratch, int column) {
    return scratch.columns[column % 3];
}

// The springs from column i's nodes to their neighbours ahead.
void SpringsAhead(int i, const SpringLaw& law, const TSurfaceLanes& now, TStepScratch& scratch,
                  RecordFetch& fetch) {
    for (const Offset& o : kAhead) {
        // Springs that touch only the two outer columns on each side are
        // never summed.
        if (i + o.di < 2) continue;
        const int first = o.dj < 0 ? -o.dj : 0;
        const int last = o.dj > 0 ? kLastRow - o.dj : kLastRow;
        const int node = i * kGridRows;
        const int neighbour = (i + o.di) * kGridRows + o.dj;
        TStepColumn& here = ColumnOf(scratch, i);
        TStepColumn& there = ColumnOf(scratch, i + o.di);
        float* forceX = here.springX[o.entry];
        float* forceY = here.springY[o.entry];
        // The neighbour of row j is row j + dj of its column.
        float* backX = there.springX[kSpringEntries - 1 - o.entry];
        float* backY = there.springY[kSpringEntries - 1 - o.entry];
        for (int j = first; j <= last; j += kLanes) {
            const VFloat ax = LoadFloat(now.x + node + j);
            const VFloat ay = LoadFloat(now.y + node + j);
            const VFloat bx = LoadFloat(now.x + neighbour + j);
            const VFloat by = LoadFloat(now.y + neighbour + j);
            const VFloat vx = ax - bx;
            const VFloat vy = ay - by;
            const VFloat k = SpringScale(vx, vy, law);
            StoreFloat(forceX + j, vx * k);
            StoreFloat(forceY + j, vy * k);
            StoreFloat(backX + (j + o.dj), (bx - ax) * k);
            StoreFloat(backY + (j + o.dj), (by - ay) * k);
            fetch.Step(kFetchesPerVector);
        }
    }
}

// The drop pull's scalar part for every inner node: its distance d to the
// drop point in lanes, then g = float(exp(float(-float(ln(d + softening)) *
// exponent))) with the math library's log and exp for each node off the
// drop point.  Kept apart from the vector loops, whose registers a call
// would clobber.
__attribute__((noinline)) void DropFalloff(const TStepSettings& s, const TSurfaceLanes& now,
                                           TStepScratch& scratch) {
    const VFloat dropX = SplatFloat(s.dropX);
    const VFloat dropY = SplatFloat(s.dropY);
    const VFloat softening = SplatFloat(s.softening);
    for (int i = 2; i <= kLastColumn - 2; ++i) {
        const int node = i * kGridRows;
        for (int j = 2; j <= kLastRow - 2; j += kLanes) {
            const VFloat d = Length(LoadFloat(now.x + node + j) - dropX,
                                    LoadFloat(now.y + node + j) - dropY);
            StoreFloat(scratch.pullDistance + node + j, d);
            StoreFloat(scratch.pullFalloff + node + j, d + softening);
        }
    }
    for (int i = 2; i <= kLastColumn - 2; ++i) {
        for (int j = 2; j <= kLastRow - 2; ++j) {
            const int n = i * kGridRows + j;
            if (scratch.pullDistance[n] == 0.0f) continue;
            const float b = static_cast<float>(std::log(static_cast<double>(scratch.pullFalloff[n])));
            const float c = -b * s.dropExponent;
            scratch.pullFalloff[n] = static_cast<float>(std::exp(static_cast<double>(c)));
        }
    }
}

// Force sums, drop pulls, accelerations and velocities of inner column i,
// and the new positions.  Returns the lanes that hold a NaN.
VInt FinishColumn(int i, const TStepSettings& s, const TSurfaceLanes& now,
                  const float* inverseMass, TSurfaceLanes& next, TStepScratch& scratch) {
    TStepColumn& c = ColumnOf(scratch, i);
    const int node = i * kGridRows;
    const VFloat dropX = SplatFloat(s.dropX);
    const VFloat dropY = SplatFloat(s.dropY);
    const VFloat zero = SplatFloat(0.0f);

    const VInt rows = LaneIndex();
    VInt nan = SplatInt(0);
    for (int j = 2; j <= kLastRow - 2; j += kLanes) {
        const VFloat x = LoadFloat(now.x + node + j);
        const VFloat y = LoadFloat(now.y + node + j);
        const VFloat ux = x - dropX;
        const VFloat uy = y - dropY;
        // A node on the drop point feels no pull.
        const VInt onDrop = LoadFloat(scratch.pullDistance + node + j) == zero;
        const VFloat scale = LoadFloat(scratch.pullFalloff + node + j) * SplatFloat(s.dropGain);
        const VFloat pullX = onDrop ? zero : scale * ux;
        const VFloat pullY = onDrop ? zero : scale * uy;

        // In entry order, the node's own zero entry included: adding +0
        // turns a sum of -0 into +0.
        VFloat sumX = zero;
        VFloat sumY = zero;
        for (int k = 0; k < kSpringEntries; ++k) {
            sumX = sumX + LoadFloat(c.springX[k] + j);
            sumY = sumY + LoadFloat(c.springY[k] + j);
        }
        if (s.dropNow) {
            sumX = sumX + pullX;
            sumY = sumY + pullY;
        }
        const VFloat w = LoadFloat(inverseMass + node + j);
        const VFloat ax = sumX * w;
        const VFloat ay = sumY * w;
        // The damping applies to the velocity that already holds this
        // step's acceleration.
        const VFloat vx = (LoadFloat(now.vx + node + j) + ax) * SplatFloat(s.damping);
        const VFloat vy = (LoadFloat(now.vy + node + j) + ay) * SplatFloat(s.damping);
        const VFloat px = x + vx;
        const VFloat py = y + vy;

        StoreFloat(c.dropX + j, pullX);
        StoreFloat(c.dropY + j, pullY);
        StoreFloat(c.sumX + j, sumX);
        StoreFloat(c.sumY + j, sumY);
        StoreFloat(c.accelerationX + j, ax);
        StoreFloat(c.accelerationY + j, ay);
        StoreFloat(next.vx + node + j, vx);
        StoreFloat(next.vy + node + j, vy);
        StoreFloat(next.x + node + j, px);
        StoreFloat(next.y + node + j, py);

        const VInt inner = rows + SplatInt(j) <= SplatInt(kLastRow - 2);
        nan |= inner & (IsNaN(pullX) | IsNaN(pullY) | IsNaN(ax) | IsNaN(ay) | IsNaN(px) |
                        IsNaN(py) | IsNaN(vx) | IsNaN(vy));
    }
    return nan;
}

// The nodes that do not move keep position and velocity; the ring of columns
// 1, 99 and rows 1, 79 is moved by its velocity, as the reference position
// pass does (it never gets one, so it stays).  Whether a NaN was stored.
bool CopyStillNodes(int i, const TSurfaceLanes& now, TSurfaceLanes& next) {
    const int node = i * kGridRows;
    const bool edge = i == 0 || i == kLastColumn;
    const bool ring = i == 1 || i == kLastColumn - 1;
    bool nan = false;
    auto keep = [&](int j) {
        const int n = node + j;
        next.x[n] = now.x[n];
        next.y[n] = now.y[n];
        next.vx[n] = now.vx[n];
        next.vy[n] = now.vy[n];
    };
    auto move = [&](int j) {
        const int n = node + j;
        next.x[n] = now.x[n] + now.vx[n];
        next.y[n] = now.y[n] + now.vy[n];
        next.vx[n] = now.vx[n];
        next.vy[n] = now.vy[n];
        nan |= next.x[n] != next.x[n] || next.y[n] != next.y[n];
    };
    if (edge) {
        for (int j = 0; j <= kLastRow; ++j) keep(j);
        return false;
    }
    keep(0);
    keep(kLastRow);
    if (ring) {
        for (int j = 1; j <= kLastRow - 1; ++j) move(j);
    } else {
        move(1);
        move(kLastRow - 1);
    }
    return nan;
}

#if defined(__AVX512F__)
constexpr bool kWritesRecords = true;

// Transposes 16 vectors: afterwards v[c] holds element c of every input, in
// input order.
inline void Transpose16(__m512 v[16]) {
    __m512 t[16];
    for (int k = 0; k < 16; k += 2) {
        t[k] = _mm512_maskz_unpacklo_ps(kAllLanes, v[k], v[k + 1]);
        t[k + 1] = _mm512_maskz_unpackhi_ps(kAllLanes, v[k], v[k + 1]);
    }
    // u[g + q], in each 128-bit lane L, holds element 4L + q of inputs
    // g..g + 3.
    __m512 u[16];
    for (int g = 0; g < 16; g += 4) {
        const auto pairs = [](__m512 a) { return _mm512_castps_pd(a); };
        u[g] = _mm512_castpd_ps(_mm512_maskz_unpacklo_pd(0xFF, pairs(t[g]), pairs(t[g + 2])));
        u[g + 1] = _mm512_castpd_ps(_mm512_maskz_unpackhi_pd(0xFF, pairs(t[g]), pairs(t[g + 2])));
        u[g + 2] = _mm512_castpd_ps(_mm512_maskz_unpacklo_pd(0xFF, pairs(t[g + 1]), pairs(t[g + 3])));
        u[g + 3] = _mm512_castpd_ps(_mm512_maskz_unpackhi_pd(0xFF, pairs(t[g + 1]), pairs(t[g + 3])));
    }
    for (int q = 0; q < 4; ++q) {
        const __m512 even0 = _mm512_maskz_shuffle_f32x4(kAllLanes, u[q], u[4 + q], 0x88);
        const __m512 odd0 = _mm512_maskz_shuffle_f32x4(kAllLanes, u[q], u[4 + q], 0xDD);
        const __m512 even1 = _mm512_maskz_shuffle_f32x4(kAllLanes, u[8 + q], u[12 + q], 0x88);
        const __m512 odd1 = _mm512_maskz_shuffle_f32x4(kAllLanes, u[8 + q], u[12 + q], 0xDD);
        v[q] = _mm512_maskz_shuffle_f32x4(kAllLanes, even0, even1, 0x88);
        v[8 + q] = _mm512_maskz_shuffle_f32x4(kAllLanes, even0, even1, 0xDD);
        v[4 + q] = _mm512_maskz_shuffle_f32x4(kAllLanes, odd0, odd1, 0x88);
        v[12 + q] = _mm512_maskz_shuffle_f32x4(kAllLanes, odd0, odd1, 0xDD);
    }
}

// The records of inner column i's rows 2..78, their first 90 floats
// (position to springForce[24]) as the reference leaves them: the kernel's
// values run down the rows, a record along the values, so 16 rows at a time
// are turned round by transposes of 16 x 16 and stored whole.
void WriteRecords(int i, const TStepColumn& c, const TSurfaceLanes& next, TGridNode* records) {
    alignas(64) static constexpr float kZeros[kColumnRows] = {};
    const int node = i * kGridRows;
    const float* values[96];
    const float* pairs[30][2] = {
        {next.x + node, next.y + node},   {next.vx + node, next.vy + node},
        {c.accelerationX, c.accelerationY}, {c.sumX, c.sumY}, {c.dropX, c.dropY}};
    for (int k = 0; k < kSpringEntries; ++k) {
        pairs[5 + k][0] = c.springX[k];
        pairs[5 + k][1] = c.springY[k];
    }
    for (int v = 0; v < 90; ++v) values[v] = v % 3 == 2 ? kZeros : pairs[v / 3][v % 3];
    for (int v = 90; v < 96; ++v) values[v] = kZeros;
    for (int j0 = 2; j0 <= kLastRow - 2; j0 += 16) {
        const int rows = kLastRow - 2 - j0 + 1 < 16 ? kLastRow - 2 - j0 + 1 : 16;
        for (int block = 0; block < 6; ++block) {
            __m512 v[16];
            for (int k = 0; k < 16; ++k) v[k] = _mm512_loadu_ps(values[16 * block + k] + j0);
            Transpose16(v);
            for (int n = 0; n < rows; ++n) {
                float* record = reinterpret_cast<float*>(&records[node + j0 + n]) + 16 * block;
                if (block < 5) {
                    _mm512_storeu_ps(record, v[n]);
                } else {
                    _mm512_mask_storeu_ps(record, 0x03FF, v[n]);  // floats 80..89
                }
            }
        }
    }
}
#else
constexpr bool kWritesRecords = false;

void WriteRecords(int, const TStepColumn&, const TSurfaceLanes&, TGridNode*) {}
#endif

}  // namespace

}  // namespace QUINDO_SIMD_NS

bool STEP_KERNEL_NAME(const TStepSettings& settings, const TSurfaceLanes& now,
                      const float* inverseMass, TSurfaceLanes& next, TStepScratch& scratch,
                      TColumnSink sink, void* sinkContext, TGridNode* records) {
    using namespace QUINDO_SIMD_NS;
    const SpringLaw law{SplatFloat(settings.maxStretch), SplatFloat(settings.restLength),
                        SplatFloat(-settings.stiffness)};
    VInt nan = SplatInt(0);
    bool stillNan = false;
    DropFalloff(settings, now, scratch);
    RecordFetch fetch;
    for (int i = 0; i <= kLastColumn; ++i) {
        fetch.Start(sink != nullptr ? records : nullptr, i + 1);
        if (i <= kLastColumn - 2) SpringsAhead(i, law, now, scratch, fetch);
        if (i >= 2 && i <= kLastColumn - 2) {
            nan |= FinishColumn(i, settings, now, inverseMass, next, scratch);
        }
        // After FinishColumn: its padding lanes wrote into this column's
        // outer rows.
        stillNan |= CopyStillNodes(i, now, next);
        if (sink != nullptr && i >= 1 && i <= kLastColumn - 1) {
            const bool inner = i >= 2 && i <= kLastColumn - 2;
            const bool written = kWritesRecords && records != nullptr && inner;
            if (written) WriteRecords(i, ColumnOf(scratch, i), next, records);
            sink(sinkContext, i, ColumnOf(scratch, i), next, written);
        }
    }
    return !AnyLane(nan) && !stillNan;
}

}  // namespace stepfast
