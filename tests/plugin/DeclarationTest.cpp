// The effect declaration: its bytes field by field, and the same bytes in the
// built plug-in library, where the host reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Declaration.h"
#include "Identity.h"
#include "StandInHost/LibraryResource.h"

namespace {

// Reads the declaration's little-endian fields in order.
class Reader {
public:
    explicit Reader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    uint32_t U16() { return Take(2); }
    uint32_t U32() { return Take(4); }
    // A four-character code, stored as a little-endian number whose top byte
    // is the first character.
    std::string Code() {
        const uint32_t v = U32();
        return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    }
    std::vector<uint8_t> Bytes(std::size_t n) {
        if (at_ + n > bytes_.size()) throw std::out_of_range("past the end");
        std::vector<uint8_t> b(bytes_.begin() + at_, bytes_.begin() + at_ + n);
        at_ += n;
        return b;
    }
    std::size_t At() const { return at_; }

private:
    uint32_t Take(int n) {
        uint32_t v = 0;
        const std::vector<uint8_t> b = Bytes(n);
        for (int i = n - 1; i >= 0; --i) v = v << 8 | b[i];
        return v;
    }
    const std::vector<uint8_t>& bytes_;
    std::size_t at_ = 0;
};

struct Property {
    std::string key;
    std::vector<uint8_t> data;
    std::vector<uint8_t> padding;
};

std::vector<uint8_t> Counted(const std::string& s, std::size_t padTo) {
    std::vector<uint8_t> b(padTo, 0);
    b[0] = uint8_t(s.size());
    std::copy(s.begin(), s.end(), b.begin() + 1);
    return b;
}

const std::vector<uint8_t> kBytes(quindo::kEffectDeclaration.begin(),
                                  quindo::kEffectDeclaration.end());

// Compiler and linker keep the bytes, which nothing in the code reads, in the
// section named after the resource.
TEST(Declaration, TheBuiltLibraryCarriesIt) {
    std::vector<uint8_t> carried;
    std::string error;
    ASSERT_TRUE(standin::ReadLibraryResource(QUINDO_PLUGIN_FILE, {"PIPL", 16000, 1033}, &carried,
                                             &error))
        << error;
    EXPECT_EQ(carried, kBytes);
}

TEST(Declaration, HoldsEveryPropertyWithItsPadding) {
    const std::vector<uint8_t>& bytes = kBytes;
    ASSERT_EQ(bytes.size(), 282u);

    Reader r(bytes);
    EXPECT_EQ(r.U16(), 1u);
    EXPECT_EQ(r.U32(), 0u);  // list version
    ASSERT_EQ(r.U32(), 12u); // properties
    std::vector<Property> props;
    for (int i = 0; i < 12; ++i) {
        Property p;
        EXPECT_EQ(r.Code(), "8BIM");
        p.key = r.Code();
        EXPECT_EQ(r.U32(), 0u) << p.key;
        const uint32_t length = r.U32();
        p.data = r.Bytes(length);
        p.padding = r.Bytes((4 - length % 4) % 4);
        props.push_back(p);
    }
    EXPECT_EQ(r.At(), bytes.size());

    // "kind" is stored reversed as d, n, i, k; so is the kind value eFKT.
    EXPECT_EQ(std::memcmp(bytes.data() + 14, "dnik", 4), 0);
    using B = std::vector<uint8_t>;
    const std::string entry = "EntryPointFunc";
    B entryBytes(entry.begin(), entry.end());
    entryBytes.resize(16, 0); // terminator and one more zero byte
    const Property expected[12] = {
        {"kind", {'T', 'K', 'F', 'e'}, {}},
        {"name", Counted("QuindoWave", 12), {}},
        {"catg", Counted("Quindo", 8), {}},
        {"wx86", entryBytes, {}},
        {"ePVR", {2, 0, 0, 0}, {}},    // 2.0
        {"eSVR", {12, 0, 10, 0}, {}},  // 12.10
        {"eVER", {0x01, 0x00, 0x18, 0x00}, {}},
        {"eINF", {0, 0}, {0, 0}},      // two zero bytes outside the length
        {"eGLO", {0, 0, 0, 0}, {}},
        {"eGL2", {0, 0, 0, 0}, {}},
        {"eMNA", Counted("QuindoWave", 12), {}},
        {"aeFL", {8, 0, 0, 0}, {}},
    };
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(expected[i].key);
        EXPECT_EQ(props[i].key, expected[i].key);
        EXPECT_EQ(props[i].data, expected[i].data);
        EXPECT_EQ(props[i].padding, expected[i].padding);
    }
    // The version the declaration states is the one global setup reports.
    EXPECT_EQ(Reader(props[6].data).U32(), quindo::kPluginVersion);
    EXPECT_EQ(std::string(props[1].data.begin() + 1, props[1].data.begin() + 11),
              quindo::kEffectName);
}

}  // namespace
