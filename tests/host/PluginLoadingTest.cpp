// The stand-in host finds the effect through the declaration the library
// carries, and refuses, with a one-line reason, every library whose
// declaration it cannot read or whose entry point it cannot find.  The
// libraries are copies of the built plug-in, altered with objcopy or by
// editing bytes.
#include <gtest/gtest.h>

#include <elf.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "ShippedDeclaration.h"
#include "StandInHost/PluginModule.h"

namespace {

namespace fs = std::filesystem;
using standin::PluginModule;
using Bytes = std::vector<uint8_t>;

const std::string kSection = ".rsrc.PIPL.16000.1033";

Bytes ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void Put(Bytes* bytes, std::size_t at, const std::string& text) {
    std::copy(text.begin(), text.end(), bytes->begin() + at);
}

// A folder of crafted libraries.  Libraries that must be refused before they
// are loaded lie in it alone: loading them would fail for want of the engine
// library, with the loader's reason instead of the expected one.  Those that
// are loaded lie in `withEngine`, beside a copy of the engine library.
class CraftedPlugin : public ::testing::Test {
public: // the case table's crafting functions use these

    void SetUp() override {
        char name[] = "/tmp/quindo-crafted-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        withEngine = folder / "with-engine";
        fs::create_directory(withEngine);
        const fs::path shipped = QUINDO_PLUGIN_FILE;
        fs::copy_file(shipped.parent_path() / "libquindoWaveLib.so",
                      withEngine / "libquindoWaveLib.so");
    }
    void TearDown() override { fs::remove_all(folder); }

    // The built plug-in run through objcopy with `arguments`.
    fs::path Objcopy(const fs::path& out, const std::string& arguments) {
        const std::string command = std::string(QUINDO_OBJCOPY) + " " + arguments + " " +
                                    QUINDO_PLUGIN_FILE + " " + out.string();
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return out;
    }

    // The built plug-in carrying `declaration` instead of its own, in a
    // section of its own when the length differs (the section is then not
    // loaded, which the host does not mind).
    fs::path WithDeclaration(const fs::path& out, const Bytes& declaration) {
        const fs::path data = folder / "declaration.bin";
        WriteFile(data, declaration);
        const std::string section = kSection + "=" + data.string();
        return Objcopy(out, declaration.size() == 282
                                ? "--update-section " + section
                                : "--remove-section " + kSection + " --add-section " + section);
    }

    fs::path folder, withEngine;
};

TEST_F(CraftedPlugin, TheShippedDeclarationLoadsAndNamesTheEffect) {
    std::string error;
    const auto plugin = PluginModule::Load(
        WithDeclaration(withEngine / "same.aex", ShippedDeclaration()).string(), &error);
    ASSERT_NE(plugin, nullptr) << error;
    EXPECT_EQ(plugin->EffectName(), "QuindoWave");
    EXPECT_NE(plugin->Entry(), nullptr);
}

struct RefusedCase {
    const char* name;
    // Makes the library in the fixture's folders and returns its path.
    std::function<fs::path(CraftedPlugin&)> craft;
    const char* reason; // a part of the expected reason
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class Refused : public CraftedPlugin, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(Refused, WithAOneLineReason) {
    const fs::path path = GetParam().craft(*this);
    std::string error;
    EXPECT_EQ(PluginModule::Load(path.string(), &error), nullptr);
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

// The built plug-in with bytes of its file replaced.
fs::path EditedFile(CraftedPlugin& t, const char* name, std::size_t at, uint8_t value) {
    Bytes file = ReadFile(QUINDO_PLUGIN_FILE);
    file[at] = value;
    WriteFile(t.folder / name, file);
    return t.folder / name;
}

fs::path FirstBytes(CraftedPlugin& t, const char* name, std::size_t n) {
    Bytes file = ReadFile(QUINDO_PLUGIN_FILE);
    file.resize(n);
    WriteFile(t.folder / name, file);
    return t.folder / name;
}

// The built plug-in with its declaration's section renamed.
fs::path Renamed(CraftedPlugin& t, const std::string& section) {
    return t.Objcopy(t.folder / (section + ".aex"),
                     "--rename-section " + kSection + "=" + section);
}

// The shipped declaration with `edit` applied, in a copy of the plug-in.
fs::path EditedDeclaration(CraftedPlugin& t, const fs::path& out,
                           const std::function<void(Bytes*)>& edit) {
    Bytes declaration = ShippedDeclaration();
    edit(&declaration);
    return t.WithDeclaration(out, declaration);
}

// The headers of the built plug-in that the crafted ones edit.  The plug-in
// is built for this machine, so the system's ELF structures read it as is.
struct ElfHeaders {
    uint64_t fileSize;
    Elf64_Ehdr file;
    Elf64_Shdr resource; // the declaration's section
    Elf64_Shdr names;    // the section-name table
};

// The built plug-in with its ELF header and section headers changed by `edit`.
fs::path EditedHeaders(CraftedPlugin& t, const char* name,
                       const std::function<void(ElfHeaders*)>& edit) {
    Bytes bytes = ReadFile(QUINDO_PLUGIN_FILE);
    const auto load = [&](std::size_t at, auto* to) { std::memcpy(to, &bytes[at], sizeof *to); };
    const auto store = [&](std::size_t at, const auto& from) {
        std::memcpy(&bytes[at], &from, sizeof from);
    };
    ElfHeaders h{bytes.size(), {}, {}, {}};
    load(0, &h.file);
    const auto sectionAt = [&](std::size_t i) { return h.file.e_shoff + i * h.file.e_shentsize; };
    const std::size_t namesAt = sectionAt(h.file.e_shstrndx);
    load(namesAt, &h.names);
    std::size_t resourceAt = 0;
    for (std::size_t i = 1; i < h.file.e_shnum && resourceAt == 0; ++i) {
        load(sectionAt(i), &h.resource);
        const char* sectionName =
            reinterpret_cast<const char*>(&bytes[h.names.sh_offset + h.resource.sh_name]);
        if (sectionName == kSection) resourceAt = sectionAt(i);
    }
    EXPECT_NE(resourceAt, 0u) << "the built plug-in has no section " << kSection;
    edit(&h);
    store(0, h.file);
    store(namesAt, h.names);
    store(resourceAt, h.resource);
    WriteFile(t.folder / name, bytes);
    return t.folder / name;
}

// Offsets in the declaration: the property `wx86` starts at 82, its data
// (16 bytes) at 82 + 16 = 98; `aeFL`, the last, at 262, its length at 274.
INSTANTIATE_TEST_SUITE_P(
    Libraries, Refused,
    ::testing::Values(
        RefusedCase{"NoSuchFile", [](CraftedPlugin& t) { return t.folder / "missing.aex"; },
                    "cannot open"},
        RefusedCase{"NotElf",
                    [](CraftedPlugin& t) {
                        WriteFile(t.folder / "text.aex", {'n', 'o', 't', '\n'});
                        return t.folder / "text.aex";
                    },
                    "not an ELF file"},
        RefusedCase{"Empty", [](CraftedPlugin& t) { return FirstBytes(t, "empty.aex", 0); },
                    "not an ELF file"},
        RefusedCase{"TruncatedHeader",
                    [](CraftedPlugin& t) { return FirstBytes(t, "header.aex", 40); },
                    "truncated ELF header"},
        // The section headers are the last thing in the file.
        RefusedCase{"TruncatedSections",
                    [](CraftedPlugin& t) { return FirstBytes(t, "cut.aex", 4096); },
                    "section headers lie past the end"},
        // Entries are 64 bytes; a reader that trusted 63 would take each
        // entry's last byte from the next, and the last entry's from past the
        // table.
        RefusedCase{"SectionHeadersTooSmall",
                    [](CraftedPlugin& t) {
                        return EditedHeaders(t, "entry63.aex",
                                             [](ElfHeaders* h) { h->file.e_shentsize = 63; });
                    },
                    "malformed section header size"},
        // Indices run from 0 to e_shnum - 1.
        RefusedCase{"NameTableIndexPastTheSections",
                    [](CraftedPlugin& t) {
                        return EditedHeaders(t, "shstrndx.aex", [](ElfHeaders* h) {
                            h->file.e_shstrndx = h->file.e_shnum;
                        });
                    },
                    "no section-name table"},
        RefusedCase{"NameTablePastTheEnd",
                    [](CraftedPlugin& t) {
                        return EditedHeaders(t, "names-end.aex", [](ElfHeaders* h) {
                            // Its last byte one past the end of the file.
                            h->names.sh_offset = h->fileSize - h->names.sh_size + 1;
                        });
                    },
                    "section-name table lies past the end of the file"},
        // The first offset outside the table: the table's size.
        RefusedCase{"NamePastTheNameTable",
                    [](CraftedPlugin& t) {
                        return EditedHeaders(t, "name-past.aex", [](ElfHeaders* h) {
                            h->resource.sh_name = uint32_t(h->names.sh_size);
                        });
                    },
                    "a section name lies past the section-name table"},
        RefusedCase{"UnterminatedName",
                    [](CraftedPlugin& t) {
                        return EditedHeaders(t, "unterminated.aex", [](ElfHeaders* h) {
                            // The table loses its last byte, the zero that ends its
                            // last name; the declaration's section is named by that
                            // name's last letter, now the table's last byte.
                            h->names.sh_size -= 1;
                            h->resource.sh_name = uint32_t(h->names.sh_size - 1);
                        });
                    },
                    "a section name runs unterminated to the end of the section-name table"},
        RefusedCase{"ResourcePastTheEnd",
                    [](CraftedPlugin& t) {
                        return EditedHeaders(t, "resource-end.aex", [](ElfHeaders* h) {
                            // Its last byte one past the end of the file.
                            h->resource.sh_offset = h->fileSize - h->resource.sh_size + 1;
                        });
                    },
                    "resource PIPL 16000 (language 1033) lies past the end of the file"},
        RefusedCase{"ResourceSizePastTheEnd",
                    [](CraftedPlugin& t) {
                        return EditedHeaders(t, "resource-size.aex", [](ElfHeaders* h) {
                            // offset + size wraps round to offset - 1, inside the
                            // file, for a reader that adds them.
                            h->resource.sh_size = UINT64_MAX;
                        });
                    },
                    "resource PIPL 16000 (language 1033) lies past the end of the file"},
        // Such a section takes room in memory only; its offset and size still
        // point at bytes of the file, which are not its own.
        RefusedCase{"ResourceHoldsNoBytes",
                    [](CraftedPlugin& t) {
                        return EditedHeaders(t, "nobits.aex", [](ElfHeaders* h) {
                            h->resource.sh_type = SHT_NOBITS;
                        });
                    },
                    "resource PIPL 16000 (language 1033) holds no bytes"},
        RefusedCase{"ThirtyTwoBit",
                    [](CraftedPlugin& t) { return EditedFile(t, "elf32.aex", 4, 1); },
                    "not 64-bit"},
        RefusedCase{"BigEndian",
                    [](CraftedPlugin& t) { return EditedFile(t, "msb.aex", 5, 2); },
                    "not little-endian"},
        RefusedCase{"NoResource",
                    [](CraftedPlugin& t) {
                        return t.Objcopy(t.folder / "none.aex", "--remove-section " + kSection);
                    },
                    "no resource PIPL 16000 (language 1033)"},
        RefusedCase{"AnotherLanguage",
                    [](CraftedPlugin& t) { return Renamed(t, ".rsrc.PIPL.16000.1031"); },
                    "only a resource PIPL 16000 (language 1031)"},
        RefusedCase{"AnotherType",
                    [](CraftedPlugin& t) { return Renamed(t, ".rsrc.PiPL.16000.1033"); },
                    "only a resource PiPL 16000"},
        RefusedCase{"AnotherIdentifier",
                    [](CraftedPlugin& t) { return Renamed(t, ".rsrc.PIPL.16001.1033"); },
                    "only a resource PIPL 16001"},
        RefusedCase{"TruncatedPropertyList",
                    [](CraftedPlugin& t) {
                        return EditedDeclaration(t, t.folder / "short.aex",
                                                 [](Bytes* d) { d->resize(200); });
                    },
                    "200 bytes, not 282"},
        RefusedCase{"PropertyPastTheEnd",
                    [](CraftedPlugin& t) {
                        // aeFL's 4 bytes of data end the list; 5 would need 8.
                        return EditedDeclaration(t, t.folder / "long.aex",
                                                 [](Bytes* d) { (*d)[274] = 5; });
                    },
                    "'aeFL' of the effect declaration (5 bytes) runs past its end"},
        // Found by dlsym nowhere.
        RefusedCase{"EntryPointNotExported",
                    [](CraftedPlugin& t) {
                        return EditedDeclaration(t, t.withEngine / "entry.aex",
                                                 [](Bytes* d) { Put(d, 98, "EntryPointFunX"); });
                    },
                    "does not export the entry point \"EntryPointFunX\""},
        // Found by dlsym in the C library, which the plug-in needs.
        RefusedCase{"EntryPointOfAnotherLibrary",
                    [](CraftedPlugin& t) {
                        return EditedDeclaration(t, t.withEngine / "malloc.aex", [](Bytes* d) {
                            Put(d, 98, std::string("malloc\0", 7));
                        });
                    },
                    "does not export the entry point \"malloc\""}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

}  // namespace
