// The stand-in host's own behaviour: parameter values over time, refusals,
// the bookkeeping of check-outs, suites and memory, the world copy, the call
// log and the check-out watch, and calls the host cannot get memory for.
#include <gtest/gtest.h>

#include <cmath>

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "FailingHeap.h"
#include "StandInHost/Host.h"
#include "StandInHost/PluginModule.h"

namespace {

using standin::Call;
using standin::Host;
using standin::PluginModule;
using Asked = std::pair<PF_ParamIndex, A_long>;  // a check-out's parameter and time

// A record cleared to zero bytes, padding included, as a check-out needs.
PF_ParamDef Cleared() {
    PF_ParamDef def;
    std::memset(&def, 0, sizeof def);
    return def;
}

PF_ParamDef Slider(A_long id, float dephault) {
    PF_ParamDef def = Cleared();
    def.uu.id = id;
    def.param_type = PF_Param_FLOAT_SLIDER;
    def.u.fs_d.value = dephault;
    def.u.fs_d.dephault = dephault;
    return def;
}

PF_ParamDef Point() {
    PF_ParamDef def = Cleared();
    def.param_type = PF_Param_POINT;
    return def;
}

class StandInHost : public ::testing::Test {
protected:
    // Turns the log on, unless a fixture says otherwise, and declares a
    // slider (index 1) and a point (index 2).
    void SetUp() override {
        if (Logging()) host.RecordCalls();
        PF_ParamDef slider = Slider(1, 0.5f), point = Point();
        ASSERT_EQ(host.AddParam(Ref(), -1, &slider), PF_Err_NONE);
        ASSERT_EQ(host.AddParam(Ref(), -1, &point), PF_Err_NONE);
    }
    virtual bool Logging() const { return true; }
    PF_ProgPtr Ref() { return host.InData().effect_ref; }
    // Through the callbacks, as the plug-in calls.
    PF_Err Checkout(PF_ParamIndex index, A_long time, PF_ParamDef* def) {
        return host.InData().inter.checkout_param(Ref(), index, time, 1, 1, def);
    }
    PF_Err Checkin(PF_ParamDef* def) { return host.InData().inter.checkin_param(Ref(), def); }
    template <typename Suite>
    const Suite* Acquire(const char* name, int32_t version) {
        const void* suite = nullptr;
        EXPECT_EQ(host.InData().pica_basicP->AcquireSuite(name, version, &suite), 0) << name;
        return static_cast<const Suite*>(suite);
    }
    double SliderAt(A_long time) {
        PF_ParamDef def;
        EXPECT_TRUE(host.ParamAt(1, time, &def));
        return def.u.fs_d.value;
    }

    Host host;
};

TEST_F(StandInHost, ParametersHaveTheirDefaultsUntilSet) {
    EXPECT_EQ(SliderAt(123), 0.5);
    host.SetSlider(1, 0.75);
    EXPECT_EQ(SliderAt(123), 0.75);
    PF_ParamDef def;
    EXPECT_FALSE(host.ParamAt(3, 0, &def)) << "not declared";
}

// Linear between keys, the nearest key's value outside them.
TEST_F(StandInHost, AnimatedValuesAreInterpolatedLinearly) {
    host.AnimateSlider(1, {{0, 0.0}, {100, 1.0}, {200, 0.5}});
    const struct {
        A_long time;
        double value;
    } cases[] = {{-50, 0.0}, {0, 0.0}, {25, 0.25}, {100, 1.0}, {150, 0.75}, {200, 0.5},
                 {900, 0.5}};
    for (const auto& c : cases) EXPECT_EQ(SliderAt(c.time), c.value) << c.time;

    // A point's channels round to the nearest 16.16 step: halfway between
    // 0 and 3 at time 50 is 1.5 -> 2; y halfway between 0 and -3 -> -2.
    host.AnimatePoint(2, {{0, 0}, {100, 3}}, {{0, 0}, {100, -3}});
    PF_ParamDef point;
    ASSERT_TRUE(host.ParamAt(2, 50, &point));
    EXPECT_EQ(point.u.td.x_value, 2);
    EXPECT_EQ(point.u.td.y_value, -2);
    // A channel that is not a number reads 0, not an undefined conversion.
    host.AnimatePoint(2, {{0, std::nan("")}}, {{0, 0}, {100, 1e300}});
    ASSERT_TRUE(host.ParamAt(2, 50, &point));
    EXPECT_EQ(point.u.td.x_value, 0);
    EXPECT_EQ(point.u.td.y_value, 2147483647);
    EXPECT_THROW(host.AnimateSlider(1, {{10, 0.0}, {10, 1.0}}), std::invalid_argument);
    EXPECT_THROW(host.AnimateSlider(1, {}), std::invalid_argument);
}

TEST_F(StandInHost, RefusesTheNthCallOfAKind) {
    host.Refuse(Call::CheckoutParam, 2, PF_Err_OUT_OF_MEMORY);
    PF_ParamDef a = Cleared(), b = Cleared(), c = Cleared();
    EXPECT_EQ(host.CheckoutParam(Ref(), 1, 0, 1, 1, &a), PF_Err_NONE);
    EXPECT_EQ(host.CheckoutParam(Ref(), 1, 0, 1, 1, &b), PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(host.CheckoutParam(Ref(), 1, 0, 1, 1, &c), PF_Err_NONE);
    EXPECT_EQ(host.CallsOf(Call::CheckoutParam)[1].result, PF_Err_OUT_OF_MEMORY);
    // All three are owed back, the refused one too.
    EXPECT_EQ(host.OutstandingCheckouts(), 3u);
    for (PF_ParamDef* def : {&a, &b, &c}) EXPECT_EQ(host.CheckinParam(Ref(), def), PF_Err_NONE);
    EXPECT_EQ(host.OutstandingCheckouts(), 0u);
    EXPECT_EQ(host.CheckinParam(Ref(), &a), PF_Err_BAD_CALLBACK_PARAM) << "checked in twice";
}

TEST_F(StandInHost, ChecksTheEffectReferenceAndTheIndex) {
    PF_ParamDef def = Cleared();
    EXPECT_EQ(host.CheckoutParam(nullptr, 1, 0, 1, 1, &def), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(host.CheckoutParam(Ref(), 7, 0, 1, 1, &def), PF_Err_INVALID_INDEX);
    PF_ParamDef slider = Slider(3, 0.0f);
    EXPECT_EQ(host.AddParam(Ref(), 0, &slider), PF_Err_BAD_CALLBACK_PARAM) << "only appends";
}

// A record with one byte that is not zero, wherever it lies, is refused and
// left as it was; the check-in is owed all the same.
TEST_F(StandInHost, FillsOnlyARecordClearedToZeroBytes) {
    const std::size_t last = sizeof(PF_ParamDef) - 1;
    for (const std::size_t at : {std::size_t{0}, offsetof(PF_ParamDef, u), last}) {
        SCOPED_TRACE(at);
        PF_ParamDef def = Cleared();
        reinterpret_cast<uint8_t*>(&def)[at] = 1;
        const PF_ParamDef before = def;
        EXPECT_EQ(host.CheckoutParam(Ref(), 1, 0, 1, 1, &def), PF_Err_BAD_CALLBACK_PARAM);
        EXPECT_EQ(std::memcmp(&def, &before, sizeof def), 0) << "nothing filled";
        EXPECT_EQ(host.CheckinParam(Ref(), &def), PF_Err_NONE);
    }
    PF_ParamDef def = Cleared();
    EXPECT_EQ(host.CheckoutParam(Ref(), 1, 0, 1, 1, &def), PF_Err_NONE);
    EXPECT_EQ(def.u.fs_d.value, 0.5);
}

TEST_F(StandInHost, OffersItsSuitesByNameAndVersionAndCountsThem) {
    const SPBasicSuite* basic = host.InData().pica_basicP;
    const void* suite = nullptr;
    EXPECT_EQ(basic->AcquireSuite(kAEGPMemorySuite, 1, &suite), 0);
    EXPECT_NE(suite, nullptr);
    EXPECT_EQ(host.SuiteBalance(kAEGPMemorySuite), 1);
    EXPECT_NE(basic->AcquireSuite(kAEGPMemorySuite, 2, &suite), 0) << "no such version";
    EXPECT_NE(basic->AcquireSuite("Some Suite", 1, &suite), 0);
    EXPECT_EQ(basic->ReleaseSuite(kAEGPMemorySuite, 1), 0);
    EXPECT_NE(basic->ReleaseSuite(kAEGPMemorySuite, 1), 0) << "released more than acquired";
    host.WithholdSuite(kAEGPUtilitySuite);
    EXPECT_NE(basic->AcquireSuite(kAEGPUtilitySuite, 11, &suite), 0);
}

TEST_F(StandInHost, MemoryIsRealAndKeepsItsRules) {
    AEGP_MemHandle clear = nullptr, dirty = nullptr;
    ASSERT_EQ(host.NewMemHandle(1, "c", 8, AEGP_MemFlag_CLEAR, &clear), PF_Err_NONE);
    ASSERT_EQ(host.NewMemHandle(1, "d", 8, AEGP_MemFlag_NONE, &dirty), PF_Err_NONE);
    void* p = nullptr;
    ASSERT_EQ(host.LockMemHandle(clear, &p), PF_Err_NONE);
    EXPECT_EQ(static_cast<uint8_t*>(p)[7], 0);
    ASSERT_EQ(host.LockMemHandle(dirty, &p), PF_Err_NONE);
    EXPECT_NE(static_cast<uint8_t*>(p)[7], 0) << "uncleared memory holds leftovers";
    EXPECT_EQ(host.FreeMemHandle(dirty), PF_Err_BAD_CALLBACK_PARAM) << "still locked";
    EXPECT_EQ(host.UnlockMemHandle(dirty), PF_Err_NONE);
    EXPECT_EQ(host.UnlockMemHandle(dirty), PF_Err_BAD_CALLBACK_PARAM) << "not locked";
    EXPECT_EQ(host.FreeMemHandle(dirty), PF_Err_NONE);
    EXPECT_EQ(host.FreeMemHandle(dirty), PF_Err_BAD_CALLBACK_PARAM) << "freed twice";
    EXPECT_EQ(host.LiveBlocks(), 1u);
    EXPECT_EQ(host.Locks(clear), 1);

    // A refused lock leaves a pointer that is not the block's.
    host.Refuse(Call::LockMemHandle);
    p = nullptr;
    EXPECT_EQ(host.LockMemHandle(clear, &p), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_NE(p, nullptr);
    EXPECT_EQ(host.Locks(clear), 1);
}

// The copy scales the whole source onto the whole destination and refuses
// what it cannot do safely.
TEST_F(StandInHost, WorldCopyScalesAndRefusesBadWorlds) {
    PF_Pixel src[2 * 2] = {{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}, {4, 0, 0, 0}};
    PF_Pixel dst[4 * 4] = {};
    PF_EffectWorld from{src, 8, 2, 2, 0}, to{dst, 16, 4, 4, 0};
    ASSERT_EQ(host.WorldCopy(Ref(), &from, &to, nullptr, nullptr), PF_Err_NONE);
    // Destination (3, 3) comes from source (1, 1); (1, 2) from (0, 1).
    EXPECT_EQ(dst[3 * 4 + 3].alpha, 4);
    EXPECT_EQ(dst[2 * 4 + 1].alpha, 3);

    PF_EffectWorld narrow{dst, 12, 4, 4, 0}; // rows shorter than their pixels
    PF_EffectWorld empty{nullptr, 16, 4, 4, 0};
    PF_Rect rect{0, 0, 1, 1};
    EXPECT_EQ(host.WorldCopy(Ref(), &from, &narrow, nullptr, nullptr), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(host.WorldCopy(Ref(), &empty, &to, nullptr, nullptr), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(host.WorldCopy(Ref(), &from, &to, &rect, nullptr), PF_Err_BAD_CALLBACK_PARAM);
}

// The string callbacks write no more than the fields they are meant for.
TEST_F(StandInHost, StringCallbacksStayInsideTheirFields) {
    PF_OutData out;
    std::memset(&out, 0x11, sizeof out);
    const std::string longText(400, 'x');
    host.InData().utils->ansi.sprintf(out.return_msg, "%s", longText.c_str());
    EXPECT_EQ(std::strlen(out.return_msg), 255u);

    PF_ParamDef def;
    std::memset(&def, 0x22, sizeof def);
    host.InData().utils->ansi.strcpy(def.name, longText.c_str());
    EXPECT_EQ(std::strlen(def.name), 31u);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(&def.u)[0], 0x22) << "nothing past the name";

    host.Refuse(Call::Strcpy);
    EXPECT_EQ(host.InData().utils->ansi.strcpy(def.name, "new"), nullptr);
    EXPECT_EQ(std::strlen(def.name), 31u) << "a refused copy writes nothing";
}

// --- The call log and the check-out watch -----------------------------------

// The same host with the log on and with it off: the log changes nothing else.
class EitherLog : public StandInHost, public ::testing::WithParamInterface<bool> {
protected:
    bool Logging() const override { return GetParam(); }
};

class UnloggedHost : public StandInHost {
protected:
    bool Logging() const override { return false; }
};

// Every check-out reaches the watch, refused or not, with the parameter and
// time asked for, before it is answered; each is answered, refused by count
// and owed alike with the log on or off.
TEST_P(EitherLog, EveryCheckoutIsWatchedAnsweredAndOwed) {
    host.Refuse(Call::CheckoutParam, 2, PF_Err_OUT_OF_MEMORY);
    host.RefuseParam(Call::CheckoutParam, 2, PF_Err_INTERNAL_STRUCT_DAMAGED);
    const struct {
        PF_ParamIndex index;
        A_long time;
        bool cleared;
        PF_Err result;
    } cases[] = {
        {1, 0, true, PF_Err_NONE},
        {1, 10, true, PF_Err_OUT_OF_MEMORY},            // the second check-out
        {2, 20, true, PF_Err_INTERNAL_STRUCT_DAMAGED},  // any of the point
        {7, -30, true, PF_Err_INVALID_INDEX},
        {1, 40, false, PF_Err_BAD_CALLBACK_PARAM},      // a record not cleared
        {1, 50, true, PF_Err_NONE},
    };
    constexpr std::size_t kCases = sizeof cases / sizeof cases[0];
    PF_ParamDef records[kCases + 1];
    for (PF_ParamDef& r : records) r = Cleared();
    std::vector<Asked> watched, asked;
    std::vector<double> valueWhenWatched;
    host.WatchCheckouts([&](PF_ParamIndex index, A_long time) {
        valueWhenWatched.push_back(records[watched.size()].u.fs_d.value);
        watched.push_back({index, time});
    });
    for (std::size_t i = 0; i < kCases; ++i) {
        if (!cases[i].cleared) reinterpret_cast<uint8_t*>(&records[i])[sizeof(PF_ParamDef) - 1] = 1;
        EXPECT_EQ(Checkout(cases[i].index, cases[i].time, &records[i]), cases[i].result) << i;
        asked.push_back({cases[i].index, cases[i].time});
    }
    EXPECT_EQ(watched, asked);
    EXPECT_EQ(valueWhenWatched, std::vector<double>(kCases, 0.0)) << "watched before answered";
    EXPECT_EQ(records[0].u.fs_d.value, 0.5);
    EXPECT_EQ(host.OutstandingCheckouts(), kCases) << "refused check-outs are owed too";

    host.WatchCheckouts({});
    EXPECT_EQ(Checkout(1, 60, &records[kCases]), PF_Err_NONE);
    EXPECT_EQ(watched.size(), kCases) << "no watch once removed";
    for (PF_ParamDef& r : records) EXPECT_EQ(Checkin(&r), PF_Err_NONE);
    EXPECT_EQ(host.OutstandingCheckouts(), 0u);
    EXPECT_EQ(Checkin(&records[0]), PF_Err_BAD_CALLBACK_PARAM) << "checked in twice";

    if (!GetParam()) {
        EXPECT_TRUE(host.Calls().empty());
        return;
    }
    const auto checkouts = host.CallsOf(Call::CheckoutParam);
    ASSERT_EQ(checkouts.size(), kCases + 1);
    for (std::size_t i = 0; i < kCases; ++i) {
        EXPECT_EQ(checkouts[i].index, cases[i].index) << i;
        EXPECT_EQ(checkouts[i].time, cases[i].time) << i;
        EXPECT_EQ(checkouts[i].result, cases[i].result) << i;
        EXPECT_EQ(checkouts[i].pointer, &records[i]) << i;
    }
    const auto checkins = host.CallsOf(Call::CheckinParam);
    ASSERT_EQ(checkins.size(), kCases + 2);
    EXPECT_EQ(checkins.back().result, PF_Err_BAD_CALLBACK_PARAM);
}

// A watch that throws changes nothing the plug-in sees: the check-out is
// answered and filled, and owed a check-in.
TEST_P(EitherLog, AWatchThatThrowsChangesNoAnswer) {
    int watched = 0;
    host.WatchCheckouts([&](PF_ParamIndex, A_long) {
        ++watched;
        throw std::bad_alloc();
    });
    PF_ParamDef record = Cleared();
    EXPECT_EQ(Checkout(1, 0, &record), PF_Err_NONE);
    EXPECT_EQ(watched, 1);
    EXPECT_EQ(record.u.fs_d.value, 0.5);
    EXPECT_EQ(host.OutstandingCheckouts(), 1u);
    EXPECT_EQ(Checkin(&record), PF_Err_NONE);
    EXPECT_EQ(host.OutstandingCheckouts(), 0u);
}

// A check-in answers the oldest check-out owed into its record, however many
// are owed (more than the host first keeps room for) and in whatever order
// they come back.
TEST_F(StandInHost, ACheckinAnswersTheOldestCheckoutOwedIntoItsRecord) {
    constexpr std::size_t kOthers = 40;
    std::vector<PF_ParamDef> others(kOthers, Cleared());
    PF_ParamDef shared = Cleared();
    host.Refuse(Call::CheckoutParam, 2);  // so that `shared` stays cleared
    ASSERT_EQ(Checkout(1, 0, &others[0]), PF_Err_NONE);
    ASSERT_EQ(Checkout(2, 0, &shared), PF_Err_BAD_CALLBACK_PARAM);
    for (std::size_t i = 1; i < kOthers; ++i) ASSERT_EQ(Checkout(1, 0, &others[i]), PF_Err_NONE);
    ASSERT_EQ(Checkout(1, 0, &shared), PF_Err_NONE);
    EXPECT_EQ(host.OutstandingCheckouts(), kOthers + 2);

    // The first one back lies before both of `shared`'s.
    EXPECT_EQ(Checkin(&others[0]), PF_Err_NONE);
    for (int n = 0; n < 3; ++n) Checkin(&shared);
    for (std::size_t i = kOthers; i-- > 1;) EXPECT_EQ(Checkin(&others[i]), PF_Err_NONE) << i;
    EXPECT_EQ(host.OutstandingCheckouts(), 0u);

    std::vector<std::pair<PF_ParamIndex, PF_Err>> sharedCheckins;
    for (const standin::CallRecord& r : host.CallsOf(Call::CheckinParam)) {
        if (r.pointer == &shared) sharedCheckins.push_back({r.index, r.result});
    }
    const std::vector<std::pair<PF_ParamIndex, PF_Err>> expected = {
        {2, PF_Err_NONE}, {1, PF_Err_NONE}, {-1, PF_Err_BAD_CALLBACK_PARAM}};
    EXPECT_EQ(sharedCheckins, expected);
}

// With the log off a check-out and its check-in take no memory, watched or
// not: a plug-in short of memory still reads its settings.
TEST_F(UnloggedHost, ChecksOutAndInWithoutMemory) {
    constexpr int kFrames = 50;
    std::vector<Asked> watched;
    watched.reserve(2 * kFrames);
    host.WatchCheckouts(
        [&](PF_ParamIndex index, A_long time) { watched.push_back({index, time}); });
    std::vector<PF_Err> results(4 * kFrames, -1);
    std::vector<double> values(kFrames);
    {
        AllocationsFail fail;
        auto result = results.begin();
        for (int frame = 0; frame < kFrames; ++frame) {
            // The point stays out while the slider goes out and back.
            PF_ParamDef point = Cleared(), slider = Cleared();
            *result++ = Checkout(2, frame, &point);
            *result++ = Checkout(1, frame, &slider);
            values[frame] = slider.u.fs_d.value;
            *result++ = Checkin(&slider);
            *result++ = Checkin(&point);
        }
    }
    EXPECT_EQ(results, std::vector<PF_Err>(4 * kFrames, PF_Err_NONE));
    EXPECT_EQ(values, std::vector<double>(kFrames, 0.5));
    EXPECT_EQ(watched.size(), 2u * kFrames);
    EXPECT_EQ(host.OutstandingCheckouts(), 0u);
    EXPECT_TRUE(host.Calls().empty());
}

// --- Calls the host cannot get memory for -----------------------------------

// A block larger than the heap can give is out-of-memory and leaves no block
// (the log says so); a smaller one is still had.
TEST_P(EitherLog, ABlockTheHeapCannotGiveIsOutOfMemory) {
    const auto* memory = Acquire<AEGP_MemorySuite1>(kAEGPMemorySuite, kAEGPMemorySuiteVersion1);
    ASSERT_NE(memory, nullptr);
    constexpr AEGP_MemSize kLarge = 64 << 20;
    AEGP_MemHandle large = nullptr, small = nullptr;
    A_Err largeResult, smallResult;
    {
        AllocationsFail fail(1 << 20);
        largeResult = memory->AEGP_NewMemHandle(7, "large", kLarge, AEGP_MemFlag_CLEAR, &large);
        smallResult = memory->AEGP_NewMemHandle(7, "small", 64, AEGP_MemFlag_CLEAR, &small);
    }
    EXPECT_EQ(largeResult, PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(large, nullptr);
    EXPECT_EQ(smallResult, PF_Err_NONE);
    EXPECT_EQ(host.LiveBlocks(), 1u);
    EXPECT_EQ(memory->AEGP_FreeMemHandle(small), PF_Err_NONE);

    const auto made = host.CallsOf(Call::NewMemHandle);
    if (!GetParam()) {
        EXPECT_TRUE(made.empty());
        return;
    }
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].result, PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(made[0].value, kLarge);
    EXPECT_EQ(made[0].pointer, nullptr);
    EXPECT_EQ(made[1].result, PF_Err_NONE);
    EXPECT_EQ(made[1].pointer, small);
}

// On a fresh host, with no memory to be had, every callback that needs some
// answers out-of-memory instead of throwing into the plug-in, and leaves
// nothing half done.  Some need memory only to log the call.
TEST_P(EitherLog, ACallShortOfMemoryIsOutOfMemory) {
    const auto* memory = Acquire<AEGP_MemorySuite1>(kAEGPMemorySuite, kAEGPMemorySuiteVersion1);
    const auto* formats =
        Acquire<PF_PixelFormatSuite1>(kPFPixelFormatSuite, kPFPixelFormatSuiteVersion1);
    const auto* utility =
        Acquire<AEGP_UtilitySuite11>(kAEGPUtilitySuite, kAEGPUtilitySuiteVersion11);
    ASSERT_TRUE(memory != nullptr && formats != nullptr && utility != nullptr);
    const auto failed = [](bool ok) { return ok ? PF_Err_NONE : PF_Err_OUT_OF_MEMORY; };
    const struct {
        const char* name;
        bool logOnly;
        std::function<PF_Err(Host&)> call;        // through the callbacks
        std::function<bool(const Host&)> after;   // what the host holds then
    } cases[] = {
        {"AddParam", false,
         [](Host& h) {
             PF_ParamDef def = Slider(1, 0.5f);
             return h.InData().inter.add_param(h.InData().effect_ref, -1, &def);
         },
         [](const Host& h) { return h.Declared().empty(); }},
        {"AcquireSuite", false,
         [](Host& h) {
             const void* suite = nullptr;
             return h.InData().pica_basicP->AcquireSuite(kAEGPMemorySuite, 1, &suite);
         },
         [](const Host& h) { return h.SuiteBalance(kAEGPMemorySuite) == 0; }},
        {"AddPixelFormat", false,
         [&](Host& h) { return formats->AddSupportedPixelFormat(h.InData().effect_ref, 7); },
         [](const Host& h) { return h.PixelFormats().empty(); }},
        {"NewMemHandle", false,
         [&](Host&) {
             AEGP_MemHandle handle = nullptr;
             return memory->AEGP_NewMemHandle(1, "block", 16, AEGP_MemFlag_CLEAR, &handle);
         },
         [](const Host& h) { return h.LiveBlocks() == 0; }},
        {"CheckoutParam", true,
         [](Host& h) {
             PF_ParamDef def = Cleared();
             return h.InData().inter.checkout_param(h.InData().effect_ref, 0, 0, 1, 1, &def);
         },
         [](const Host& h) { return h.OutstandingCheckouts() == 1; }},
        {"ClearPixelFormats", true,
         [&](Host& h) { return formats->ClearSupportedPixelFormats(h.InData().effect_ref); },
         [](const Host&) { return true; }},
        {"RegisterWithAEGP", true,
         [&](Host&) {
             AEGP_PluginID id = 0;
             return utility->AEGP_RegisterWithAEGP(nullptr, "plug-in", &id);
         },
         [](const Host&) { return true; }},
        {"Strcpy", true,
         [&](Host& h) {
             A_char name[PF_MAX_EFFECT_PARAM_NAME_LEN + 1] = "";
             return failed(h.InData().utils->ansi.strcpy(name, "name") != nullptr);
         },
         [](const Host&) { return true; }},
        {"Sprintf", true,
         [&](Host& h) {
             A_char text[PF_MAX_EFFECT_MSG_LEN + 1] = "";
             return failed(h.InData().utils->ansi.sprintf(text, "%d", 5) == 1);
         },
         [](const Host&) { return true; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Host fresh;  // active until the end of the case
        if (GetParam()) fresh.RecordCalls();
        PF_Err result;
        {
            AllocationsFail fail;
            result = c.call(fresh);
        }
        EXPECT_EQ(result, GetParam() || !c.logOnly ? PF_Err_OUT_OF_MEMORY : PF_Err_NONE);
        EXPECT_TRUE(c.after(fresh));
        EXPECT_TRUE(fresh.Calls().empty()) << "no room to log it either";
    }
}

INSTANTIATE_TEST_SUITE_P(Log, EitherLog, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "On" : "Off";
                         });

// --- The shipped plug-in on the host, with and without the log --------------

constexpr int kWidth = 24, kHeight = 16;
constexpr A_long kTimeStep = 1001;

// What the plug-in showed in one session: the check-outs the watch saw, the
// frames it rendered and the log.
struct Session {
    std::vector<Asked> watched;
    std::vector<uint8_t> frames;
    std::vector<standin::CallRecord> calls;
};

// Starts the plug-in on a fresh host and renders frames in and out of order,
// with the log on or off and the n-th check-out refused (0: none).  Every
// command must succeed and leave nothing owed, held or unreleased.
Session RunSession(PF_EntryPointFunc entry, bool logging, int refusedCheckout) {
    Session session;
    std::vector<PF_Pixel> input(kWidth * kHeight), output(kWidth * kHeight);
    for (std::size_t i = 0; i < input.size(); ++i) {
        input[i] = {0, uint8_t(i * 7), uint8_t(i * 3), uint8_t(255 - i)};
    }
    Host host;
    if (logging) host.RecordCalls();
    if (refusedCheckout > 0) {
        host.Refuse(Call::CheckoutParam, refusedCheckout, PF_Err_OUT_OF_MEMORY);
    }
    host.WatchCheckouts(
        [&](PF_ParamIndex index, A_long time) { session.watched.push_back({index, time}); });
    host.SetEntry(entry);
    host.SetInputLayer({input.data(), kWidth * 4, kWidth, kHeight, 0});
    host.SetTiming(kTimeStep, 30000, 100 * kTimeStep);
    EXPECT_EQ(host.Start(), PF_Err_NONE);
    EXPECT_EQ(host.Declared().size(), 9u);
    host.SetPoint(2, 12 << 16, 8 << 16);
    host.SetSlider(4, 0.9);
    PF_LayerDef layer{output.data(), kWidth * 4, kWidth, kHeight, 0};
    for (const A_long frame : {6, 7, 2, 3}) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(host.RenderFrame(frame, &layer), PF_Err_NONE);
        EXPECT_EQ(host.OutstandingCheckouts(), 0u);
        EXPECT_EQ(host.LiveBlocks(), 0u);
        for (const char* suite : {kAEGPUtilitySuite, kPFPixelFormatSuite, kPFWorldTransformSuite,
                                  kAEGPMemorySuite}) {
            EXPECT_EQ(host.SuiteBalance(suite), 0) << suite;
        }
        const auto* bytes = reinterpret_cast<const uint8_t*>(output.data());
        session.frames.insert(session.frames.end(), bytes, bytes + output.size() * 4);
    }
    session.calls = host.Calls();
    return session;
}

// Without the log the plug-in runs as with it, a refused check-out included;
// with it, the log holds every check-out the watch saw.
TEST(StandInHostWithPlugin, TheLogChangesNothingThePluginSees) {
    std::string error;
    const std::unique_ptr<PluginModule> plugin = PluginModule::Load(QUINDO_PLUGIN_FILE, &error);
    ASSERT_NE(plugin, nullptr) << error;
    // Frame 1's strength, in the first replay: frame 1 reads 0 from there on.
    constexpr int kRefused = 10;
    const struct {
        const char* name;
        bool logging;
        int refused;
    } cases[] = {{"plain", false, 0},
                 {"logged", true, 0},
                 {"refused", false, kRefused},
                 {"refused and logged", true, kRefused}};
    Session sessions[4];
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(cases[i].name);
        sessions[i] = RunSession(plugin->Entry(), cases[i].logging, cases[i].refused);
        EXPECT_EQ(sessions[i].calls.empty(), !cases[i].logging);
        if (!cases[i].logging) continue;
        std::vector<Asked> logged;
        std::vector<PF_Err> results;
        for (const standin::CallRecord& r : sessions[i].calls) {
            if (r.call != Call::CheckoutParam) continue;
            logged.push_back({r.index, r.time});
            results.push_back(r.result);
        }
        EXPECT_EQ(logged, sessions[i].watched);
        std::vector<PF_Err> expected(logged.size(), PF_Err_NONE);
        if (cases[i].refused > 0) expected.at(cases[i].refused - 1) = PF_Err_OUT_OF_MEMORY;
        EXPECT_EQ(results, expected);
    }
    for (int i : {0, 2}) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(sessions[i + 1].watched, sessions[i].watched);
        EXPECT_EQ(sessions[i + 1].frames, sessions[i].frames);
    }
    EXPECT_EQ(sessions[2].watched.at(kRefused - 1), Asked(4, kTimeStep)) << "frame 1's strength";
    EXPECT_NE(sessions[2].frames, sessions[0].frames) << "the refusal changed what was read";
}

}  // namespace
