// The command line of quindo-render.
#include <gtest/gtest.h>

#include <ostream>

#include "Options.h"
#include "Quoted.h"

namespace {

using render::Options;
using render::ParseFrameList;
using render::ParseOptions;

// A row of the frame-list table; an empty expectation stands for refusal, so no row can expect a
// successful parse that yields no frames.
struct FrameListCase {
    const char* name;
    const char* text;
    std::vector<int> frames; // empty: refused
};

// gtest finds this PrintTo by argument-dependent lookup when it prints a parameter, so a failing
// row is shown by its name rather than as raw bytes.
void PrintTo(const FrameListCase& c, std::ostream* out) { *out << c.name; }

class FrameList : public ::testing::TestWithParam<FrameListCase> {};

TEST_P(FrameList, ParsesRangesAndListsInTheirOrder) {
    // Seeded with -1, which no row expects, so a refusal can be shown to leave the vector
    // untouched rather than cleared or half filled.
    std::vector<int> frames{-1};
    std::string error;
    const bool ok = ParseFrameList(GetParam().text, &frames, &error);
    if (GetParam().frames.empty()) {
        EXPECT_FALSE(ok);
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(frames, std::vector<int>{-1}) << "untouched";
    } else {
        EXPECT_TRUE(ok) << error;
        // Frames come back in the order written, unsorted and with repeats kept: "0-1,5,3-4" gives
        // 0, 1, 5, 3, 4.
        EXPECT_EQ(frames, GetParam().frames);
    }
}

// The name generator makes each row its own test, such as
// Lists/FrameList.ParsesRangesAndListsInTheirOrder/Range; LastFrame and PastTheLastFrame put the
// highest accepted frame number at 99999.
INSTANTIATE_TEST_SUITE_P(
    Lists, FrameList,
    ::testing::Values(FrameListCase{"Range", "0-4", {0, 1, 2, 3, 4}},
                      FrameListCase{"OutOfOrder", "10,3,4", {10, 3, 4}},
                      FrameListCase{"OneFrame", "7", {7}},
                      FrameListCase{"RangeOfOne", "2-2", {2}},
                      FrameListCase{"RangesAndFrames", "0-1,5,3-4", {0, 1, 5, 3, 4}},
                      FrameListCase{"LastFrame", "99999", {99999}},
                      FrameListCase{"Repeat", "3,3", {3, 3}},
                      // Refused:
                      FrameListCase{"Empty", "", {}},
                      FrameListCase{"Backwards", "3-1", {}},
                      FrameListCase{"Negative", "-1", {}},
                      FrameListCase{"OpenRange", "1-", {}},
                      FrameListCase{"EmptyItem", "1,,2", {}},
                      FrameListCase{"TrailingComma", "1,", {}},
                      FrameListCase{"LeadingComma", ",1", {}},
                      FrameListCase{"PastTheLastFrame", "100000", {}},
                      FrameListCase{"Fraction", "1.5", {}},
                      FrameListCase{"Letter", "a", {}},
                      FrameListCase{"TwoDashes", "1-2-3", {}},
                      FrameListCase{"LeadingSpace", " 1", {}},
                      FrameListCase{"Sign", "+1", {}}),
    [](const ::testing::TestParamInfo<FrameListCase>& info) { return info.param.name; });

// Every frame once is the most a list may name; repeats count, so a long
// argument cannot ask for gigabytes of frame numbers.
TEST(FrameListBound, RefusesMoreFramesThanTheBound) {
    std::vector<int> frames{-1};
    std::string error;
    // 0-99999 names 100000 frames, exactly the bound, and is accepted.
    EXPECT_TRUE(ParseFrameList("0-99999", &frames, &error)) << error;
    EXPECT_EQ(frames.size(), 100000u);
    frames = {-1};
    // Adding frame 0 once more makes 100001 frames, one past the bound, so the whole list is
    // refused and the output keeps its {-1}.
    EXPECT_FALSE(ParseFrameList("0-99999,0", &frames, &error));
    EXPECT_NE(error.find("more than 100000 frames"), std::string::npos) << error;
    EXPECT_EQ(frames, std::vector<int>{-1});
    std::string many;
    // 3000 ranges of 100000 frames ask for 300 million numbers, about 1.2 GB as int, from an
    // argument of only about 24 KB.
    for (int k = 0; k < 3000; ++k) many += k ? ",0-99999" : "0-99999";
    EXPECT_FALSE(ParseFrameList(many, &frames, &error));
}

// Every field keeps its default when nothing is given; given stays false on each slider, which
// tells a slider the user set apart from one left alone.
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
    // Both spellings are mixed, "--fps 29.97" and "--frames=10,3,4", along with the short -o; the
    // one free-standing argument, in.png, becomes the picture.
    ASSERT_TRUE(ParseOptions({"in.png", "-o", "out", "--frames=10,3,4", "--fps", "29.97",
                              "--drop", "12.5,7", "--density", "0", "--strength=1",
                              "--viscosity", "0.25", "--tension", "0.5", "--resistance",
                              "0.75", "--inertia", "0.125", "--light", "1"},
                             &o, &error))
        << error;
    EXPECT_EQ(o.picture, "in.png");
    EXPECT_EQ(o.outputFolder, "out");
    EXPECT_EQ(o.frames, (std::vector<int>{10, 3, 4}));
    // 29.97 has no exact double, so this exact comparison needs the text to be read to the same
    // double as the literal 29.97.
    EXPECT_EQ(o.fps, 29.97);
    EXPECT_EQ(o.drop, std::make_pair(12.5, 7.0));
    // Seven sliders sit in a fixed order, density, strength, viscosity, tension, resistance,
    // inertia, light, and the options above are given in that order, so values[i] is what the i-th
    // received; each value is a binary fraction a double holds exactly.
    const double values[] = {0, 1, 0.25, 0.5, 0.75, 0.125, 1};
    ASSERT_EQ(o.sliders.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        EXPECT_TRUE(o.sliders[i].given);
        EXPECT_EQ(o.sliders[i].value, values[i]) << o.sliders[i].name;
    }
}

// Numbers are plain decimal: what strtod reads beyond that (hexadecimal,
// "inf", "nan", leading spaces) is refused, and a value too small for a
// double is a valid 0.
struct NumberCase {
    const char* name;
    std::vector<std::string> args;
    double strength; // the Drop Strength read
};

void PrintTo(const NumberCase& c, std::ostream* out) { *out << c.name; }

class DecimalNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(DecimalNumber, IsRead) {
    Options o;
    std::string error;
    ASSERT_TRUE(ParseOptions(GetParam().args, &o, &error)) << error;
    // Index 1 is the slider --strength sets; every expected value is a binary fraction, so the
    // exact comparison cannot fail on rounding.
    EXPECT_EQ(o.sliders[1].value, GetParam().strength);
}

// MinusZero passes however the sign of zero is kept, since EXPECT_EQ holds -0.0 equal to 0.0.
INSTANTIATE_TEST_SUITE_P(
    Numbers, DecimalNumber,
    ::testing::Values(NumberCase{"Integer", {"--strength", "1"}, 1.0},
                      NumberCase{"Fraction", {"--strength", "0.25"}, 0.25},
                      NumberCase{"NoIntegerPart", {"--strength", ".5"}, 0.5},
                      NumberCase{"NoFractionDigits", {"--strength", "1."}, 1.0},
                      NumberCase{"PlusSign", {"--strength", "+0.5"}, 0.5},
                      NumberCase{"MinusZero", {"--strength", "-0"}, 0.0},
                      NumberCase{"Exponent", {"--strength", "25e-2"}, 0.25},
                      NumberCase{"CapitalExponent", {"--strength", "2.5E-1"}, 0.25},
                      NumberCase{"SignedExponent", {"--strength", "0.0025e+2"}, 0.25},
                      // 1e-400 is below the smallest double: it reads as 0.
                      NumberCase{"Underflow", {"--strength=1e-400"}, 0.0}),
    [](const ::testing::TestParamInfo<NumberCase>& info) { return info.param.name; });

TEST(CommandLine, FrameRateAndDropPointAreDecimalToo) {
    Options o;
    std::string error;
    // Exponents and a leading plus sign are accepted for the frame rate and each drop coordinate
    // too: 2.5e1 is 25, 1e2 is 100.
    ASSERT_TRUE(ParseOptions({"--fps", "2.5e1", "--drop", "1e2,+0.5"}, &o, &error)) << error;
    EXPECT_EQ(o.fps, 25.0);
    EXPECT_EQ(o.drop, std::make_pair(100.0, 0.5));
}

// A refused argument list and a phrase its error must contain; matching a substring lets each row
// pin only the part that matters.
struct BadCommandLine {
    const char* name;
    std::vector<std::string> args;
    std::string message; // part of the error
};

void PrintTo(const BadCommandLine& c, std::ostream* out) { *out << c.name; }

class RefusedCommandLine : public ::testing::TestWithParam<BadCommandLine> {};

// Whatever was given, the reason is one line of a readable length.
TEST_P(RefusedCommandLine, GivesAOneLineReason) {
    Options o;
    std::string error;
    EXPECT_FALSE(ParseOptions(GetParam().args, &o, &error));
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
    // No newline survives into the message, even one inside the user's text, which is shown as '?'
    // (see ValueOnTwoLines).
    EXPECT_EQ(error.find('\n'), std::string::npos);
    // The 200-byte cap holds for the whole message, so quoted input must already be shortened:
    // rows below pass kilobytes of frame list and a 5000-byte option name.
    EXPECT_LE(error.size(), 200u) << error;
}

// A list of 80 KB: 0,1,...,16000 and then a bad item.
std::string LongFrameList() {
    std::string list;
    // Item k is its digits plus a comma, so the list runs to 84897 bytes with the final x, which
    // is its only bad item.
    for (int k = 0; k <= 16000; ++k) list += std::to_string(k) + ",";
    return list + "x";
}

// LongFrameList's quote keeps 30 bytes from each end: "0,1,...,12,1" is bytes 0..29 and
// "5996,...,16000,x" the last 30. LongUnknownOption's first 30 are "--" and 28 y, its last 30 are
// 28 y, the newline shown as '?', and z.
INSTANTIATE_TEST_SUITE_P(
    Arguments, RefusedCommandLine,
    ::testing::Values(
        BadCommandLine{"UnknownOption", {"--bogus"}, "unknown option \"--bogus\""},
        BadCommandLine{"MissingValue", {"--strength"}, "needs a value"},
        BadCommandLine{"SliderAboveOne", {"--strength", "1.01"}, "expected 0..1"},
        BadCommandLine{"SliderBelowZero", {"--light=-0.1"}, "expected 0..1"},
        BadCommandLine{"NotANumber", {"--tension", "nan"}, "expected 0..1"},
        BadCommandLine{"TrailingText", {"--inertia", "0.5x"}, "expected 0..1"},
        BadCommandLine{"EmptyValue", {"--density", ""}, "expected 0..1"},
        BadCommandLine{"Hexadecimal", {"--strength", "0x0"}, "expected 0..1"},
        BadCommandLine{"HexadecimalFloat", {"--strength", "0x1p-1"}, "expected 0..1"},
        BadCommandLine{"LeadingSpace", {"--strength", " 0.5"}, "expected 0..1"},
        BadCommandLine{"TrailingSpace", {"--strength", "0.5 "}, "expected 0..1"},
        BadCommandLine{"PointAlone", {"--strength", "."}, "expected 0..1"},
        BadCommandLine{"ExponentAlone", {"--strength", "e1"}, "expected 0..1"},
        BadCommandLine{"ExponentWithoutDigits", {"--strength", "1e"}, "expected 0..1"},
        BadCommandLine{"ExponentSignWithoutDigits", {"--strength", "1e+"}, "expected 0..1"},
        BadCommandLine{"TwoSigns", {"--strength", "+-1"}, "expected 0..1"},
        BadCommandLine{"Comma", {"--strength", "0,5"}, "expected 0..1"},
        BadCommandLine{"ZeroFrameRate", {"--fps", "0"}, "bad frame rate"},
        BadCommandLine{"InfiniteFrameRate", {"--fps", "inf"}, "bad frame rate"},
        BadCommandLine{"InfinityFrameRate", {"--fps", "infinity"}, "bad frame rate"},
        // strtod would read 0x10 as 16, well within 0.1..1000.
        BadCommandLine{"HexadecimalFrameRate", {"--fps", "0x10"}, "bad frame rate"},
        // 1e400 is past the largest double.
        BadCommandLine{"OverflowingFrameRate", {"--fps", "1e400"}, "bad frame rate"},
        BadCommandLine{"DropWithoutY", {"--drop", "12"}, "bad drop point"},
        BadCommandLine{"NegativeDrop", {"--drop", "-1,3"}, "bad drop point"},
        BadCommandLine{"HexadecimalDrop", {"--drop", "0x10,3"}, "bad drop point"},
        BadCommandLine{"NanDrop", {"--drop", "3,nan"}, "bad drop point"},
        BadCommandLine{"BackwardsFrames", {"-f", "4-2"}, "runs backwards"},
        BadCommandLine{"EmptyOutput", {"-o="}, "needs a folder"},
        BadCommandLine{"TwoPictures", {"a.png", "b.png"}, "more than one picture"},
        // Echoed input keeps its start and its end.
        BadCommandLine{"LongFrameList", {"-f", LongFrameList()},
                       "bad frame list \"0,1,2,3,4,5,6,7,8,9,10,11,12,1...5996,15997,15998,"
                       "15999,16000,x\": \"x\" is not a frame"},
        BadCommandLine{"LongUnknownOption", {"--" + std::string(5000, 'y') + "\nz"},
                       "unknown option \"--" + std::string(28, 'y') + "..." +
                           std::string(28, 'y') + "?z\" (see --help)"},
        BadCommandLine{"ValueOnTwoLines", {"--strength", "0.5\n1"},
                       "bad value \"0.5?1\" for --strength"}),
    [](const ::testing::TestParamInfo<BadCommandLine>& info) { return info.param.name; });

// Text the user gave, quoted in a message: control characters shown as '?',
// and a long text cut to its first and last 30 bytes, at whole characters.
struct QuotedCase {
    const char* name;
    std::string text;
    std::string quoted;
};

void PrintTo(const QuotedCase& c, std::ostream* out) { *out << c.name; }

class QuotedText : public ::testing::TestWithParam<QuotedCase> {};

TEST_P(QuotedText, IsOneLineOfBoundedLength) {
    // Quoted adds the surrounding double quotes itself, so an empty text gives two quote
    // characters.
    EXPECT_EQ(render::Quoted(GetParam().text), GetParam().quoted);
}

// "\xC3\xA9" is one two-byte character (e acute); a cut inside one drops it.
const std::string k63(63, 'a');
// CutAtWholeCharacters is 72 bytes: byte 29 starts the first two-byte character, so the first 30
// bytes end inside it and only the 29 a's are kept; likewise the last 30 begin inside the second
// one and keep the 29 z's.
const std::string kDigits = "0123456789";

// A cut text is 30 + 3 + 30 = 63 bytes between the quotes, so a 63-byte text is kept whole and
// cutting starts at 64, where OneByteLonger keeps 30 a's, the dots, then 29 a's and b.
INSTANTIATE_TEST_SUITE_P(
    Texts, QuotedText,
    ::testing::Values(
        QuotedCase{"Plain", "frames/a b", "\"frames/a b\""},
        QuotedCase{"Empty", "", "\"\""},
        QuotedCase{"ControlCharacters", "a\tb\nc\x7F", "\"a?b?c?\""},
        QuotedCase{"LongestKeptWhole", k63, "\"" + k63 + "\""},
        QuotedCase{"OneByteLonger", k63 + "b",
                   "\"" + std::string(30, 'a') + "..." + std::string(29, 'a') + "b\""},
        QuotedCase{"CutAtWholeCharacters",
                   std::string(29, 'a') + "\xC3\xA9" + kDigits + "\xC3\xA9" + std::string(29, 'z'),
                   "\"" + std::string(29, 'a') + "..." + std::string(29, 'z') + "\""}),
    [](const ::testing::TestParamInfo<QuotedCase>& info) { return info.param.name; });

// The drop point against the picture's size, checked before anything is
// made: its right and bottom edges are still inside.
struct DropCase {
    const char* name;
    std::vector<std::string> args;
    bool inside;
};

void PrintTo(const DropCase& c, std::ostream* out) { *out << c.name; }

class DropAgainstPicture : public ::testing::TestWithParam<DropCase> {};

TEST_P(DropAgainstPicture, IsInsideOrRefusedWithTheSize) {
    Options o;
    std::string error;
    ASSERT_TRUE(ParseOptions(GetParam().args, &o, &error)) << error;
    // The point passes ParseOptions in every row; only CheckAgainstPicture, given the 320 x 240
    // size, tells inside from outside.
    EXPECT_EQ(render::CheckAgainstPicture(o, 320, 240, &error), GetParam().inside) << error;
    if (!GetParam().inside) {
        EXPECT_NE(error.find("lies outside the 320 x 240 picture"), std::string::npos) << error;
    }
}

// Centre gives no --drop, so the default point must lie inside; the corners show the edges are
// inclusive, x up to 320 and y up to 240, and 320.5 shows that a fraction past an edge is already
// outside.
INSTANTIATE_TEST_SUITE_P(
    Points, DropAgainstPicture,
    ::testing::Values(DropCase{"Centre", {}, true},
                      DropCase{"TopLeftCorner", {"--drop", "0,0"}, true},
                      DropCase{"BottomRightCorner", {"--drop", "320,240"}, true},
                      DropCase{"PastTheRightEdge", {"--drop", "320.5,10"}, false},
                      DropCase{"PastTheBottomEdge", {"--drop", "10,241"}, false}),
    [](const ::testing::TestParamInfo<DropCase>& info) { return info.param.name; });

}  // namespace
