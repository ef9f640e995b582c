// quindo-render: renders frames of a picture under falling drops through the
// quindoWave plug-in, on the stand-in host.
//
// Exit status: 0 done; 2 bad usage or bad input, refused before anything is
// made; 1 a failure while rendering or writing.
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "Options.h"
#include "Picture.h"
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

// An output folder that already exists as something else (a file), or that
// would have to be made inside a file, is a bad option, refused before
// anything is made.  The nearest part of the path that exists decides.
bool OutputFolderIsUsable(const std::string& folder, std::string* error) {
    namespace fs = std::filesystem;
    for (fs::path at = folder; !at.empty(); at = at.parent_path()) {
        std::error_code ec;
        const fs::file_status status = fs::status(at, ec);
        if (!fs::exists(status)) {
            if (at == at.parent_path()) break;
            continue;
        }
        if (fs::is_directory(status)) return true;
        *error = at == fs::path(folder)
                     ? "output folder \"" + folder + "\" exists and is not a folder"
                     : "output folder \"" + folder + "\" cannot be made: \"" + at.string() +
                           "\" is not a folder";
        return false;
    }
    return true;
}

// An interrupted run leaves no partial file: each frame being written is a
// temporary file until it is complete.
void OnSignal(int signal) {
    render::RemovePartialFiles();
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

    render::Picture picture;
    if (options.picture.empty()) {
        picture = render::TestPattern(render::kPatternWidth, render::kPatternHeight);
    } else if (!render::ReadPng(options.picture, &picture, &error)) {
        return Fail(error, 2);
    }
    if (!render::CheckAgainstPicture(options, picture.width, picture.height, &error)) {
        return Fail(error, 2);
    }
    if (!OutputFolderIsUsable(options.outputFolder, &error)) return Fail(error, 2);

    HandleStopSignals();
    // Past a file-size limit a write then fails (EFBIG) and is cleaned up,
    // instead of the signal ending the run with a temporary file left.
    signal(SIGXFSZ, SIG_IGN);

    // Progress only for a person watching: a terminal on stderr.
    const bool showProgress = isatty(STDERR_FILENO) != 0;
    const std::size_t total = options.frames.size();
    const auto progress = [&](std::size_t position, int frame) {
        if (!showProgress) return;
        std::fprintf(stderr, "\rrendering frame %d (%zu of %zu)  ", frame, position + 1, total);
        std::fflush(stderr);
    };
    const bool done =
        render::RunRender(options, std::move(picture), PluginPath(), progress, &error);
    if (showProgress) std::fputc('\n', stderr);
    if (!done) return Fail(error, 1);
    std::printf("wrote %zu frame%s to %s\n", total, total == 1 ? "" : "s",
                options.outputFolder.c_str());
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
