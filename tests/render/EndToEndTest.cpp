// quindo-render as a user runs it, against the engine called directly with
// the same settings: the frames must be identical to the byte.
#include <gtest/gtest.h>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>

#include "Picture.h"
#include "RenderJob.h"
#include "TempFolder.h"
#include "quindoWaveLib.h"

namespace {

namespace fs = std::filesystem;

struct Settings {
    float dropX, dropY, density, strength, viscosity, tension, resistance, inertia, light;
};

// Every frame has the same settings, as in the tool without animation.
int ConstantParams(void* context, int, float* dropX, float* dropY, float* density,
                   float* strength, float* viscosity, float* tension, float* resistance,
                   float* inertia) {
    const Settings& s = *static_cast<const Settings*>(context);
    *dropX = s.dropX, *dropY = s.dropY, *density = s.density, *strength = s.strength;
    *viscosity = s.viscosity, *tension = s.tension, *resistance = s.resistance;
    *inertia = s.inertia;
    return 0;
}

// The frames as the engine renders them when called in the plug-in's order:
// start once, then settings and frame, frame after frame.
std::vector<render::Picture> RenderDirectly(const render::Picture& picture, Settings s,
                                            const std::vector<int>& frames) {
    const int rowBytes = picture.width * 4;
    Filter_InitPlugin();
    std::vector<render::Picture> out;
    for (int frame : frames) {
        Filter_SetParameters(picture.width, picture.height, rowBytes, s.dropX, s.dropY,
                             s.density, s.strength, s.viscosity, s.tension, s.resistance,
                             s.inertia, s.light);
        render::Picture result = picture;
        const int status = Filter_ProcessFrame(
            reinterpret_cast<const unsigned char*>(picture.pixels.data()),
            reinterpret_cast<unsigned char*>(result.pixels.data()), rowBytes, rowBytes,
            picture.width, picture.height, nullptr, nullptr, ConstantParams, &s, frame, 0);
        EXPECT_EQ(status, 0);
        out.push_back(std::move(result));
    }
    return out;
}

struct RunResult {
    int status;
    std::string out, err;
};

std::string ReadText(const fs::path& path) {
    std::ifstream f(path);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

class RenderTool : public TempFolderTest {
protected:
    RunResult Run(const std::vector<std::string>& args) {
        std::string command = std::string("'") + QUINDO_RENDER_PROGRAM + "'";
        for (const std::string& a : args) command += " '" + a + "'";
        command += " >'" + (dir / "stdout").string() + "' 2>'" + (dir / "stderr").string() + "'";
        const int raw = std::system(command.c_str());
        RunResult r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadText(dir / "stdout"),
                    ReadText(dir / "stderr")};
        fs::remove(dir / "stdout");
        fs::remove(dir / "stderr");
        return r;
    }
};

// The plug-in's defaults, as floats, for the sliders not given.
Settings Defaults(double dropX, double dropY) {
    return {float(render::ToFixed(dropX)), float(render::ToFixed(dropY)), 0.95f, 0.5f, 0.2f,
            0.5f, 0.7f, 0.5f, 0.6f};
}

void ExpectFramesEqual(const fs::path& frames, const std::vector<int>& numbers,
                       const std::vector<render::Picture>& expected) {
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        SCOPED_TRACE(numbers[i]);
        render::Picture got;
        std::string error;
        ASSERT_TRUE(render::ReadPng(render::FramePath(frames.string(), numbers[i]), &got, &error))
            << error;
        ASSERT_EQ(got.width, expected[i].width);
        ASSERT_EQ(got.height, expected[i].height);
        EXPECT_EQ(std::memcmp(got.pixels.data(), expected[i].pixels.data(),
                              got.pixels.size() * sizeof(PF_Pixel)),
                  0);
    }
}

// Out of order: frame 10 replays from 0, frame 3 replays again, 4 is a step.
TEST_F(RenderTool, BuiltInPictureFramesMatchTheEngineCalledDirectly) {
    const RunResult r = Run({"-f", "10,3,4", "--strength", "0.9", "--light", "0.8", "--drop",
                             "100,80", "-o", (dir / "frames").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("wrote 3 frames"), std::string::npos) << r.out;
    EXPECT_TRUE(r.err.empty()) << "no progress when stderr is not a terminal: " << r.err;
    EXPECT_EQ(Files(dir / "frames"), (std::vector<std::string>{
                                         "frame_00003.png", "frame_00004.png", "frame_00010.png"}))
        << "nothing but whole frames";

    Settings s = Defaults(100, 80);
    s.strength = 0.9f;
    s.light = 0.8f;
    const std::vector<int> order{10, 3, 4};
    ExpectFramesEqual(
        dir / "frames", order,
        RenderDirectly(render::TestPattern(render::kPatternWidth, render::kPatternHeight), s,
                       order));
}

// A picture from a file, of an odd size with varied alpha; the drop point is
// the centre by default.  Frame 1 comes twice: the second is a replay.
TEST_F(RenderTool, PictureFileFramesMatchTheEngineCalledDirectly) {
    render::Picture picture = render::TestPattern(37, 23);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i].alpha = uint8_t(i);
    std::string error;
    const std::string input = (dir / "in.png").string();
    ASSERT_TRUE(render::WritePng(input, picture, &error)) << error;

    const RunResult r =
        Run({input, "-f", "0-2,1", "--viscosity=0.9", "-o", (dir / "frames").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("rendered 4 frames into 3 files in "), std::string::npos) << r.out;

    Settings s = Defaults(18.5, 11.5);
    s.viscosity = 0.9f;
    const std::vector<int> order{0, 1, 2, 1};
    const std::vector<render::Picture> expected = RenderDirectly(picture, s, order);
    // The file of frame 1 holds its last rendering.
    ExpectFramesEqual(dir / "frames", {0, 1, 2}, {expected[0], expected[3], expected[2]});
    EXPECT_EQ(std::memcmp(expected[1].pixels.data(), expected[3].pixels.data(),
                          expected[1].pixels.size() * sizeof(PF_Pixel)),
              0)
        << "a replay renders the same frame";
}

struct FailingRun {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* message;
};

void PrintTo(const FailingRun& run, std::ostream* out) { *out << run.name; }

class RenderToolRefuses : public RenderTool, public ::testing::WithParamInterface<FailingRun> {
protected:
    // Inputs for the runs to refuse, and one good picture.
    void SetUp() override {
        RenderTool::SetUp();
        std::ofstream(dir / "file") << "x";
        std::ofstream(dir / "empty.png");
        std::ofstream(dir / "photo.png", std::ios::binary) << "\xFF\xD8\xFF\xE0\x00\x10JFIF";
        fs::create_directory(dir / "folder.png");
        std::string error;
        ASSERT_TRUE(render::WritePng((dir / "small.png").string(), render::TestPattern(37, 23),
                                     &error))
            << error;
        ASSERT_TRUE(render::WritePng((dir / "cut.png").string(), render::TestPattern(37, 23),
                                     &error))
            << error;
        fs::resize_file(dir / "cut.png", fs::file_size(dir / "cut.png") / 2);
        fs::create_symlink("nowhere", dir / "dangling");
    }
};

// 405 nested folders, 4,050 bytes: with the test's folder before them, a
// frame's temporary file would need a path past the system's 4,095 bytes.
std::string LongFolder() {
    std::string path;
    for (int k = 0; k < 405; ++k) path += "abcdefghi/";
    return path;
}

// One line of a readable length on stderr that says what is wrong, the
// status, and nothing made: no frame, no folder, no other file.
TEST_P(RenderToolRefuses, WithOneLineAndLeavesNothing) {
    const std::vector<std::string> before = Files(dir);
    std::vector<std::string> args = GetParam().args;
    for (std::string& a : args) {
        if (a.rfind("@", 0) == 0) a = (dir / a.substr(1)).string();
    }
    const RunResult r = Run(args);
    EXPECT_EQ(r.status, GetParam().status);
    EXPECT_EQ(r.err.rfind("quindo-render: error: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_LE(r.err.size(), 300u) << r.err;
    EXPECT_EQ(Files(dir), before);
}

// "@name" is a path inside the test's folder.  Bad usage and bad input exit
// with 2, before anything is made; a failure to write exits with 1.
INSTANTIATE_TEST_SUITE_P(
    Runs, RenderToolRefuses,
    ::testing::Values(
        FailingRun{"MissingPicture", {"@none.png", "-o", "@frames"}, 2,
                   "cannot read picture"},
        FailingRun{"PictureIsAFolder", {"@folder.png", "-o", "@frames"}, 2, "it is a folder"},
        FailingRun{"EmptyPicture", {"@empty.png", "-o", "@frames"}, 2, "the file is empty"},
        FailingRun{"TextPicture", {"@file", "-o", "@frames"}, 2, "it is not a PNG file"},
        FailingRun{"JpegPicture", {"@photo.png", "-o", "@frames"}, 2, "it looks like a JPEG"},
        FailingRun{"CutPicture", {"@cut.png", "-o", "@frames"}, 2, "the file is cut short"},
        FailingRun{"DropOutsideThePattern", {"--drop", "721,10", "-f", "0", "-o", "@frames"}, 2,
                   "drop point 721,10 lies outside the 720 x 576 picture"},
        FailingRun{"DropOutsideThePicture", {"@small.png", "--drop", "10,23.5", "-o", "@frames"},
                   2, "drop point 10,23.5 lies outside the 37 x 23 picture"},
        FailingRun{"SliderOutOfRange", {"--strength", "2", "-o", "@frames"}, 2, "expected 0..1"},
        FailingRun{"HexadecimalFrameRate", {"--fps", "0x10", "-o", "@frames"}, 2,
                   "bad frame rate"},
        FailingRun{"BadFrameList", {"-f", "1,,2", "-o", "@frames"}, 2, "bad frame list"},
        FailingRun{"UnknownOption", {"--colour", "red", "-o", "@frames"}, 2, "unknown option"},
        FailingRun{"OutputIsAFile", {"-o", "@file"}, 2, "exists and is not a folder"},
        FailingRun{"OutputInsideAFile", {"-f", "0", "-o", "@file/frames"}, 2,
                   "/file\" is not a folder"},
        FailingRun{"OutputPathTooLong", {"-f", "0", "-o", "@" + LongFolder()}, 2,
                   "...abcdefghi/abcdefghi/abcdefghi/\" is too long"},
        FailingRun{"OutputNameTooLong", {"-f", "0", "-o", "@" + std::string(256, 'n')}, 2,
                   "the name \"nnnnnnnnnnnnnnnnnnnnnnnnnnnnnn...nnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\" "
                   "is longer than 255 bytes"},
        FailingRun{"OutputIsABrokenLink", {"-f", "0", "-o", "@dangling"}, 2,
                   "/dangling\" is a symbolic link to \"nowhere\", which does not exist"},
        FailingRun{"OutputInsideABrokenLink", {"-f", "0", "-o", "@dangling/frames"}, 2,
                   "/dangling/frames\" cannot be made: \"/tmp/"}),
    [](const ::testing::TestParamInfo<FailingRun>& info) { return info.param.name; });

// On a terminal, a progress line tells the frame in hand and how far the
// replay of the water surface up to it has come; it ends with its own line.
TEST_F(RenderTool, ShowsTheReplayOnATerminal) {
    const std::string frames = (dir / "frames").string();
    int terminal = -1;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl(QUINDO_RENDER_PROGRAM, QUINDO_RENDER_PROGRAM, "-f", "3000", "-o", frames.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string shown;
    char buffer[4096];
    for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;) shown.append(buffer, n);
    close(terminal);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
    EXPECT_EQ(shown.rfind("\rrendering frame 3000 (1 of 1)", 0), 0u) << shown;
    EXPECT_NE(shown.find("\rrendering frame 3000 (1 of 1): replaying water 0 / 3,000"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("\r\nwrote 1 frame to "), std::string::npos) << shown;
}

TEST_F(RenderTool, HelpNamesEveryOptionAndTheExitStatuses) {
    const RunResult r = Run({"--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* text : {"--frames", "--output", "--fps", "--drop", "--density",
                             "--strength", "--viscosity", "--tension", "--resistance",
                             "--inertia", "--light", "--help", "exit status: 0 done; 2 bad",
                             "1 a failure"}) {
        EXPECT_NE(r.out.find(text), std::string::npos) << text;
    }
}

}  // namespace
