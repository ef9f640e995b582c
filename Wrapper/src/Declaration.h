// The effect declaration the host reads before it loads the plug-in (a
// property list of type "PIPL", identifier 16000), shipped as the file
// quindoWave.pipl beside the plug-in.
#ifndef QUINDO_WAVE_DECLARATION_H
#define QUINDO_WAVE_DECLARATION_H

#include <cstdint>
#include <vector>

namespace quindo {

constexpr char kDeclarationType[] = "PIPL";
constexpr int kDeclarationId = 16000;

// The 282 bytes of the declaration, little-endian: a header (16-bit 1, 32-bit
// list version 0, 32-bit property count) and the properties, each "8BIM",
// its key, 32-bit id 0, 32-bit data length and the data padded with zero
// bytes to a multiple of 4.
std::vector<uint8_t> EffectDeclaration();

}  // namespace quindo

#endif
