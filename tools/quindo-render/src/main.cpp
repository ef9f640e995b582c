// quindo-render: renders frames of a picture under falling drops through the
// quindoWave plug-in, on the stand-in host.
//
// Exit status: 0 done; 2 bad usage or bad input, refused before anything is
// made; 1 a failure while rendering or writing.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "Options.h"
#include "OutputFolder.h"
#include "Picture.h"
#include "Quoted.h"
#include "RenderJob.h"

namespace {

int Fail(const std::string& message, int status) {
    std::fprintf(stderr, "quindo-render: error: %s\n", message.c_str());
    return status;
}

// The plug-in ships in the program's own folder.
std::string PluginPath() {
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "quindoWave.aex";
    self[n] = '\0';
    std::string path(self);
    return path.substr(0, path.rfind('/') + 1) + "quindoWave.aex";
}

// An interrupted run leaves no partial file: each frame being written is a
// temporary file until it is complete.
void OnSignal(int signal) {
    render::RemovePartialFiles();
    render::RemoveMadeFolders();
    _exit(128 + signal);
}

// The handler runs with every stop signal blocked, so that a second signal
// cannot end the process while the first run is still removing files.  (The
// encoder threads block them all: the handler runs on this thread.)
void HandleStopSignals() {
    constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int s : kStopSignals) sigaddset(&action.sa_mask, s);
    for (int s : kStopSignals) sigaction(s, &action, nullptr);
}

// 1234567 as "1,234,567".
std::string WithThousands(int n) {
    std::string digits = std::to_string(n);
    for (int at = int(digits.size()) - 3; at > 0; at -= 3) digits.insert(std::size_t(at), ",");
    return digits;
}

// The progress line, for a person watching: shown only when stderr is a
// terminal, and rewritten in place before each frame and while the effect
// replays its water surface.
class ProgressLine {
public:
    explicit ProgressLine(std::size_t total) : total_(total) {}
    ~ProgressLine() { End(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // What the render reports to; null when nobody watches.
    render::Progress Report() {
        if (isatty(STDERR_FILENO) == 0) return nullptr;
        return [this](const render::FrameProgress& p) {
            // Only a view of the run: short of memory, it shows nothing.
            try {
                Show(p);
            } catch (const std::bad_alloc&) {
            }
        };
    }

    // Ends the line, so that what follows starts a line of its own.
    void End() {
        if (shown_ > 0) std::fputc('\n', stderr);
        shown_ = 0;
    }

private:
    using Clock = std::chrono::steady_clock;

    void Show(const render::FrameProgress& p) {
        const Clock::time_point now = Clock::now();
        // A replay shows at once that it starts (from frame 0), then at most
        // every tenth of a second.
        if (p.replayed > 0 && now - last_ < std::chrono::milliseconds(100)) return;
        last_ = now;
        std::string line = "rendering frame " + std::to_string(p.frame) + " (" +
                           std::to_string(p.position + 1) + " of " + std::to_string(total_) + ")";
        if (p.replayed >= 0) {
            line += ": replaying water " + WithThousands(p.replayed) + " / " +
                    WithThousands(p.frame);
        }
        // Spaces over what is left of a longer line before.
        const std::size_t length = line.size();
        if (length < shown_) line.append(shown_ - length, ' ');
        std::fprintf(stderr, "\r%s", line.c_str());
        std::fflush(stderr);
        shown_ = length;
    }

    const std::size_t total_;
    std::size_t shown_ = 0;
    Clock::time_point last_{};
};

// What a finished run says: the frames it rendered and, when the list named
// a frame twice, the files they went into.
std::string Summary(const render::Options& options) {
    const std::size_t frames = options.frames.size();
    std::vector<bool> written(render::kMaxFrame + 1);
    std::size_t files = 0;
    for (int frame : options.frames) {
        if (!written[std::size_t(frame)]) ++files, written[std::size_t(frame)] = true;
    }
    const auto count = [](std::size_t n, const char* what) {
        return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
    };
    const std::string folder = render::Quoted(options.outputFolder);
    if (files == frames) return "wrote " + count(frames, "frame") + " to " + folder;
    return "rendered " + count(frames, "frame") + " into " + count(files, "file") + " in " + folder;
}

int Run(int argc, char** argv) {
    render::Options options;
    std::string error;
    if (!render::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
        return Fail(error, 2);
    }
    if (options.help) {
        std::fputs(render::Usage().c_str(), stdout);
        return 0;
    }

    // The plug-in first: should memory be short, its libraries are mapped
    // before the picture takes the memory, and the shortage is named below.
    const std::unique_ptr<standin::PluginModule> plugin = render::LoadPlugin(PluginPath(), &error);
    if (plugin == nullptr) return Fail(error, 1);

    render::Picture picture;
    if (options.picture.empty()) {
        picture = render::TestPattern(render::kPatternWidth, render::kPatternHeight);
    } else {
        try {
            if (!render::ReadPng(options.picture, &picture, &error)) return Fail(error, 2);
        } catch (const std::bad_alloc&) {
            return Fail("out of memory reading picture " + render::Quoted(options.picture), 1);
        }
    }
    if (!render::CheckAgainstPicture(options, picture.width, picture.height, &error)) {
        return Fail(error, 2);
    }
    if (!render::CheckOutputFolder(options.outputFolder, &error)) return Fail(error, 2);

    HandleStopSignals();
    // Past a file-size limit a write then fails (EFBIG) and is cleaned up,
    // instead of the signal ending the run with a temporary file left.
    signal(SIGXFSZ, SIG_IGN);

    ProgressLine progress(options.frames.size());
    const bool done =
        render::RunRender(options, std::move(picture), *plugin, progress.Report(), &error);
    progress.End();
    if (!done) return Fail(error, 1);
    std::printf("%s\n", Summary(options).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Whatever escapes (the heap running out, say) still ends in one line.
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        return Fail("out of memory", 1);
    } catch (const std::exception& e) {
        return Fail(e.what(), 1);
    }
}
