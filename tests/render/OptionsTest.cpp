// The command line of quindo-render.
#include <gtest/gtest.h>

#include "Options.h"

namespace {

using render::Options;
using render::ParseFrameList;
using render::ParseOptions;

struct FrameListCase {
    const char* text;
    std::vector<int> frames; // empty: refused
};

class FrameList : public ::testing::TestWithParam<FrameListCase> {};

TEST_P(FrameList, ParsesRangesAndListsInTheirOrder) {
    std::vector<int> frames{-1};
    std::string error;
    const bool ok = ParseFrameList(GetParam().text, &frames, &error);
    if (GetParam().frames.empty()) {
        EXPECT_FALSE(ok);
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(frames, std::vector<int>{-1}) << "untouched";
    } else {
        EXPECT_TRUE(ok) << error;
        EXPECT_EQ(frames, GetParam().frames);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, FrameList,
    ::testing::Values(FrameListCase{"0-4", {0, 1, 2, 3, 4}}, FrameListCase{"10,3,4", {10, 3, 4}},
                      FrameListCase{"7", {7}}, FrameListCase{"2-2", {2}},
                      FrameListCase{"0-1,5,3-4", {0, 1, 5, 3, 4}},
                      FrameListCase{"99999", {99999}}, FrameListCase{"3,3", {3, 3}},
                      // Refused:
                      FrameListCase{"", {}}, FrameListCase{"3-1", {}}, FrameListCase{"-1", {}},
                      FrameListCase{"1-", {}}, FrameListCase{"1,,2", {}},
                      FrameListCase{"1,", {}}, FrameListCase{",1", {}},
                      FrameListCase{"100000", {}}, FrameListCase{"1.5", {}},
                      FrameListCase{"a", {}}, FrameListCase{"1-2-3", {}},
                      FrameListCase{" 1", {}}, FrameListCase{"+1", {}}));

// Every frame once is the most a list may name; repeats count, so a long
// argument cannot ask for gigabytes of frame numbers.
TEST(FrameListBound, RefusesMoreFramesThanTheBound) {
    std::vector<int> frames{-1};
    std::string error;
    EXPECT_TRUE(ParseFrameList("0-99999", &frames, &error)) << error;
    EXPECT_EQ(frames.size(), 100000u);
    frames = {-1};
    EXPECT_FALSE(ParseFrameList("0-99999,0", &frames, &error));
    EXPECT_NE(error.find("more than 100000 frames"), std::string::npos) << error;
    EXPECT_EQ(frames, std::vector<int>{-1});
    std::string many;
    for (int k = 0; k < 3000; ++k) many += k ? ",0-99999" : "0-99999";
    EXPECT_FALSE(ParseFrameList(many, &frames, &error));
}

TEST(CommandLine, DefaultsAreThePluginsOwn) {
    Options o;
    std::string error;
    ASSERT_TRUE(ParseOptions({}, &o, &error)) << error;
    EXPECT_TRUE(o.picture.empty());
    EXPECT_EQ(o.outputFolder, "frames");
    EXPECT_EQ(o.frames.size(), 50u);
    EXPECT_EQ(o.fps, 25.0);
    EXPECT_FALSE(o.drop.has_value());
    for (const render::Slider& s : o.sliders) EXPECT_FALSE(s.given) << s.name;
}

TEST(CommandLine, SetsEveryValue) {
    Options o;
    std::string error;
    ASSERT_TRUE(ParseOptions({"in.png", "-o", "out", "--frames=10,3,4", "--fps", "29.97",
                              "--drop", "12.5,7", "--density", "0", "--strength=1",
                              "--viscosity", "0.25", "--tension", "0.5", "--resistance",
                              "0.75", "--inertia", "0.125", "--light", "1"},
                             &o, &error))
        << error;
    EXPECT_EQ(o.picture, "in.png");
    EXPECT_EQ(o.outputFolder, "out");
    EXPECT_EQ(o.frames, (std::vector<int>{10, 3, 4}));
    EXPECT_EQ(o.fps, 29.97);
    EXPECT_EQ(o.drop, std::make_pair(12.5, 7.0));
    const double values[] = {0, 1, 0.25, 0.5, 0.75, 0.125, 1};
    ASSERT_EQ(o.sliders.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        EXPECT_TRUE(o.sliders[i].given);
        EXPECT_EQ(o.sliders[i].value, values[i]) << o.sliders[i].name;
    }
}

struct BadCommandLine {
    std::vector<std::string> args;
    const char* message; // part of the error
};

class RefusedCommandLine : public ::testing::TestWithParam<BadCommandLine> {};

TEST_P(RefusedCommandLine, GivesAOneLineReason) {
    Options o;
    std::string error;
    EXPECT_FALSE(ParseOptions(GetParam().args, &o, &error));
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, RefusedCommandLine,
    ::testing::Values(BadCommandLine{{"--bogus"}, "unknown option \"--bogus\""},
                      BadCommandLine{{"--strength"}, "needs a value"},
                      BadCommandLine{{"--strength", "1.01"}, "expected 0..1"},
                      BadCommandLine{{"--light=-0.1"}, "expected 0..1"},
                      BadCommandLine{{"--tension", "nan"}, "expected 0..1"},
                      BadCommandLine{{"--inertia", "0.5x"}, "expected 0..1"},
                      BadCommandLine{{"--density", ""}, "expected 0..1"},
                      BadCommandLine{{"--fps", "0"}, "bad frame rate"},
                      BadCommandLine{{"--fps", "inf"}, "bad frame rate"},
                      BadCommandLine{{"--drop", "12"}, "bad drop point"},
                      BadCommandLine{{"--drop", "-1,3"}, "bad drop point"},
                      BadCommandLine{{"-f", "4-2"}, "runs backwards"},
                      BadCommandLine{{"-o="}, "needs a folder"},
                      BadCommandLine{{"a.png", "b.png"}, "more than one picture"}));

}  // namespace
