// Text the user gave, fit to be quoted in a one-line message.
#ifndef QUINDO_RENDER_QUOTED_H
#define QUINDO_RENDER_QUOTED_H

#include <cstddef>
#include <string>

namespace render {

// The most bytes of a quoted text kept from each of its ends.
constexpr std::size_t kQuotedEnd = 30;

// `text` in double quotes, its control characters shown as '?' so that the
// message stays one line.  A text longer than 2 x kQuotedEnd + 3 bytes keeps
// only its start and its end, joined by "...", each cut at a whole UTF-8
// character: a path of thousands of bytes or a long frame list still gives a
// message one can read.
std::string Quoted(const std::string& text);

}  // namespace render

#endif
