// The stand-in host's own behaviour: parameter values over time, refusals,
// the bookkeeping of check-outs, suites and memory, and the world copy.
#include <gtest/gtest.h>

#include <cmath>

#include <cstddef>
#include <cstring>
#include <string>

#include "StandInHost/Host.h"

namespace {

using standin::Call;
using standin::Host;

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
    // Declares a slider (index 1) and a point (index 2).
    void SetUp() override {
        PF_ParamDef slider = Slider(1, 0.5f), point = Point();
        ASSERT_EQ(host.AddParam(Ref(), -1, &slider), PF_Err_NONE);
        ASSERT_EQ(host.AddParam(Ref(), -1, &point), PF_Err_NONE);
    }
    PF_ProgPtr Ref() { return host.InData().effect_ref; }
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

}  // namespace
