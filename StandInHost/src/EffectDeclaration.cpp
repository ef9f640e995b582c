/*
 * Validates a fixed-size effect declaration and takes the effect's name and entry-point name from
 * it. Reader::Read checks the header and walks the property list once, recording each property's
 * vendor, key, data offset and length. ParseEffectDeclaration then looks properties up through
 * Data and CountedString, and each failure is reported through Fail into the caller's error
 * string. Read must succeed before any lookup, because lookups search only the recorded properties
 * and index the bytes directly.
 */
#include "StandInHost/EffectDeclaration.h"

#include <cstring>

#include "HostSDK/Resources.h"
#include "LittleEndian.h"
#include "ShownText.h"

namespace standin {

namespace {

constexpr std::size_t kSize = 282;
constexpr std::size_t kHeaderSize = 10;         // 16-bit 1, list version, count
constexpr std::size_t kPropertyHeaderSize = 16; // vendor, key, id, length
constexpr uint32_t kPropertyCount = 12;

uint32_t Code(const char (&code)[5]) {
    return PF_FOURCC(code[0], code[1], code[2], code[3]);
}

// Splits a code into its four characters, most significant byte first, and passes them through
// Shown for use in error text.
std::string CodeText(uint32_t code) {
    return Shown({char(code >> 24), char(code >> 16), char(code >> 8), char(code)});
}

struct Property {
    uint32_t vendor, key;
    std::size_t data; // offset of the data in the declaration
    uint32_t length;
};

class Reader {
public:
    Reader(const std::vector<uint8_t>& bytes, std::string* error)
        : bytes_(bytes), error_(error) {}

    bool Read() {
        if (bytes_.size() != kSize) {
            return Fail("the effect declaration is " + std::to_string(bytes_.size()) +
                        " bytes, not 282");
        }
        // Bytes 0 and 1 hold the little-endian 16-bit 1, and bytes 2 to 5 hold the list version,
        // which must be 0.
        if (bytes_[0] != 1 || bytes_[1] != 0 || Le<uint32_t>(&bytes_[2]) != 0) {
            return Fail("the effect declaration's header is not version 1, list version 0");
        }
        const uint32_t count = Le<uint32_t>(&bytes_[6]);
        if (count != kPropertyCount) {
            return Fail("the effect declaration has " + std::to_string(count) +
                        " properties, not 12");
        }
        std::size_t at = kHeaderSize;
        for (uint32_t i = 1; i <= count; ++i) {
            // at never exceeds kSize here, because the padded check below keeps p.data + padded
            // within it, so this subtraction cannot wrap.
            if (kSize - at < kPropertyHeaderSize) {
                return Fail("property " + std::to_string(i) +
                            " of the effect declaration starts past its end");
            }
            Property p{Le<uint32_t>(&bytes_[at]), Le<uint32_t>(&bytes_[at + 4]),
                       at + kPropertyHeaderSize, Le<uint32_t>(&bytes_[at + 12])};
            // The reader advances by the length brought up to a multiple of 4.
            const uint64_t padded = (uint64_t{p.length} + 3) / 4 * 4;
            // Checked against the room left after the property header; a length of 13 pads to 16,
            // and 12 stays 12. The 64-bit sum keeps a length near 2^32 from wrapping.
            if (padded > kSize - p.data) {
                return Fail("property '" + CodeText(p.key) + "' of the effect declaration (" +
                            std::to_string(p.length) + " bytes) runs past its end");
            }
            properties_.push_back(p);
            at = p.data + static_cast<std::size_t>(padded);
        }
        return true;
    }

    // The data of the first property `key` of vendor 8BIM, which must be
    // `length` bytes long; null, with the reason given, otherwise.
    const uint8_t* Data(const char (&key)[5], uint32_t length) {
        // Only the first property with a matching vendor and key counts: if its length is wrong
        // the lookup fails, even when a later duplicate has the right length.
        for (const Property& p : properties_) {
            if (p.vendor != Code("8BIM") || p.key != Code(key)) continue;
            if (p.length != length) {
                Fail(std::string("the effect declaration's '") + key + "' is " +
                     std::to_string(p.length) + " bytes, not " + std::to_string(length));
                return nullptr;
            }
            return &bytes_[p.data];
        }
        Fail(std::string("the effect declaration has no '") + key + "'");
        return nullptr;
    }

    // A counted string of `length` bytes: its length byte, the characters,
    // zero bytes.
    bool CountedString(const char (&key)[5], uint32_t length, std::string* text) {
        const uint8_t* data = Data(key, length);
        if (data == nullptr) return false;
        // The count byte must leave room within the property: a 12-byte string holds at most 11
        // characters.
        if (data[0] >= length) {
            return Fail(std::string("the effect declaration's '") + key +
                        "' string does not fit its bytes");
        }
        text->assign(reinterpret_cast<const char*>(data + 1), data[0]);
        return true;
    }

    // Always returns false, so callers can end with return Fail(...).
    bool Fail(const std::string& reason) {
        *error_ = reason;
        return false;
    }

private:
    const std::vector<uint8_t>& bytes_;
    std::string* error_;
    std::vector<Property> properties_;
};

}  // namespace

bool ParseEffectDeclaration(const std::vector<uint8_t>& bytes, EffectDeclaration* declaration,
                            std::string* error) {
    Reader reader(bytes, error);
    if (!reader.Read()) return false;

    const uint8_t* kind = reader.Data("kind", 4);
    if (kind == nullptr) return false;
    if (Le<uint32_t>(kind) != Code("eFKT")) {
        return reader.Fail("the declaration's kind is '" + CodeText(Le<uint32_t>(kind)) +
                           "', not an effect ('eFKT')");
    }

    std::string name, matchName;
    if (!reader.CountedString("name", 12, &name) ||
        !reader.CountedString("eMNA", 12, &matchName)) {
        return false;
    }
    // The name and the match name must be identical character for character.
    if (name != matchName) {
        return reader.Fail("the effect's name \"" + Shown(name) +
                           "\" differs from its match name \"" + Shown(matchName) + "\"");
    }

    const uint8_t* entry = reader.Data("wx86", 16);
    if (entry == nullptr) return false;
    // The name must end in a zero within its 16 bytes, which allows at most 15 characters; a zero
    // in the first byte means no name at all.
    const void* end = std::memchr(entry, 0, 16);
    if (end == nullptr) return reader.Fail("the declaration's entry point name is not terminated");
    if (end == entry) return reader.Fail("the declaration names no entry point");

    // Written only after every check has passed, so a failed parse leaves *declaration unchanged.
    declaration->name = name;
    declaration->entryPoint.assign(reinterpret_cast<const char*>(entry),
                                   static_cast<const uint8_t*>(end) - entry);
    return true;
}

}  // namespace standin
