// Text read from a plug-in's file, made fit for a one-line reason.
#ifndef STANDIN_SHOWN_TEXT_H
#define STANDIN_SHOWN_TEXT_H

#include <string>

namespace standin {

// Control characters shown as '?', so that the reason stays one line.
inline std::string Shown(std::string text) {
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    return text;
}

}  // namespace standin

#endif
