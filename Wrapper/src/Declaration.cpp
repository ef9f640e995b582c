#include "Declaration.h"

#include "HostSDK/Resources.h"
#include "Identity.h"

namespace quindo {

namespace {

constexpr uint32_t FourCC(const char (&code)[5]) {
    return PF_FOURCC(code[0], code[1], code[2], code[3]);
}

constexpr std::size_t StringLength(const char* s) {
    std::size_t n = 0;
    while (s[n] != '\0') ++n;
    return n;
}

constexpr uint32_t Padded(std::size_t n) {
    return static_cast<uint32_t>((n + 3) / 4 * 4);
}

// Writes the property list into the declaration's bytes at compile time.
// Writing past the 282 bytes stops the compilation; so does filling fewer
// (the static_assert below).
class PropertyListWriter {
public:
    constexpr void U8(uint8_t v) { bytes_[at_++] = v; }
    constexpr void U16(uint16_t v) {
        U8(uint8_t(v));
        U8(uint8_t(v >> 8));
    }
    constexpr void U32(uint32_t v) {
        U16(uint16_t(v));
        U16(uint16_t(v >> 16));
    }

    constexpr void U32Property(const char (&key)[5], uint32_t v) {
        Begin(key, 4);
        U32(v);
        End();
    }
    constexpr void U16PairProperty(const char (&key)[5], uint16_t a, uint16_t b) {
        Begin(key, 4);
        U16(a);
        U16(b);
        End();
    }
    // Two bytes of data; the two zero bytes after them are outside the length.
    constexpr void U16Property(const char (&key)[5], uint16_t v) {
        Begin(key, 2);
        U16(v);
        End();
    }
    // A length byte and the characters; the padding zeros count in the length.
    constexpr void CountedStringProperty(const char (&key)[5], const char* s) {
        const std::size_t n = StringLength(s);
        Begin(key, Padded(1 + n));
        U8(uint8_t(n));
        for (std::size_t i = 0; i < n; ++i) U8(uint8_t(s[i]));
        End();
    }
    // The characters and their terminator; the padding zeros count in the
    // length.
    constexpr void TerminatedStringProperty(const char (&key)[5], const char* s) {
        const std::size_t n = StringLength(s);
        Begin(key, Padded(n + 1));
        for (std::size_t i = 0; i <= n; ++i) U8(uint8_t(s[i]));
        End();
    }

    constexpr std::size_t Size() const { return at_; }
    constexpr const DeclarationBytes& Bytes() const { return bytes_; }

private:
    constexpr void Begin(const char (&key)[5], uint32_t length) {
        U32(FourCC("8BIM"));
        U32(FourCC(key));
        U32(0); // property id
        U32(length);
        dataStart_ = at_;
    }
    // Zero bytes up to the next multiple of 4 of the data.
    constexpr void End() {
        while ((at_ - dataStart_) % 4 != 0) U8(0);
    }

    DeclarationBytes bytes_{};
    std::size_t at_ = 0;
    std::size_t dataStart_ = 0;
};

constexpr PropertyListWriter WriteDeclaration() {
    PropertyListWriter list;
    list.U16(1);
    list.U32(0);  // property-list version
    list.U32(12); // properties that follow
    list.U32Property("kind", FourCC("eFKT"));  // an effect of this host
    list.CountedStringProperty("name", kEffectName);
    list.CountedStringProperty("catg", kEffectCategory);
    list.TerminatedStringProperty("wx86", kEntryPointName);
    list.U16PairProperty("ePVR", 2, 0);        // declaration format 2.0
    list.U16PairProperty("eSVR", 12, 10);      // effect interface 12.10
    list.U32Property("eVER", kPluginVersion);
    list.U16Property("eINF", 0);               // no information flags
    list.U32Property("eGLO", 0);               // global out flags: none
    list.U32Property("eGL2", 0);
    list.CountedStringProperty("eMNA", kEffectName); // the match name
    list.U32Property("aeFL", 8);               // reserved information
    return list;
}

constexpr PropertyListWriter kWritten = WriteDeclaration();
static_assert(kWritten.Size() == kDeclarationSize, "the declaration is 282 bytes");

}  // namespace

// Nothing in the code reads these bytes: `used` keeps the compiler from
// dropping them, and `retain` keeps the linker from dropping their section
// (which the host looks for by name) even when it collects unused ones.  AddressSanitizer would pad an instrumented global
// with a red zone inside the section, making it longer than the resource.
#if defined(__clang__)
#define QUINDO_UNPADDED __attribute__((no_sanitize("address")))
#else
#define QUINDO_UNPADDED // gcc pads no global placed in a section of its own
#endif
[[gnu::used, gnu::retain, gnu::section(PF_DECLARATION_SECTION)]] QUINDO_UNPADDED
constexpr DeclarationBytes kEffectDeclaration = kWritten.Bytes();

}  // namespace quindo
