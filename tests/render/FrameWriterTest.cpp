// The frame writer: frames handed over on one thread, written on encoder
// threads.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "FrameWriter.h"
#include "NoisyPicture.h"
#include "Picture.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;

bool SamePixels(const render::Picture& a, const render::Picture& b) {
    return a.width == b.width && a.height == b.height &&
           std::memcmp(a.pixels.data(), b.pixels.data(), a.pixels.size() * sizeof(PF_Pixel)) == 0;
}

// Frame k of a run: a picture of its own.
render::Picture Frame(int k) { return NoisyPicture(23, 11, 1000 + uint32_t(k)); }

std::string Name(int k) { return "f" + std::to_string(k) + ".png"; }

// Fills a blank from the writer with frame k, as the render thread does.
render::Picture Rendered(render::FrameWriter& writer, int k) {
    render::Picture blank = writer.Blank(23, 11);
    const render::Picture frame = Frame(k);
    std::memcpy(blank.pixels.data(), frame.pixels.data(), frame.pixels.size() * sizeof(PF_Pixel));
    return blank;
}

struct Limits {
    const char* name;
    int encoders;
    std::size_t maxFrames, maxBytes;
};

void PrintTo(const Limits& l, std::ostream* os) { *os << l.name; }

class WriterLimits : public TempFolderTest, public ::testing::WithParamInterface<Limits> {};

// Whatever the limits, every frame lands in its own file, whole; blanks that
// come back from the encoders hold old pixels, which the frame overwrites.
TEST_P(WriterLimits, WritesEveryFrameToItsOwnFile) {
    constexpr int kFrames = 24;
    render::FrameWriter writer(GetParam().encoders, GetParam().maxFrames, GetParam().maxBytes);
    for (int k = 0; k < kFrames; ++k) {
        ASSERT_TRUE(writer.Submit((dir / Name(k)).string(), Rendered(writer, k)));
    }
    std::string error;
    ASSERT_TRUE(writer.Finish(&error)) << error;
    ASSERT_EQ(Files().size(), std::size_t(kFrames)) << "no temporary file left";
    for (int k = 0; k < kFrames; ++k) {
        render::Picture back;
        ASSERT_TRUE(render::ReadPng((dir / Name(k)).string(), &back, &error)) << error;
        EXPECT_TRUE(SamePixels(back, Frame(k))) << Name(k);
    }
}

// A frame is 23 x 11 x 4 = 1012 bytes.
INSTANTIATE_TEST_SUITE_P(
    Writers, WriterLimits,
    ::testing::Values(Limits{"OneEncoderOneFrame", 1, 1, 1u << 20},
                      Limits{"BytesForLessThanAFrame", 3, 8, 100},
                      Limits{"BytesForTwoFrames", 4, 8, 2024},
                      Limits{"ManyEncoders", 8, 10, 1u << 20}),
    [](const ::testing::TestParamInfo<Limits>& info) { return info.param.name; });

using FrameWriterTest = TempFolderTest;

// One path handed over again and again (a frame listed twice): the file ends
// with the last frame given, even though encoders finish out of order.
TEST_F(FrameWriterTest, TheLastFrameForAPathWins) {
    const std::string path = (dir / "same.png").string();
    for (int round = 0; round < 20; ++round) {
        render::FrameWriter writer(6, 8, 1u << 20);
        for (int k = 0; k < 6; ++k) ASSERT_TRUE(writer.Submit(path, Rendered(writer, round + k)));
        std::string error;
        ASSERT_TRUE(writer.Finish(&error)) << error;
        render::Picture back;
        ASSERT_TRUE(render::ReadPng(path, &back, &error)) << error;
        ASSERT_TRUE(SamePixels(back, Frame(round + 5))) << "round " << round;
    }
    EXPECT_EQ(Files(), std::vector<std::string>{"same.png"});
}

// A write that fails stops the writer: later hand-overs are refused, Finish
// gives the first failure, and the files that exist are whole.
TEST_F(FrameWriterTest, AFailedWriteStopsTheRest) {
    render::FrameWriter writer(2, 3, 1u << 20);
    ASSERT_TRUE(writer.Submit((dir / "missing/f0.png").string(), Rendered(writer, 0)));
    bool refused = false;
    for (int k = 1; k < 200 && !refused; ++k) {
        refused = !writer.Submit((dir / Name(k)).string(), Rendered(writer, k));
    }
    std::string error;
    EXPECT_FALSE(writer.Finish(&error));
    EXPECT_TRUE(refused) << "the writer went on taking frames after a failure";
    EXPECT_NE(error.find("missing/f0.png"), std::string::npos) << error;
    for (const std::string& name : Files()) {
        ASSERT_EQ(name[0], 'f') << "temporary file left: " << name;
        render::Picture back;
        ASSERT_TRUE(render::ReadPng((dir / name).string(), &back, &error)) << error;
        EXPECT_TRUE(SamePixels(back, Frame(std::stoi(name.substr(1))))) << name;
    }
}

// A writer given up before Finish (an exception on the render thread) joins
// its encoders and leaves no temporary file.
TEST_F(FrameWriterTest, DestroyedUnfinishedLeavesOnlyWholeFiles) {
    {
        render::FrameWriter writer(3, 6, 1u << 20);
        for (int k = 0; k < 6; ++k) ASSERT_TRUE(writer.Submit((dir / Name(k)).string(), Frame(k)));
    }
    std::string error;
    for (const std::string& name : Files()) {
        render::Picture back;
        ASSERT_TRUE(render::ReadPng((dir / name).string(), &back, &error)) << name << ": " << error;
    }
}

}  // namespace
