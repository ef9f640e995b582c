// The effect declaration as the host reads it: the property list of type
// "PIPL" that a plug-in library carries, from which the host takes the
// effect's name and the name of its entry point.
#ifndef STANDIN_EFFECT_DECLARATION_H
#define STANDIN_EFFECT_DECLARATION_H

#include <cstdint>
#include <string>
#include <vector>

namespace standin {

struct EffectDeclaration {
    std::string name;       // the `name` property
    std::string entryPoint; // the `wx86` property
};

// Reads the declaration's 282 bytes.  False, with a one-line reason in *error,
// unless: the length is 282; the header is 16-bit 1, list version 0 and 12
// properties; every property's header and data, the data brought up to a
// multiple of 4, lie inside the 282 bytes; the properties read have their
// lengths (`kind` 4, `name` 12, `wx86` 16, `eMNA` 12); `kind` is eFKT;
// `name` is a counted string equal to the match name `eMNA`; and `wx86`
// holds a terminated, non-empty name.
bool ParseEffectDeclaration(const std::vector<uint8_t>& bytes, EffectDeclaration* declaration,
                            std::string* error);

}  // namespace standin

#endif
