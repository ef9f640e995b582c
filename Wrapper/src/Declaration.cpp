#include "Declaration.h"

#include <cstring>
#include <utility>

#include "Identity.h"

namespace quindo {

namespace {

// A four-character code as the host stores it: the code read with its first
// character as the most significant byte, written little-endian, so that
// its bytes appear reversed ("kind" becomes d, n, i, k).
constexpr uint32_t FourCC(const char (&code)[5]) {
    return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 |
           uint32_t(uint8_t(code[2])) << 8 | uint32_t(uint8_t(code[3]));
}

std::vector<uint8_t> Le16(uint16_t v) {
    return {uint8_t(v), uint8_t(v >> 8)};
}

std::vector<uint8_t> Le32(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

std::vector<uint8_t> Le16Pair(uint16_t a, uint16_t b) {
    std::vector<uint8_t> data = Le16(a);
    data.push_back(uint8_t(b));
    data.push_back(uint8_t(b >> 8));
    return data;
}

class PropertyList {
public:
    void U16(uint16_t v) { Append(Le16(v)); }
    void U32(uint32_t v) { Append(Le32(v)); }

    // One property; the data length counts `data` as given, the zero bytes
    // that follow it up to a multiple of 4 are outside it.
    void Property(const char (&key)[5], const std::vector<uint8_t>& data) {
        U32(FourCC("8BIM"));
        U32(FourCC(key));
        U32(0);
        U32(static_cast<uint32_t>(data.size()));
        Append(data);
        for (std::size_t n = data.size(); n % 4 != 0; ++n) bytes_.push_back(0);
    }

    std::vector<uint8_t> Take() { return std::move(bytes_); }

private:
    void Append(const std::vector<uint8_t>& b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
    std::vector<uint8_t> bytes_;
};

std::vector<uint8_t> Padded(std::vector<uint8_t> data) {
    while (data.size() % 4 != 0) data.push_back(0);
    return data;
}

// A length byte and the characters; the padding zeros count in the length.
std::vector<uint8_t> CountedString(const char* s) {
    const std::size_t n = std::strlen(s);
    std::vector<uint8_t> data{static_cast<uint8_t>(n)};
    data.insert(data.end(), s, s + n);
    return Padded(std::move(data));
}

// The characters and their terminator; the padding zeros count in the length.
std::vector<uint8_t> TerminatedString(const char* s) {
    return Padded(std::vector<uint8_t>(s, s + std::strlen(s) + 1));
}

}  // namespace

std::vector<uint8_t> EffectDeclaration() {
    PropertyList list;
    list.U16(1);
    list.U32(0);  // property-list version
    list.U32(12); // properties that follow
    list.Property("kind", Le32(FourCC("eFKT")));         // an effect of this host
    list.Property("name", CountedString(kEffectName));
    list.Property("catg", CountedString(kEffectCategory));
    list.Property("wx86", TerminatedString(kEntryPointName));
    list.Property("ePVR", Le16Pair(2, 0));               // declaration format 2.0
    list.Property("eSVR", Le16Pair(12, 10));             // effect interface 12.10
    list.Property("eVER", Le32(kPluginVersion));
    list.Property("eINF", {0, 0});                       // no information flags
    list.Property("eGLO", Le32(0));                      // global out flags: none
    list.Property("eGL2", Le32(0));
    list.Property("eMNA", CountedString(kEffectName));   // the match name
    list.Property("aeFL", Le32(8));                      // reserved information
    return list.Take();
}

}  // namespace quindo
