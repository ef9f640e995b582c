#include "OutputFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

#include "PartialFiles.h"
#include "Quoted.h"
#include "RenderJob.h"

namespace render {

namespace {

namespace fs = std::filesystem;

// The folder's path one part at a time: "a/b/c" gives "a", "a/b", "a/b/c";
// an absolute path starts with "/".  Empty parts (a trailing "/") are
// skipped.
std::vector<std::string> Prefixes(const std::string& folder) {
    std::vector<std::string> prefixes;
    fs::path at;
    for (const fs::path& part : fs::path(folder)) {
        if (part.empty()) continue;
        at /= part;
        prefixes.push_back(at.string());
    }
    return prefixes;
}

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
    const std::vector<std::string> prefixes = Prefixes(folder);
    std::string last = folder[0] == '/' ? "/" : ".";
    for (const std::string& at : prefixes) {
        const std::string name = fs::path(at).filename().string();
        const long nameMax = NameMax(last);
        if (long(name.size()) > nameMax) {
            *error = "output folder " + quoted + " cannot be made: the name " + Quoted(name) +
                     " is longer than " + std::to_string(nameMax) + " bytes";
            return false;
        }
        struct stat link;
        if (lstat(at.c_str(), &link) != 0) {
            if (errno == ENOENT) continue; // to be made, like everything inside it
            return true;                   // making it will say what is wrong
        }
        std::string wrong = NotAFolder(at, link);
        if (!wrong.empty()) {
            const bool whole = &at == &prefixes.back();
            if (whole && wrong == "is not a folder") wrong = "exists and is not a folder";
            *error = "output folder " + quoted + " " +
                     (whole ? wrong : "cannot be made: " + Quoted(at) + " " + wrong);
            return false;
        }
        last = at;
    }
    return true;
}

MadeFolders::~MadeFolders() {
    for (auto at = made_.rbegin(); at != made_.rend(); ++at) {
        if (rmdir(at->c_str()) != 0) break; // not empty: neither is any outside it
    }
}

bool MadeFolders::Make(const std::string& folder, std::string* error) {
    const std::vector<std::string> prefixes = Prefixes(folder);
    made_.reserve(prefixes.size());
    for (const std::string& at : prefixes) {
        if (mkdir(at.c_str(), 0777) == 0) {
            made_.push_back(at);
            continue;
        }
        int reason = errno;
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

}  // namespace render
