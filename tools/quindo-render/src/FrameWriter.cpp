#include "FrameWriter.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <exception>
#include <new>
#include <utility>

#include "PngEncoder.h"
#include "Quoted.h"

namespace render {

FrameWriter::FrameWriter(int encoders, std::size_t maxFrames, std::size_t maxBytes)
    : maxFrames_(std::max<std::size_t>(maxFrames, 1)), maxBytes_(maxBytes) {
    encoders = std::max(encoders, 1);
    encoders_.reserve(std::size_t(encoders));
    // Reserved, so that an encoder's bookkeeping never allocates outside its
    // error handling.
    writing_.reserve(std::size_t(encoders));
    // The encoders start with every signal blocked, so that the process's
    // signal handlers run on the render thread only.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    try {
        for (int i = 0; i < encoders; ++i) encoders_.emplace_back([this] { Encode(); });
    } catch (...) {
        // Short of memory (or of threads) for another thread: the encoders
        // started so far do the work, if there is one.
        if (encoders_.empty()) {
            pthread_sigmask(SIG_SETMASK, &old, nullptr);
            throw;
        }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

FrameWriter::~FrameWriter() { Stop(); }

int FrameWriter::DefaultEncoders() {
    cpu_set_t set;
    int cores = 0;
    if (sched_getaffinity(0, sizeof set, &set) == 0) cores = CPU_COUNT(&set);
    if (cores <= 0) cores = int(std::thread::hardware_concurrency());
    return std::max(cores - 1, 1);
}

Picture FrameWriter::Blank(int width, int height) {
    Picture p;
    p.width = width;
    p.height = height;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!spare_.empty()) {
            p.pixels = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    p.pixels.resize(std::size_t(width) * height);
    return p;
}

bool FrameWriter::Submit(const std::string& path, Picture frame) {
    const std::size_t bytes = frame.pixels.size() * sizeof(PF_Pixel);
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [&] {
        return failed_ || heldFrames_ == 0 ||
               (heldFrames_ < maxFrames_ && heldBytes_ + bytes <= maxBytes_);
    });
    if (failed_) return false;
    queue_.push_back({path, std::move(frame), bytes});
    ++heldFrames_;
    heldBytes_ += bytes;
    lock.unlock();
    work_.notify_one();
    return true;
}

bool FrameWriter::Finish(std::string* error) {
    std::vector<std::vector<PF_Pixel>> spare;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
        spare.swap(spare_); // freed here, not kept to the end
    }
    work_.notify_all();
    spare.clear();
    for (std::thread& t : encoders_) t.join();
    encoders_.clear();
    if (failed_) *error = error_.empty() ? "out of memory writing a frame" : error_;
    return !failed_;
}

void FrameWriter::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
        queue_.clear();
    }
    work_.notify_all();
    for (std::thread& t : encoders_) t.join();
    encoders_.clear();
}

std::deque<FrameWriter::Job>::iterator FrameWriter::NextJob() {
    return std::find_if(queue_.begin(), queue_.end(), [&](const Job& job) {
        return std::none_of(writing_.begin(), writing_.end(),
                            [&](const std::string* path) { return *path == job.path; });
    });
}

void FrameWriter::Fail(std::string message) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (failed_) return;
    failed_ = true;
    error_ = std::move(message);
    // Frames not started are dropped; the render thread stops at its next
    // hand-over.
    for (const Job& job : queue_) {
        --heldFrames_;
        heldBytes_ -= job.bytes;
    }
    queue_.clear();
}

namespace {

// The message of a failed write (`reason` null: memory ran out).  Empty when
// memory is too short even for the message: Finish then words it itself.
std::string WriteError(const std::string& path, const char* reason) noexcept {
    try {
        return reason == nullptr ? "out of memory writing " + Quoted(path)
                                 : "cannot write " + Quoted(path) + ": " + reason;
    } catch (...) {
        return {};
    }
}

}  // namespace

// Nothing here may throw, or the process would end: what can fail for want
// of memory is inside the try block, and the bookkeeping outside it does not
// allocate.
void FrameWriter::Encode() noexcept {
    std::unique_ptr<PngEncoder> encoder;
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            std::deque<Job>::iterator next;
            work_.wait(lock, [&] {
                next = NextJob();
                return next != queue_.end() || failed_ || (closing_ && queue_.empty());
            });
            if (next == queue_.end()) return;
            job = std::move(*next);
            queue_.erase(next);
            writing_.push_back(&job.path);
        }

        bool ok = false;
        std::string error;
        try {
            if (encoder == nullptr) encoder = std::make_unique<PngEncoder>();
            encoder->Filter(job.frame);
            // The pixels are free now: back to the render thread, unless the
            // render is over.
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (!closing_) spare_.push_back(std::move(job.frame.pixels));
            }
            job.frame.pixels = {};
            ok = encoder->Write(job.path, &error);
            encoder->Trim();
        } catch (const std::bad_alloc&) {
            error = WriteError(job.path, nullptr);
        } catch (const std::exception& e) {
            error = WriteError(job.path, e.what());
        }
        if (!ok) Fail(std::move(error));

        {
            std::lock_guard<std::mutex> lock(mutex_);
            writing_.erase(std::find(writing_.begin(), writing_.end(), &job.path));
            --heldFrames_;
            heldBytes_ -= job.bytes;
        }
        room_.notify_one();
        work_.notify_all(); // a frame for the same path may go now
    }
}

}  // namespace render
