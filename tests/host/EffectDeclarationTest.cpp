// The host's reading of an effect declaration: the built plug-in's reads as
// the effect "QuindoWave" with the entry point "EntryPointFunc"; each fault
// below, one edit of those bytes, is refused with its reason.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ShippedDeclaration.h"
#include "StandInHost/EffectDeclaration.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(EffectDeclaration, TheShippedOneNamesTheEffectAndItsEntryPoint) {
    standin::EffectDeclaration declaration;
    std::string error;
    ASSERT_TRUE(standin::ParseEffectDeclaration(ShippedDeclaration(), &declaration, &error))
        << error;
    EXPECT_EQ(declaration.name, "QuindoWave");
    EXPECT_EQ(declaration.entryPoint, "EntryPointFunc");
}

// Where the fields lie: a 10-byte header (16-bit 1 at 0, list version at 2,
// count at 6), then each property: vendor +0, key +4 (reversed), id +8,
// length +12, data +16.
//   kind at 10: key 14, length 22, data 26 ("TKFe")
//   name at 30: length 42, data 46 (length byte 10, "QuindoWave", 0)
//   wx86 at 82: length 94, data 98 ("EntryPointFunc", 0, 0)
//   eMNA at 234: length 246, data 250
//   aeFL at 262: length 274, data 278 to 281, the last bytes
struct FaultCase {
    const char* name;
    std::function<void(Bytes*)> edit;
    const char* reason; // a part of the expected reason
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class Fault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(Fault, IsRefusedWithItsReason) {
    Bytes bytes = ShippedDeclaration();
    GetParam().edit(&bytes);
    standin::EffectDeclaration declaration;
    std::string error;
    EXPECT_FALSE(standin::ParseEffectDeclaration(bytes, &declaration, &error));
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

void Set32(Bytes* b, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*b)[at + i] = uint8_t(v >> (8 * i));
}

INSTANTIATE_TEST_SUITE_P(
    Edits, Fault,
    ::testing::Values(
        FaultCase{"OneByteShort", [](Bytes* b) { b->pop_back(); }, "281 bytes, not 282"},
        FaultCase{"OneByteLong", [](Bytes* b) { b->push_back(0); }, "283 bytes, not 282"},
        FaultCase{"HeaderNotOne", [](Bytes* b) { (*b)[0] = 2; }, "header"},
        FaultCase{"ListVersionNotZero", [](Bytes* b) { (*b)[2] = 1; }, "header"},
        FaultCase{"ElevenProperties", [](Bytes* b) { (*b)[6] = 11; }, "11 properties, not 12"},
        FaultCase{"ThirteenProperties", [](Bytes* b) { (*b)[6] = 13; }, "13 properties"},
        // 5 bytes brought up to 8, where 4 are left.
        FaultCase{"LastDataPastTheEnd", [](Bytes* b) { (*b)[274] = 5; },
                  "'aeFL' of the effect declaration (5 bytes) runs past its end"},
        // 2^32 - 1 brought up to 2^32: no wrap to 0 in 32 bits.
        FaultCase{"LengthThatWraps", [](Bytes* b) { Set32(b, 42, 0xFFFFFFFF); },
                  "'name' of the effect declaration (4294967295 bytes) runs past"},
        // Each length below keeps the walk: 3 and 4 both take 4 bytes.
        FaultCase{"KindOfThreeBytes", [](Bytes* b) { (*b)[22] = 3; }, "'kind' is 3 bytes, not 4"},
        FaultCase{"NameOfElevenBytes", [](Bytes* b) { (*b)[42] = 11; },
                  "'name' is 11 bytes, not 12"},
        FaultCase{"EntryOfThirteenBytes", [](Bytes* b) { (*b)[94] = 13; },
                  "'wx86' is 13 bytes, not 16"},
        FaultCase{"MatchNameOfNineBytes", [](Bytes* b) { (*b)[246] = 9; },
                  "'eMNA' is 9 bytes, not 12"},
        FaultCase{"NoKind", [](Bytes* b) { (*b)[14] = 'e'; }, "no 'kind'"}, // key "kine"
        FaultCase{"KindOfAnotherVendor", [](Bytes* b) { (*b)[10] = 'N'; }, "no 'kind'"},
        FaultCase{"NotAnEffect", [](Bytes* b) { (*b)[26] = 'X'; }, "'eFKX', not an effect"},
        FaultCase{"NameDiffersFromMatchName", [](Bytes* b) { (*b)[47] = 'P'; },
                  "\"PuindoWave\" differs from its match name \"QuindoWave\""},
        // A length byte of 12 leaves no room in 12 bytes.
        FaultCase{"NameOverrunsItsBytes", [](Bytes* b) { (*b)[46] = 12; },
                  "'name' string does not fit"},
        FaultCase{"EntryNameNotTerminated",
                  [](Bytes* b) { std::fill(b->begin() + 98, b->begin() + 114, 'x'); },
                  "not terminated"},
        FaultCase{"EmptyEntryName", [](Bytes* b) { (*b)[98] = 0; }, "names no entry point"}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

}  // namespace
