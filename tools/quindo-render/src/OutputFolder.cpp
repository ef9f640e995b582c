#include "OutputFolder.h"

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <vector>

#include "PartialFiles.h"
#include "Quoted.h"
#include "RenderJob.h"

namespace render {

namespace {

namespace fs = std::filesystem;

// Where each part of a folder's path ends in it: "a/b//c/" gives the ends of
// "a", "a/b" and "a/b//c"; "/a" gives that of "/a" alone.  Each part is the
// path cut there, so that one copy of the path serves for all of them.
std::vector<std::size_t> PartEnds(const std::string& folder) {
    std::size_t end = folder.size();
    while (end > 1 && folder[end - 1] == '/') --end;
    std::vector<std::size_t> ends;
    for (std::size_t i = 1; i < end; ++i) {
        if (folder[i] == '/' && folder[i - 1] != '/') ends.push_back(i);
    }
    ends.push_back(end);
    return ends;
}

// The folders a MadeFolders made, for RemoveMadeFolders: the path, and where
// each folder made ends in it, outermost first.  Only the render thread
// writes it, and only there does a stop signal's handler read it.
struct MadeRecord {
    char path[PATH_MAX];
    std::size_t ends[PATH_MAX];
    std::atomic<int> count{0};
};
MadeRecord gMade;

// The longest name the file system holding `folder` (an existing folder)
// takes.
long NameMax(const std::string& folder) {
    const long max = pathconf(folder.c_str(), _PC_NAME_MAX);
    return max > 0 ? max : NAME_MAX;
}

// What is wrong with `at`, a part of the output folder that exists (lstat
// gave `link`): empty when it is a folder or a link to one.
std::string NotAFolder(const std::string& at, const struct stat& link) {
    struct stat target;
    if (stat(at.c_str(), &target) == 0) return S_ISDIR(target.st_mode) ? "" : "is not a folder";
    const int reason = errno;
    if (!S_ISLNK(link.st_mode)) return std::strerror(reason);
    std::error_code ec;
    const std::string linkTo = "is a symbolic link to " + Quoted(fs::read_symlink(at, ec).string());
    return reason == ENOENT ? linkTo + ", which does not exist"
                            : linkTo + " that cannot be followed (" + std::strerror(reason) + ")";
}

}  // namespace

bool CheckOutputFolder(const std::string& folder, std::string* error) {
    const std::string quoted = Quoted(folder);
    if (!TempPathFits(FramePath(folder, 0))) {
        *error = "output folder " + quoted + " is too long: the paths of its frames would " +
                 "exceed the system's limit of " + std::to_string(PATH_MAX - 1) + " bytes";
        return false;
    }
    // The parts that exist must be folders; the others must have names that
    // the folder they are to be made in takes.
    const std::vector<std::size_t> ends = PartEnds(folder);
    std::string deepest = folder[0] == '/' ? "/" : "."; // the deepest part that exists
    bool missing = false;
    for (std::size_t end : ends) {
        const std::string at = folder.substr(0, end);
        const std::string name = fs::path(at).filename().string();
        const long nameMax = NameMax(deepest);
        if (long(name.size()) > nameMax) {
            *error = "output folder " + quoted + " cannot be made: the name " + Quoted(name) +
                     " is longer than " + std::to_string(nameMax) + " bytes";
            return false;
        }
        if (missing) continue;
        struct stat link;
        if (lstat(at.c_str(), &link) != 0) {
            if (errno == ENOENT) {
                missing = true; // to be made, like everything inside it
                continue;
            }
            *error = "output folder " + quoted + " cannot be made: " + Quoted(at) + ": " +
                     std::strerror(errno);
            return false;
        }
        const bool whole = end == ends.back();
        std::string wrong = NotAFolder(at, link);
        if (!wrong.empty()) {
            if (whole && wrong == "is not a folder") wrong = "exists and is not a folder";
            *error = "output folder " + quoted + " " +
                     (whole ? wrong : "cannot be made: " + Quoted(at) + " " + wrong);
            return false;
        }
        deepest = at;
    }
    // Frames are written in the folder, or folders made in the deepest part.
    if (access(deepest.c_str(), W_OK | X_OK) != 0) {
        *error = "output folder " + quoted +
                 (missing ? " cannot be made in " + Quoted(deepest) : " cannot be written in") +
                 ": " + std::strerror(errno);
        return false;
    }
    return true;
}

MadeFolders::~MadeFolders() { RemoveMadeFolders(); }

bool MadeFolders::Make(const std::string& folder, std::string* error) {
    RemoveMadeFolders();
    if (folder.size() >= PATH_MAX) {
        *error = "cannot make output folder " + Quoted(folder) + ": " + std::strerror(ENAMETOOLONG);
        return false;
    }
    std::memcpy(gMade.path, folder.c_str(), folder.size() + 1);
    for (std::size_t end : PartEnds(folder)) {
        const std::string at = folder.substr(0, end);
        // No stop signal between making a folder and listing it, so that a
        // stopped run removes every folder it made.
        sigset_t all, old;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &old);
        const bool made = mkdir(at.c_str(), 0777) == 0;
        int reason = errno;
        if (made) {
            const int count = gMade.count.load(std::memory_order_relaxed);
            gMade.ends[count] = end;
            gMade.count.store(count + 1, std::memory_order_release);
        }
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        if (made) continue;
        struct stat existing;
        if (reason == EEXIST) {
            if (stat(at.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) continue;
            reason = ENOTDIR;
        }
        *error = "cannot make output folder " + Quoted(folder) + ": " + std::strerror(reason);
        return false;
    }
    return true;
}

void RemoveMadeFolders() {
    const int made = gMade.count.exchange(0, std::memory_order_acq_rel);
    char path[PATH_MAX];
    std::memcpy(path, gMade.path, sizeof path);
    for (int i = made - 1; i >= 0; --i) {
        path[gMade.ends[i]] = '\0';
        if (rmdir(path) != 0) break; // not empty: neither is any outside it
    }
}

}  // namespace render
