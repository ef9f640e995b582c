// Reading one resource out of a plug-in library file without loading it, as
// the host does before it loads a plug-in: the resource is the ELF section
// named after it (HostSDK/Resources.h).
#ifndef STANDIN_LIBRARY_RESOURCE_H
#define STANDIN_LIBRARY_RESOURCE_H

#include <cstdint>
#include <string>
#include <vector>

namespace standin {

struct ResourceId {
    std::string type; // four characters
    uint32_t id;
    uint32_t language;
};

// The resource's bytes in *bytes.  False, with a one-line reason in *error,
// when the file cannot be read, is not a 64-bit little-endian ELF file, is
// truncated or malformed anywhere on the way to the resource, or carries no
// resource of exactly that type, identifier and language.  Every offset and
// size taken from the file is checked against the file before it is used.
bool ReadLibraryResource(const std::string& path, const ResourceId& wanted,
                         std::vector<uint8_t>* bytes, std::string* error);

}  // namespace standin

#endif
