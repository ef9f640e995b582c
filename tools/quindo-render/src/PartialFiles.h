// Temporary files that take the place of their target once complete.  Every
// one that exists is listed, so that RemovePartialFiles (Picture.h) can
// remove them all from a signal handler.
#ifndef QUINDO_RENDER_PARTIAL_FILES_H
#define QUINDO_RENDER_PARTIAL_FILES_H

#include <cstddef>
#include <string>

namespace render {

struct PartialFileSlot;

// Whether every temporary file for `target` has a path within the system's
// limit (PATH_MAX bytes, its closing zero included), whatever the process.
bool TempPathFits(const std::string& target);

// A hidden file beside its target; removed on destruction unless committed.
// Used by one thread at a time.
class TempFile {
public:
    TempFile() = default;
    ~TempFile() { Discard(); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // Makes "folder/.name.PID-N" beside `target`, a name no other writer
    // uses.  False with a one-line message.
    bool Create(const std::string& target, std::string* error);
    // Writes all of `data`; false with errno set.
    bool WriteAll(const void* data, std::size_t size);
    // Closes the file and renames it to `target`; false with errno set (the
    // file stays listed until Discard or destruction removes it).
    bool Commit(const std::string& target);
    // Removes the file, if any; errno is kept.
    void Discard();

private:
    void Release();

    PartialFileSlot* slot_ = nullptr;
    int fd_ = -1;
};

}  // namespace render

#endif
