// Numbers read from a plug-in's file, which stores them little-endian
// whatever the order of the machine reading it.
#ifndef STANDIN_LITTLE_ENDIAN_H
#define STANDIN_LITTLE_ENDIAN_H

#include <cstdint>

namespace standin {

// The unsigned number in the sizeof(T) bytes at `p`, lowest byte first.
template <class T>
T Le(const uint8_t* p) {
    T v = 0;
    for (int i = int(sizeof(T)) - 1; i >= 0; --i) v = T(v << 8 | p[i]);
    return v;
}

}  // namespace standin

#endif
