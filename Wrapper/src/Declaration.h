// The effect declaration that the plug-in library carries for the host (a
// property list of type "PIPL", identifier 16000, language 1033), which the
// host reads from the library file before it loads the library.
#ifndef QUINDO_WAVE_DECLARATION_H
#define QUINDO_WAVE_DECLARATION_H

#include <array>
#include <cstddef>
#include <cstdint>

namespace quindo {

constexpr std::size_t kDeclarationSize = 282;
using DeclarationBytes = std::array<uint8_t, kDeclarationSize>;

// The 282 bytes, little-endian: a header (16-bit 1, 32-bit list version 0,
// 32-bit property count) and the properties, each "8BIM", its key, 32-bit id
// 0, 32-bit data length and the data padded with zero bytes to a multiple of
// 4.  Built at compile time and placed in the library's resource section of
// that type, identifier and language (HostSDK/Resources.h).
extern const DeclarationBytes kEffectDeclaration;

}  // namespace quindo

#endif
