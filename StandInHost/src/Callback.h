// The C callbacks' way into the active host.
#ifndef STANDIN_CALLBACK_H
#define STANDIN_CALLBACK_H

#include <cstddef>
#include <new>

#include "StandInHost/Host.h"

namespace standin {

struct Callback {
    // Runs the host side of one callback (`side`, given the active host) and
    // returns what it returns.  The plug-in's side is C, so no exception may
    // reach it: when the host cannot get memory the call returns
    // `outOfMemory` instead, and its log entry, if it got one, says
    // PF_Err_OUT_OF_MEMORY.  Anything else thrown (no host active, say) is a
    // fault of the program around the host and ends it here.
    template <typename R, typename Side>
    static R Answer(R outOfMemory, const Side& side) noexcept {
        Host& host = Host::Active();
        const std::size_t logged = host.calls_.size();
        try {
            return side(host);
        } catch (const std::bad_alloc&) {
            if (host.calls_.size() > logged) host.calls_.back().result = PF_Err_OUT_OF_MEMORY;
            return outOfMemory;
        }
    }
};

}  // namespace standin

#endif
