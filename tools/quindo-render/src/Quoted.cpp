/*
 * Cuts a text longer than 63 bytes to its first and last 30 bytes around "...", at whole UTF-8
 * characters. Control bytes become '?', and the result is wrapped in double quotes.
 */
#include "Quoted.h"

namespace render {

namespace {

// A UTF-8 continuation byte has the form 10xxxxxx, so a cut made just before one would split a
// character.
bool ContinuesCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string Quoted(const std::string& text) {
    std::string shown = text;
    if (shown.size() > 2 * kQuotedEnd + 3) {
        // Moves the cut back to a character start. For example, if a two-byte character fills
        // bytes 29 and 30, head becomes 29 and 29 bytes are kept.
        std::size_t head = kQuotedEnd;
        while (head > 0 && ContinuesCharacter(shown[head])) --head;
        std::size_t tail = shown.size() - kQuotedEnd;
        while (tail < shown.size() && ContinuesCharacter(shown[tail])) ++tail;
        shown = shown.substr(0, head) + "..." + shown.substr(tail);
    }
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    return '"' + shown + '"';
}

}  // namespace render
