#include "PartialFiles.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "Picture.h"
#include "Quoted.h"

namespace render {

// Every temporary file is listed in a fixed table, so that a signal handler
// can remove them all without allocating or locking.  A slot goes
// free -> opening (the file is being made, by a thread with every signal
// blocked) -> open (the file may exist under `path`) -> free again once the
// file is renamed or removed.  RemovePartialFiles closes every slot for good;
// a thread it catches opening removes its own file and marks the slot
// abandoned, which the handler waits for.
enum SlotState : int { kFree, kOpening, kOpen, kClosed, kAbandoned };

struct PartialFileSlot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};

static_assert(std::atomic<int>::is_always_lock_free, "read inside a signal handler");

namespace {

// Enough for every encoder thread and other writers besides.
constexpr int kSlots = 64;
PartialFileSlot gSlots[kSlots];
std::atomic<unsigned> gCounter{0};

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool TempPathFits(const std::string& target) {
    // ".", the name, ".", the process id, "-", the counter and the closing
    // zero, with as many digits as an unsigned number can have.
    constexpr std::size_t kDigits = std::numeric_limits<unsigned>::digits10 + 1;
    return target.size() + 1 + 1 + kDigits + 1 + kDigits + 1 <= PATH_MAX;
}

bool TempFile::Create(const std::string& target, std::string* error) {
    Discard();
    if (!TempPathFits(target)) {
        *error = "cannot write " + Quoted(target) + ": its path is too long";
        return false;
    }
    const std::string prefix =
        FolderOf(target) + "." + NameOf(target) + "." + std::to_string(getpid()) + "-";
    // No handler may run on this thread while it holds a slot that is
    // opening: the handler would wait for this very thread.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    for (PartialFileSlot& s : gSlots) {
        int expected = kFree;
        if (s.state.compare_exchange_strong(expected, kOpening, std::memory_order_acquire)) {
            slot_ = &s;
            break;
        }
    }
    if (slot_ == nullptr) {
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        *error = "cannot write " + Quoted(target) + ": too many files being written at once";
        return false;
    }
    int reason = 0;
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        std::snprintf(slot_->path, PATH_MAX, "%s%u", prefix.c_str(),
                      gCounter.fetch_add(1, std::memory_order_relaxed));
        fd_ = open(slot_->path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        reason = errno;
        if (fd_ < 0 && reason != EEXIST) break;
    }
    int expected = kOpening;
    const bool listed = slot_->state.compare_exchange_strong(expected, fd_ >= 0 ? kOpen : kFree,
                                                             std::memory_order_acq_rel);
    if (!listed) {
        // A signal handler on another thread is removing every temporary
        // file and waits for this one.
        if (fd_ >= 0) close(fd_), unlink(slot_->path);
        fd_ = -1;
        slot_->state.store(kAbandoned, std::memory_order_release);
        reason = EINTR;
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (fd_ < 0) {
        slot_ = nullptr;
        *error = "cannot write " + Quoted(target) + ": " + std::strerror(reason);
        return false;
    }
    return true;
}

bool TempFile::WriteAll(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = write(fd_, bytes, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += n, size -= std::size_t(n);
    }
    return true;
}

bool TempFile::Commit(const std::string& target) {
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0 || std::rename(slot_->path, target.c_str()) != 0) return false;
    Release();
    return true;
}

void TempFile::Discard() {
    if (slot_ == nullptr) return;
    const int saved = errno;
    if (fd_ >= 0) close(fd_), fd_ = -1;
    unlink(slot_->path);
    Release();
    errno = saved;
}

// The file is gone or renamed: the slot is free again, unless a signal
// handler has closed it.
void TempFile::Release() {
    int expected = kOpen;
    slot_->state.compare_exchange_strong(expected, kFree, std::memory_order_release);
    slot_ = nullptr;
}

void RemovePartialFiles() {
    for (PartialFileSlot& s : gSlots) {
        const int was = s.state.exchange(kClosed, std::memory_order_acq_rel);
        if (was == kOpen) {
            unlink(s.path);
        } else if (was == kOpening) {
            // Its thread has signals blocked, so it is not this one; it
            // removes its file and marks the slot.
            while (s.state.load(std::memory_order_acquire) != kAbandoned) {
            }
        }
    }
}

}  // namespace render
