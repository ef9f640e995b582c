// Writes rendered frames as PNG files on encoder threads, so that the render
// thread can go on to the next frame at once.
#ifndef QUINDO_RENDER_FRAME_WRITER_H
#define QUINDO_RENDER_FRAME_WRITER_H

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Picture.h"

namespace render {

class FrameWriter {
public:
    // `encoders` threads (at least one), or as many as can be started; throws
    // (std::system_error, std::bad_alloc) when not one can.  The writer holds at most
    // `maxFrames` frames handed over and not yet written, and at most
    // `maxBytes` of their pixels, except that it always takes one frame.
    FrameWriter(int encoders, std::size_t maxFrames, std::size_t maxBytes);
    // Drops the frames no encoder has started and waits for the others.
    ~FrameWriter();
    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;

    // As many encoders as the processors this process may run on, less the
    // one the render thread keeps busy; at least one.
    static int DefaultEncoders();

    // A picture of this size to render into: a frame's pixels given back by
    // an encoder once it has taken them in, or new ones.
    Picture Blank(int width, int height);

    // Hands `frame` over to be written to `path`, waiting while the writer
    // is full.  Files may be completed out of order, but frames handed over
    // for one path are written in the order given.  False once a write has
    // failed: nothing more is written, and this frame is dropped.
    bool Submit(const std::string& path, Picture frame);

    // Waits until every frame handed over is written (or dropped after a
    // failure) and stops the encoders.  False with the first failure's
    // message.
    bool Finish(std::string* error);

private:
    struct Job {
        std::string path;
        Picture frame;
        std::size_t bytes;
    };

    void Encode() noexcept;
    // The first queued job whose path no encoder is writing, or end().
    std::deque<Job>::iterator NextJob();
    void Fail(std::string message);
    void Stop();

    const std::size_t maxFrames_;
    const std::size_t maxBytes_;

    std::mutex mutex_;
    std::condition_variable work_;   // encoders: a job, or the end
    std::condition_variable room_;   // the render thread: room for a frame
    std::deque<Job> queue_;
    std::vector<const std::string*> writing_;    // paths being written (in their jobs)
    std::vector<std::vector<PF_Pixel>> spare_;   // pixels for Blank
    std::size_t heldFrames_ = 0;                 // handed over, not yet written
    std::size_t heldBytes_ = 0;
    bool closing_ = false;                       // no more frames come
    bool failed_ = false;
    std::string error_;
    std::vector<std::thread> encoders_;
};

}  // namespace render

#endif
