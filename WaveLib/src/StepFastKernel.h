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
#include <cstddef>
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

TStepColumn& ColumnOf(TStepScratch& scratch, int column) {
    return scratch.columns[column % 4];
}

// The springs from column i's nodes to their neighbours ahead.
// `writer` writes a few pieces of the column before's records after each
// vector (see RecordWriter).
template <class Writer>
void SpringsAhead(int i, const SpringLaw& law, const TSurfaceLanes& now, TStepScratch& scratch,
                  Writer& writer) {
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
            writer.Step(Writer::kPiecesPerVector);
        }
    }
}

// The drop pull's fall-off g = float(exp(float(-float(ln(a)) * exponent)))
// with a = d + softening, where the reference calls the math library's log
// and exp in double and rounds each result to float.  The lanes below form
// log and exp in double lanes to a relative error under 2^-50 (see LogLanes
// and ExpLanes), so at most 8 units in the last place of the double result;
// the library's results are within 1 unit.  (Against long double over every
// float input in range the lanes are within 1.44 units for log, 1.19 for
// exp.)  A lane whose double result lies more than kGuardUnits = 2^12 units
// from every float rounding boundary, the midpoint between two floats, has
// the exact value and the library's result on the same side of each
// boundary, so it rounds to the library's float.  A lane nearer to one
// (about 1 in 65000) is handed to the library, and so is every lane outside
// the ranges where the bound holds: log of what is not a positive normal
// finite float, exp outside [-87, 88] (whose result would not be a normal
// float), NaNs.

template <class To, class From>
inline To Bits(From v) {
    static_assert(sizeof(To) == sizeof(From));
    To t;
    std::memcpy(&t, &v, sizeof t);
    return t;
}

inline VDouble SplatDouble(double x) {
    return Widen(SplatFloat(0.0f)) + x;
}

inline VLong SplatLong(int64_t x) {
    return WidenMask(SplatInt(0)) + x;
}

// Double results in float's normal range lie on a float rounding boundary
// when the 29 bits below float's precision are 1 followed by zeros.
constexpr int64_t kBelowFloat = (int64_t(1) << 29) - 1;
constexpr int64_t kMidpoint = int64_t(1) << 28;
constexpr int32_t kGuardUnits = 1 << 12;

// Lanes whose double value lies within kGuardUnits units of a float
// midpoint (the lanes must hold normal doubles inside float's normal range).
inline VInt NearMidpoint(VDouble y) {
    const VLong offset = (Bits<VLong>(y) & SplatLong(kBelowFloat)) - SplatLong(kMidpoint - kGuardUnits);
    const VInt near = __builtin_convertvector(offset, VInt);  // in (-2^28, 2^28]
    return (near >= SplatInt(0)) & (near <= SplatInt(2 * kGuardUnits));
}

// ln 2 in two parts: kLn2High has 32 significant bits, so that its product
// with a whole number under 2^21 is exact; kLn2High + kLn2Low is within
// 2^-86 of ln 2.
constexpr double kLn2High = 0x1.62e42feep-1;
constexpr double kLn2Low = 0x1.a39ef35793c76p-33;

// ln(a) in double lanes; `outside` gets the lanes where a is not a positive
// normal finite float.  a = 2^e m with m in [sqrt(2)/2, sqrt(2)); f = m - 1
// and 2 + f are exact, s = f / (2 + f) has |s| < 0.1716, and ln m = 2 atanh s
// = 2s (1 + s^2/3 + s^4/5 + ...), whose terms past s^22/23 add less than
// 2^-60 of the sum.  e ln 2 is added as e kLn2High (exact) + e kLn2Low.
// Roundings: s (2^-53), the final sums (2^-53 each), the small series
// tail: under 2^-50 of the result, also where e = 0 and ln a is tiny.
// a = 1 gives +0 exactly, as the library does.
inline VDouble LogLanes(VFloat a, VInt& outside) {
    outside = ~((a >= SplatFloat(0x1p-126f)) & (a <= SplatFloat(0x1.fffffep127f)));
    VInt bits = Bits<VInt>(a);
    VInt e = ((bits >> 23) & SplatInt(0xFF)) - SplatInt(127);
    VInt mantissa = (bits & SplatInt(0x007FFFFF)) | SplatInt(0x3F800000);  // in [1, 2)
    const VInt upper = mantissa >= SplatInt(0x3FB504F3);  // m >= float(sqrt(2)): halve it
    mantissa = mantissa - (upper & SplatInt(0x00800000));
    e = e - upper;
    const VDouble f = Widen(Bits<VFloat>(mantissa)) - SplatDouble(1.0);
    const VDouble s = f / (SplatDouble(2.0) + f);
    const VDouble z = s * s;
    VDouble series = SplatDouble(1.0 / 23);
    // Unrolled, so that the series stays in registers: GCC copies a double
    // vector wider than a register through memory on every turn of a loop.
#pragma GCC unroll 16
    for (int n = 10; n >= 1; --n) series = series * z + SplatDouble(1.0 / (2 * n + 1));
    const VDouble twice = s + s;
    const VDouble logM = twice + twice * (z * series);
    const VDouble ed = WidenInt(e);
    return ed * SplatDouble(kLn2High) + (logM + ed * SplatDouble(kLn2Low));
}

// exp(c) in double lanes; `outside` gets the lanes where c lies outside
// [-87, 88].  c = k ln 2 + r with k = round(c / ln 2): c - k kLn2High is
// exact (c is a float, a multiple of 2^-25 where k != 0, and the difference
// is a multiple of 2^-33 under 1/2), r is within 2^-54 of c - k ln 2 and
// |r| < 0.3467.  exp r is its Taylor series to r^13/13!, whose remainder is
// under 2^-57; 2^k is exact.  Roundings in the series and of r: under 2^-51
// of the result.
inline VDouble ExpLanes(VFloat c, VInt& outside) {
    outside = ~((c >= SplatFloat(-87.0f)) & (c <= SplatFloat(88.0f)));
    const VDouble x = Widen(c);
    // Adding 1.5 * 2^52 rounds to a whole number, which the low bits hold.
    const VDouble shift = SplatDouble(0x1.8p52);
    const VDouble shifted = x * SplatDouble(1.4426950408889634) + shift;
    const VDouble k = shifted - shift;
    const VDouble r = (x - k * SplatDouble(kLn2High)) - k * SplatDouble(kLn2Low);
    constexpr double kInverseFactorial[14] = {
        1.0,         1.0,          1.0 / 2,         1.0 / 6,          1.0 / 24,
        1.0 / 120,   1.0 / 720,    1.0 / 5040,      1.0 / 40320,      1.0 / 362880,
        1.0 / 3628800, 1.0 / 39916800, 1.0 / 479001600, 1.0 / 6227020800};
    VDouble p = SplatDouble(kInverseFactorial[13]);
#pragma GCC unroll 16
    for (int n = 12; n >= 0; --n) p = p * r + SplatDouble(kInverseFactorial[n]);
    const VDouble scale = Bits<VDouble>((Bits<VLong>(shifted) + SplatLong(1023)) << 52);
    return p * scale;
}

// float(ln(double(a))), with the lanes that the library must decide.
inline VFloat LogFloat(VFloat a, VInt& library) {
    VInt outside;
    const VDouble y = LogLanes(a, outside);
    library = outside | NearMidpoint(y);
    return Narrow(y);
}

inline VFloat ExpFloat(VFloat c, VInt& library) {
    VInt outside;
    const VDouble y = ExpLanes(c, outside);
    library = outside | NearMidpoint(y);
    return Narrow(y);
}

// The reference fall-off of one node, from the library.
__attribute__((noinline)) float FalloffOfLibrary(float a, float exponent) {
    const float b = static_cast<float>(std::log(static_cast<double>(a)));
    const float c = -b * exponent;
    return static_cast<float>(std::exp(static_cast<double>(c)));
}

// With four lanes the double lanes are slower than the library's scalar
// log and exp, so the baseline kernel calls the library for every node.
constexpr bool kFalloffInLanes = kLanes >= 8;

// Every inner node's distance d to the drop point, and the fall-off g of
// its pull where d != 0 (elsewhere a value that is not used).
void DropFalloff(const TStepSettings& s, const TSurfaceLanes& now, TStepScratch& scratch) {
    const VFloat dropX = SplatFloat(s.dropX);
    const VFloat dropY = SplatFloat(s.dropY);
    const VFloat softening = SplatFloat(s.softening);
    const VFloat exponent = SplatFloat(s.dropExponent);
    const VInt rows = LaneIndex();
    for (int i = 2; i <= kLastColumn - 2; ++i) {
        const int node = i * kGridRows;
        for (int j = 2; j <= kLastRow - 2; j += kLanes) {
            const VFloat d = Length(LoadFloat(now.x + node + j) - dropX,
                                    LoadFloat(now.y + node + j) - dropY);
            const VFloat a = d + softening;
            if constexpr (!kFalloffInLanes) {
                StoreFloat(scratch.pullDistance + node + j, d);
                StoreFloat(scratch.pullFalloff + node + j, a);
                continue;
            }
            VInt logLibrary;
            VInt expLibrary;
            const VFloat b = LogFloat(a, logLibrary);
            const VFloat g = ExpFloat(-b * exponent, expLibrary);
            StoreFloat(scratch.pullDistance + node + j, d);
            StoreFloat(scratch.pullFalloff + node + j, g);
            const VInt inner = rows + SplatInt(j) <= SplatInt(kLastRow - 2);
            const VInt library = (logLibrary | expLibrary) & inner & (d != SplatFloat(0.0f));
            if (AnyLane(library)) {
                for (int k = 0; k < kLanes; ++k) {
                    if (library[k] == 0) continue;
                    scratch.pullFalloff[node + j + k] = FalloffOfLibrary(a[k], s.dropExponent);
                }
            }
        }
    }
    if constexpr (!kFalloffInLanes) {
        for (int i = 2; i <= kLastColumn - 2; ++i) {
            for (int j = 2; j <= kLastRow - 2; ++j) {
                const int n = i * kGridRows + j;
                if (scratch.pullDistance[n] == 0.0f) continue;
                scratch.pullFalloff[n] = FalloffOfLibrary(scratch.pullFalloff[n], s.dropExponent);
            }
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

// Records are written in blocks of floats as wide as a register of 8 lanes
// (4 on the baseline level).
#if defined(__AVX2__)
using Block = __m256;
constexpr int kBlock = 8;

inline Block LoadBlock(const float* p) {
    return _mm256_loadu_ps(p);
}

inline void StoreBlock(float* p, Block v) {
    _mm256_storeu_ps(p, v);
}

// Its first two floats.
inline void StorePair(float* p, Block v) {
    _mm_storel_pi(reinterpret_cast<__m64*>(p), _mm256_castps256_ps128(v));
}

// Transposes 8 vectors: afterwards v[c] holds element c of every input, in
// input order.
inline void Transpose(Block v[8]) {
    __m256 t[8];
    for (int k = 0; k < 8; k += 2) {
        t[k] = _mm256_unpacklo_ps(v[k], v[k + 1]);
        t[k + 1] = _mm256_unpackhi_ps(v[k], v[k + 1]);
    }
    // u[g + q], in each 128-bit half H, holds element 4H + q of inputs
    // g..g + 3.
    __m256 u[8];
    for (int g = 0; g < 8; g += 4) {
        u[g] = _mm256_shuffle_ps(t[g], t[g + 2], 0x44);
        u[g + 1] = _mm256_shuffle_ps(t[g], t[g + 2], 0xEE);
        u[g + 2] = _mm256_shuffle_ps(t[g + 1], t[g + 3], 0x44);
        u[g + 3] = _mm256_shuffle_ps(t[g + 1], t[g + 3], 0xEE);
    }
    for (int q = 0; q < 4; ++q) {
        v[q] = _mm256_permute2f128_ps(u[q], u[4 + q], 0x20);
        v[4 + q] = _mm256_permute2f128_ps(u[q], u[4 + q], 0x31);
    }
}
#else
using Block = __m128;
constexpr int kBlock = 4;

inline Block LoadBlock(const float* p) {
    return _mm_loadu_ps(p);
}

inline void StoreBlock(float* p, Block v) {
    _mm_storeu_ps(p, v);
}

inline void StorePair(float* p, Block v) {
    _mm_storel_pi(reinterpret_cast<__m64*>(p), v);
}

inline void Transpose(Block v[4]) {
    _MM_TRANSPOSE4_PS(v[0], v[1], v[2], v[3]);
}
#endif

// The first 30 vectors of a node record, position to springForce[24], lie
// one after another, 90 floats.
static_assert(offsetof(TGridNode, position) == 0 && offsetof(TGridNode, velocity) == 12 &&
                  offsetof(TGridNode, acceleration) == 24 && offsetof(TGridNode, forceSum) == 36 &&
                  offsetof(TGridNode, dropImpulse) == 48 && offsetof(TGridNode, springForce) == 60,
              "node records changed their layout");

// Writes the records of inner column i's rows 2..78, their first 90 floats
// (position to springForce[24]) as the reference leaves them.  The kernel's
// values run down the rows, a record along the values, so kBlock rows at a
// time are turned round by a transpose of kBlock x kBlock, each record
// getting stores of kBlock floats and one of the last 2.  (With AVX-512,
// stores of 16 floats after transposes of 16 x 16 measured slower: records
// are 1252 bytes apart, so nearly every such store straddles two cache
// lines.)
//
// The records miss the caches, so the stores wait on memory.  They are
// written in pieces (kBlock rows, kBlock floats) spread over the next
// column's spring vectors, whose divisions and square roots then run while
// the memory works; measured faster than writing a whole column at once,
// with or without fetching its lines ahead.
class RecordWriter {
public:
    void Start(int i, const TStepColumn& c, const TSurfaceLanes& next, TGridNode* records) {
        alignas(64) static constexpr float kZeros[kColumnRows] = {};
        const int node = i * kGridRows;
        const float* pairs[30][2] = {
            {next.x + node, next.y + node},   {next.vx + node, next.vy + node},
            {c.accelerationX, c.accelerationY}, {c.sumX, c.sumY}, {c.dropX, c.dropY}};
        for (int k = 0; k < kSpringEntries; ++k) {
            pairs[5 + k][0] = c.springX[k];
            pairs[5 + k][1] = c.springY[k];
        }
        for (int v = 0; v < 90; ++v) values_[v] = v % 3 == 2 ? kZeros : pairs[v / 3][v % 3];
        for (int v = 90; v < kValues; ++v) values_[v] = kZeros;
        records_ = records + node;
        piece_ = 0;
    }

    // Writes up to `pieces` more pieces.
    void Step(int pieces) {
        for (; pieces > 0 && piece_ < kPieces; --pieces) Write(piece_++);
    }

    void Finish() { Step(kPieces); }

private:
    // Rows 2..78 in groups of kBlock, each record in blocks of kBlock floats
    // (the last holding floats 88 and 89).
    static constexpr int kRows = kLastRow - 3;
    static constexpr int kGroups = (kRows + kBlock - 1) / kBlock;
    static constexpr int kBlocks = (90 + kBlock - 1) / kBlock;
    static constexpr int kValues = kBlocks * kBlock;
    static constexpr int kPieces = kGroups * kBlocks;
    static_assert(kBlock * (kBlocks - 1) == 88, "the last block holds two floats");

public:
    // A column's pieces over its successor's 12 x 80 / kLanes vectors.
    static constexpr int kPiecesPerVector = (kPieces * kLanes + 12 * 80 - 1) / (12 * 80);

private:
    void Write(int piece) {
        const int j0 = 2 + kBlock * (piece / kBlocks);
        const int block = piece % kBlocks;
        const int rows = kLastRow - 2 - j0 + 1 < kBlock ? kLastRow - 2 - j0 + 1 : kBlock;
        Block v[kBlock];
        for (int k = 0; k < kBlock; ++k) v[k] = LoadBlock(values_[kBlock * block + k] + j0);
        Transpose(v);
        for (int n = 0; n < rows; ++n) {
            float* record = reinterpret_cast<float*>(&records_[j0 + n]) + kBlock * block;
            if (block < kBlocks - 1) {
                StoreBlock(record, v[n]);
            } else {
                StorePair(record, v[n]);
            }
        }
    }

    const float* values_[kValues];
    TGridNode* records_ = nullptr;
    int piece_ = kPieces;
};

}  // namespace

void LogFloats(const float* x, float* out, int count) {
    for (int n = 0; n < count; n += kLanes) {
        alignas(64) float lanes[kLanes] = {};
        const int m = count - n < kLanes ? count - n : kLanes;
        std::memcpy(lanes, x + n, sizeof(float) * size_t(m));
        VInt library;
        const VFloat b = LogFloat(LoadFloat(lanes), library);
        for (int k = 0; k < m; ++k) {
            out[n + k] = library[k] != 0 ? static_cast<float>(std::log(static_cast<double>(lanes[k])))
                                         : b[k];
        }
    }
}

void ExpFloats(const float* x, float* out, int count) {
    for (int n = 0; n < count; n += kLanes) {
        alignas(64) float lanes[kLanes] = {};
        const int m = count - n < kLanes ? count - n : kLanes;
        std::memcpy(lanes, x + n, sizeof(float) * size_t(m));
        VInt library;
        const VFloat g = ExpFloat(LoadFloat(lanes), library);
        for (int k = 0; k < m; ++k) {
            out[n + k] = library[k] != 0 ? static_cast<float>(std::exp(static_cast<double>(lanes[k])))
                                         : g[k];
        }
    }
}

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
    RecordWriter writer;
    const bool writes = sink != nullptr && records != nullptr;
    for (int i = 0; i <= kLastColumn; ++i) {
        // Column i - 1 is final (its column results stay in the ring while
        // column i's springs fill the next three): its records are written
        // during column i's springs, then it is handed on.
        const int done = i - 1;
        const bool writing = writes && done >= 2 && done <= kLastColumn - 2;
        if (writing) writer.Start(done, ColumnOf(scratch, done), next, records);
        if (i <= kLastColumn - 2) SpringsAhead(i, law, now, scratch, writer);
        if (writing) writer.Finish();
        if (sink != nullptr && done >= 1) {
            sink(sinkContext, done, ColumnOf(scratch, done), next);
        }
        if (i >= 2 && i <= kLastColumn - 2) {
            nan |= FinishColumn(i, settings, now, inverseMass, next, scratch);
        }
        // After FinishColumn: its padding lanes wrote into this column's
        // outer rows.
        stillNan |= CopyStillNodes(i, now, next);
    }
    return !AnyLane(nan) && !stillNan;
}

}  // namespace stepfast
