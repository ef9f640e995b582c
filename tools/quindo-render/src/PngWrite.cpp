#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "Picture.h"

namespace render {

namespace {

// The temporary file being written, for RemovePartialFile.  A fixed buffer,
// so that a signal handler can read it.
char gPartialFile[PATH_MAX] = "";

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool WritePng(const std::string& path, const Picture& picture, std::string* error) {
    const std::string temp = FolderOf(path) + "." + NameOf(path) + ".XXXXXX";
    if (temp.size() >= sizeof gPartialFile) {
        *error = "output path too long: \"" + path + "\"";
        return false;
    }
    std::memcpy(gPartialFile, temp.c_str(), temp.size() + 1);
    const int fd = mkstemp(gPartialFile);
    if (fd < 0) {
        *error = "cannot write \"" + path + "\": " + std::strerror(errno);
        gPartialFile[0] = '\0';
        return false;
    }
    // mkstemp makes the file private; frames get the usual permissions.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);

    std::FILE* file = fdopen(fd, "wb");
    bool ok = file != nullptr;
    std::string reason;
    if (ok) {
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        image.width = static_cast<png_uint_32>(picture.width);
        image.height = static_cast<png_uint_32>(picture.height);
        image.format = PNG_FORMAT_ARGB;
        ok = png_image_write_to_stdio(&image, file, 0, picture.pixels.data(), 0, nullptr) != 0;
        if (!ok) reason = image.message;
        ok = ok && std::fflush(file) == 0 && fsync(fd) == 0;
        ok = std::fclose(file) == 0 && ok;
    } else {
        close(fd);
    }
    if (ok && std::rename(gPartialFile, path.c_str()) != 0) ok = false;
    if (!ok) {
        if (reason.empty()) reason = std::strerror(errno);
        unlink(gPartialFile);
        *error = "cannot write \"" + path + "\": " + reason;
    }
    gPartialFile[0] = '\0';
    return ok;
}

void RemovePartialFile() {
    if (gPartialFile[0] != '\0') unlink(gPartialFile);
}

}  // namespace render
