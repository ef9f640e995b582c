// Runs that stop early: refused before the first frame, cut short by a
// file-size limit, or ended by a signal.  None leaves a partial file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "NoisyPicture.h"
#include "Picture.h"
#include "RenderJob.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;

// The unprivileged user's and group's id.
constexpr uid_t kNobody = 65534;

// Whether this build (and so the tool built with it) runs under
// AddressSanitizer: gcc defines the first, clang answers the second.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool kAddressSanitizer = false;
#endif

class StoppedRun : public TempFolderTest {
protected:
    // Starts quindo-render with stderr to dir/stderr, under a file-size
    // limit when `fileLimit` is not 0 and an address-space limit when
    // `memoryLimit` is not 0; as the unprivileged user "nobody" when
    // `unprivileged` and this process may become it.
    pid_t Start(const std::vector<std::string>& args, rlim_t fileLimit = 0,
                rlim_t memoryLimit = 0, bool unprivileged = false) {
        std::vector<std::string> all{QUINDO_RENDER_PROGRAM};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string err = (dir / "stderr").string();
        const pid_t pid = fork();
        if (pid == 0) {
            const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int nullFd = open("/dev/null", O_WRONLY);
            dup2(errFd, STDERR_FILENO);
            dup2(nullFd, STDOUT_FILENO);
            if (fileLimit != 0) {
                const rlimit limit{fileLimit, fileLimit};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            if (memoryLimit != 0) {
                const rlimit limit{memoryLimit, memoryLimit};
                setrlimit(RLIMIT_AS, &limit);
            }
            if (unprivileged && geteuid() == 0 && (setgroups(0, nullptr) != 0 ||
                                                   setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
                _exit(126);
            }
            execv(argv[0], argv.data());
            _exit(127);
        }
        return pid;
    }

    // The run's wait status.  A run that has not ended after a minute (a
    // hung signal handler, say) is killed and fails the test.
    static int Wait(pid_t pid) {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                ADD_FAILURE() << "quindo-render did not end within a minute";
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return status;
    }

    std::string Stderr() const {
        std::ifstream f(dir / "stderr");
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }

    std::string WriteInput(int width, int height) {
        const std::string path = (dir / "in.png").string();
        std::string error;
        EXPECT_TRUE(render::WritePng(path, NoisyPicture(width, height, 3), &error)) << error;
        return path;
    }

    // Every file in the folder is a frame, whole.
    void ExpectOnlyWholeFrames(const fs::path& folder, int width, int height) {
        for (const std::string& name : Files(folder)) {
            ASSERT_EQ(name.rfind("frame_", 0), 0u) << "partial file left: " << name;
            render::Picture frame;
            std::string error;
            ASSERT_TRUE(render::ReadPng((folder / name).string(), &frame, &error)) << error;
            EXPECT_EQ(frame.width, width);
            EXPECT_EQ(frame.height, height);
        }
    }
};

// Where a run that fails puts its frames: folders it makes, and one that
// exists before it.
struct FailedRunFolder {
    const char* name;
    const char* output;   // relative to the test's folder
    const char* existing; // made before the run, or null
};

void PrintTo(const FailedRunFolder& f, std::ostream* os) { *os << f.name; }

class FileSizeLimit : public StoppedRun, public ::testing::WithParamInterface<FailedRunFolder> {};

// Each noisy 160 x 120 frame needs more than 16 KB: every write fails with
// EFBIG.  The run ends with one line and status 1 instead of being killed by
// SIGXFSZ with a hidden half-written file left, and it removes the folders it
// made, which hold no frame; a folder that was there before stays.
TEST_P(FileSizeLimit, EndsTheRunWithOneLineAndLeavesNothingMade) {
    const FailedRunFolder& f = GetParam();
    const std::string input = WriteInput(160, 120);
    if (f.existing != nullptr) fs::create_directories(dir / f.existing);
    std::vector<std::string> before = Files();
    const int status = Wait(Start({input, "-f", "0-5", "-o", (dir / f.output).string()}, 16384));
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string err = Stderr();
    EXPECT_EQ(err.rfind("quindo-render: error: cannot write", 0), 0u) << err;
    EXPECT_NE(err.find(std::strerror(EFBIG)), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    before.push_back("stderr");
    std::sort(before.begin(), before.end());
    EXPECT_EQ(Files(), before);
    if (f.existing != nullptr) {
        EXPECT_TRUE(fs::is_directory(dir / f.existing));
        EXPECT_EQ(Files(dir / f.existing), std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, FileSizeLimit,
    ::testing::Values(FailedRunFolder{"Made", "frames", nullptr},
                      FailedRunFolder{"MadeWithTheFoldersAroundIt", "a/b/frames", nullptr},
                      FailedRunFolder{"MadeInOneThatExisted", "a/b/frames", "a"},
                      FailedRunFolder{"Existing", "frames", "frames"}),
    [](const ::testing::TestParamInfo<FailedRunFolder>& info) { return info.param.name; });

// A sweep of address-space limits for a run: from `fromMiB` up to `toMiB`
// in steps of `stepMiB`.
struct MemorySweep {
    const char* name;
    int side;       // a flat picture of side x side; 0: the built-in pattern
    int fromMiB, toMiB, stepMiB;
};

void PrintTo(const MemorySweep& m, std::ostream* os) { *os << m.name; }

class ShortOfMemory : public StoppedRun, public ::testing::WithParamInterface<MemorySweep> {};

// Short of memory, wherever it runs out (reading the picture, starting the
// encoders, rendering, writing), a run ends with one line that says so, and
// leaves no partial file and no empty folder behind.  Below what loading the
// plug-in takes, the loader says only that it cannot map the library.
// (AddressSanitizer reserves more address space than any of these limits at
// its start.)
TEST_P(ShortOfMemory, SaysOutOfMemory) {
    if (kAddressSanitizer) GTEST_SKIP() << "address-space limits and AddressSanitizer do not mix";
    const MemorySweep& m = GetParam();
    std::vector<std::string> args{"-f", "0-3", "-o", (dir / "frames").string()};
    int width = render::kPatternWidth, height = render::kPatternHeight;
    if (m.side > 0) {
        render::Picture flat;
        flat.width = flat.height = width = height = m.side;
        flat.pixels.assign(std::size_t(m.side) * m.side, PF_Pixel{255, 90, 140, 200});
        const std::string input = (dir / "in.png").string();
        std::string error;
        ASSERT_TRUE(render::WritePng(input, flat, &error)) << error;
        args.push_back(input);
    }
    const fs::path frames = dir / "frames";
    for (int megabytes = m.fromMiB; megabytes <= m.toMiB; megabytes += m.stepMiB) {
        SCOPED_TRACE(std::to_string(megabytes) + " MiB");
        const int status = Wait(Start(args, 0, rlim_t(megabytes) << 20));
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        if (WEXITSTATUS(status) == 0) continue;
        EXPECT_EQ(WEXITSTATUS(status), 1);
        const std::string err = Stderr();
        if (err.find("cannot load the plug-in") == std::string::npos) {
            EXPECT_EQ(err.rfind("quindo-render: error: out of memory", 0), 0u) << err;
        }
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        ExpectOnlyWholeFrames(frames, width, height);
        if (fs::exists(frames)) {
            EXPECT_FALSE(Files(frames).empty()) << "an empty folder left";
        }
        fs::remove_all(frames);
    }
}

// A 4096 x 4096 picture takes 64 MiB a copy: its steps part each stage.  The
// built-in pattern's fine steps find the narrow bands, such as an encoder
// running out while it words its failure.
INSTANTIATE_TEST_SUITE_P(
    Runs, ShortOfMemory,
    ::testing::Values(MemorySweep{"LargePicture", 4096, 60, 420, 40},
                      MemorySweep{"BuiltInPattern", 0, 40, 100, 2}),
    [](const ::testing::TestParamInfo<MemorySweep>& info) { return info.param.name; });

// A folder the run may not write in is refused before anything is made,
// with status 2, whether the frames would go into it or into a folder to be
// made in it.  (Run as "nobody", for whom permissions hold.)
TEST_F(StoppedRun, AFolderItMayNotWriteInIsRefused) {
    using fs::perms;
    const perms readable = perms::owner_read | perms::owner_exec | perms::group_read |
                           perms::group_exec | perms::others_read | perms::others_exec;
    fs::permissions(dir, readable | perms::owner_write);
    fs::create_directory(dir / "locked");
    fs::permissions(dir / "locked", readable);
    const struct {
        const char* output;
        const char* message;
    } cases[] = {{"locked", "\" cannot be written in: Permission denied"},
                 {"locked/a/frames", "/locked\": Permission denied"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        const int status = Wait(Start({"-f", "0", "-o", (dir / c.output).string()}, 0, 0, true));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2);
        const std::string err = Stderr();
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(Files(dir / "locked"), std::vector<std::string>{});
    }
}

class SignalledRun : public StoppedRun, public ::testing::WithParamInterface<int> {};

// Stopped before its first frame is written, during the long replay up to
// frame 30000, a run removes the folders it made.
TEST_P(SignalledRun, BeforeItsFirstFrameLeavesNoFolderItMade) {
    const int signal = GetParam();
    fs::create_directory(dir / "a");
    const fs::path frames = dir / "a" / "b" / "frames";
    const pid_t pid = Start({"-f", "30000", "-o", frames.string()});
    bool made = false;
    for (int wait = 0; wait < 6000 && !made; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        made = fs::exists(frames);
    }
    kill(pid, made ? signal : SIGKILL);
    const int status = Wait(pid);
    ASSERT_TRUE(made) << "no output folder within a minute";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
    EXPECT_EQ(Files(dir / "a"), std::vector<std::string>{}) << "the folder that existed stays";
}

// Stopped while the encoders are busy: the exit status tells the signal, and
// the frames written are whole, with no temporary file beside them.
TEST_P(SignalledRun, LeavesOnlyWholeFrames) {
    const int signal = GetParam();
    const std::string input = WriteInput(1280, 720);
    const fs::path frames = dir / "frames";
    const pid_t pid = Start({input, "-f", "0-9999", "-o", frames.string()});
    // Once the first frame is in place, later ones are being encoded.
    bool started = false;
    for (int wait = 0; wait < 6000 && !started; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const std::vector<std::string> names = Files(frames);
        started = std::any_of(names.begin(), names.end(),
                              [](const std::string& n) { return n.rfind("frame_", 0) == 0; });
    }
    kill(pid, started ? signal : SIGKILL);
    const int status = Wait(pid);
    ASSERT_TRUE(started) << "no frame written within a minute";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
    ExpectOnlyWholeFrames(frames, 1280, 720);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalledRun, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(sigabbrev_np(info.param));
                         });

struct RefusedRun {
    const char* name;
    const char* plugin; // relative to the test's folder, or null for the real one
    const char* slider; // a parameter given that the plug-in lacks, or null
    const char* message;
};

void PrintTo(const RefusedRun& r, std::ostream* os) { *os << r.name; }

class RefusedBeforeTheFirstFrame : public TempFolderTest,
                                   public ::testing::WithParamInterface<RefusedRun> {};

// The output folder is made only once the plug-in runs with its parameters
// set: a run refused earlier leaves no empty folder behind.
TEST_P(RefusedBeforeTheFirstFrame, MakesNoOutputFolder) {
    const RefusedRun& c = GetParam();
    render::Options options;
    options.outputFolder = (dir / "frames").string();
    options.frames = {0};
    if (c.slider != nullptr) options.sliders.push_back({"x", c.slider, 0.5, true});
    const std::string plugin = c.plugin ? (dir / c.plugin).string() : QUINDO_PLUGIN_FILE;
    std::string error;
    const std::unique_ptr<standin::PluginModule> module = render::LoadPlugin(plugin, &error);
    EXPECT_FALSE(module != nullptr &&
                 render::RunRender(options, render::TestPattern(32, 24), *module, nullptr, &error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(dir / "frames"));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RefusedBeforeTheFirstFrame,
    ::testing::Values(RefusedRun{"NoPlugin", "none.aex", nullptr, "cannot load the plug-in"},
                      RefusedRun{"UnknownParameter", nullptr, "Wave Colour",
                                 "no parameter \"Wave Colour\""}),
    [](const ::testing::TestParamInfo<RefusedRun>& info) { return info.param.name; });

}  // namespace
