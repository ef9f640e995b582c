// quindo-render's PNG reader under arbitrary files: the input is the whole
// file, handed to render::ReadPng by its path.  Besides the sanitizers'
// reports, a refusal must say why in one line and leave the picture as it
// was, and an acceptance must give a picture whose pixels fill exactly its
// sides.
//
// The file lives in memory (a memfd, rewritten for each input) and is opened
// through /proc/self/fd, so that a run touches no disk.  Inputs whose header
// asks for more than 2^22 pixels are passed over: such a picture is
// allocated whole before its rows are read, which only costs time here.
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "FuzzInput.h"
#include "Picture.h"

namespace {

constexpr uint64_t kMaxPixels = uint64_t{1} << 22;

uint32_t BigEndian(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// True when some "IHDR" in the bytes is followed by sides the reader would
// accept and allocate, and they make a large picture.
bool AsksForALargePicture(const uint8_t* data, size_t size) {
    for (size_t i = 0; i + 12 <= size; ++i) {
        if (std::memcmp(data + i, "IHDR", 4) != 0) continue;
        const uint64_t width = BigEndian(data + i + 4), height = BigEndian(data + i + 8);
        if (width <= uint64_t(render::kMaxSide) && height <= uint64_t(render::kMaxSide) &&
            width * height > kMaxPixels) {
            return true;
        }
    }
    return false;
}

// The in-memory file and its path, made once.
struct MemoryFile {
    int fd = memfd_create("png", 0);
    std::string path = "/proc/self/fd/" + std::to_string(fd);
};

bool Store(const MemoryFile& file, const uint8_t* data, size_t size) {
    if (ftruncate(file.fd, 0) != 0) return false;
    for (size_t done = 0; done < size;) {
        const ssize_t n = pwrite(file.fd, data + done, size - done, off_t(done));
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (AsksForALargePicture(data, size)) return 0;
    static const MemoryFile file;
    FUZZ_CHECK(file.fd >= 0);
    FUZZ_CHECK(Store(file, data, size));

    render::Picture picture;
    picture.width = -1;  // a refusal leaves it so
    std::string error;
    if (!render::ReadPng(file.path, &picture, &error)) {
        // The file is named, and a reason follows.
        const size_t named = error.find("\"" + file.path + "\"");
        FUZZ_CHECK(named != std::string::npos);
        const size_t reason = named + file.path.size() + 2;
        FUZZ_CHECK(error.size() > reason + 2 && error.find('\n') == std::string::npos);
        FUZZ_CHECK(error.compare(error.size() - 2, 2, ": ") != 0);
        FUZZ_CHECK(picture.width == -1 && picture.pixels.empty());
        return 0;
    }
    FUZZ_CHECK(error.empty());
    FUZZ_CHECK(picture.width >= 1 && picture.width <= render::kMaxSide);
    FUZZ_CHECK(picture.height >= 1 && picture.height <= render::kMaxSide);
    FUZZ_CHECK(picture.pixels.size() == size_t(picture.width) * size_t(picture.height));
    return 0;
}
