/*
 * Finds one resource in a 64-bit little-endian ELF file, where a resource is a section named by a
 * prefix, a four-character type, a number and a language. ReadLibraryResource reads three things
 * in order: the ELF header, the section-header table the header locates, and the section-name
 * table the header indexes. Each read goes through File, which refuses any piece not wholly inside
 * the file. Each section name is parsed by ParseResourceName, and the first section matching the
 * wanted type, id and language is copied out. Every failure leaves a one-line reason, built with
 * Describe and Fail.
 */
#include "StandInHost/LibraryResource.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "HostSDK/Resources.h"
#include "LittleEndian.h"
#include "ShownText.h"

namespace standin {

namespace {

// The parts of the ELF format read here (64-bit, little-endian).
constexpr uint8_t kElfMagic[4] = {0x7F, 'E', 'L', 'F'};
constexpr std::size_t kElfHeaderSize = 64;
constexpr std::size_t kSectionHeaderSize = 64;
constexpr uint8_t kClass64 = 2;        // e_ident[4]
constexpr uint8_t kLittleEndian = 1;   // e_ident[5]
constexpr uint32_t kNoBits = 8;        // sh_type of a section with no bytes in the file

// A file read in pieces, each checked to lie inside it.
class File {
public:
    bool Open(const std::string& path, std::string* error) {
        stream_.open(path, std::ios::binary);
        if (!stream_) {
            *error = "cannot open the file";
            return false;
        }
        stream_.seekg(0, std::ios::end);
        const std::streamoff size = stream_.tellg();
        if (size < 0) {
            *error = "cannot read the file";
            return false;
        }
        size_ = static_cast<uint64_t>(size);
        return true;
    }
    uint64_t Size() const { return size_; }
    bool Contains(uint64_t offset, uint64_t size) const {
        // Written so that nothing wraps: with size_ 100, offset 90 and size 20, the test 20 <= 10
        // fails, where offset + size could overflow for huge values; offset is checked first so
        // the subtraction cannot go below zero.
        return offset <= size_ && size <= size_ - offset;
    }
    bool Read(uint64_t offset, uint64_t size, std::vector<uint8_t>* out) {
        if (!Contains(offset, size)) return false;
        out->resize(static_cast<std::size_t>(size));
        // Clears any failure flag a previous read left, which would otherwise stop this seek and
        // read.
        stream_.clear();
        stream_.seekg(static_cast<std::streamoff>(offset));
        // A zero-size piece succeeds with an empty buffer without reading.
        return size == 0 ||
               stream_.read(reinterpret_cast<char*>(out->data()), std::streamsize(size));
    }

private:
    std::ifstream stream_;
    uint64_t size_ = 0;
};

struct Section {
    uint32_t name; // offset in the section-name table
    uint32_t type;
    uint64_t offset;
    uint64_t size;
};

// sh_name, sh_type, sh_offset and sh_size lie at bytes 0, 4, 24 and 32, so the caller must have 64
// readable bytes at header.
Section SectionAt(const uint8_t* header) {
    return {Le<uint32_t>(header), Le<uint32_t>(header + 4), Le<uint64_t>(header + 24),
            Le<uint64_t>(header + 32)};
}

// "PIPL.16000.1033" after the prefix; false for any other form.
bool ParseResourceName(const std::string& name, ResourceId* id) {
    const std::size_t prefix = std::strlen(PF_RESOURCE_SECTION_PREFIX);
    if (name.compare(0, prefix, PF_RESOURCE_SECTION_PREFIX) != 0) return false;
    std::size_t at = prefix;
    if (name.size() < at + 5 || name[at + 4] != '.') return false;
    id->type = name.substr(at, 4);
    at += 5;
    for (uint32_t* number : {&id->id, &id->language}) {
        uint64_t v = 0;
        const std::size_t start = at;
        // Reading stops once v passes 0xFFFFFFFF, so v takes at most one digit more and cannot
        // overflow 64 bits; the check below then rejects it.
        while (at < name.size() && name[at] >= '0' && name[at] <= '9' && v <= 0xFFFFFFFFu) {
            v = v * 10 + uint64_t(name[at++] - '0');
        }
        if (at == start || v > 0xFFFFFFFFu) return false;
        *number = uint32_t(v);
        // Only the id is followed by a dot; after the language the name must end.
        if (number == &id->id) {
            if (at >= name.size() || name[at] != '.') return false;
            ++at;
        }
    }
    return at == name.size();
}

std::string Describe(const ResourceId& id) {
    return "resource " + Shown(id.type) + " " + std::to_string(id.id) + " (language " +
           std::to_string(id.language) + ")";
}

bool Fail(std::string* error, const std::string& reason) {
    *error = reason;
    return false;
}

}  // namespace

bool ReadLibraryResource(const std::string& path, const ResourceId& wanted,
                         std::vector<uint8_t>* bytes, std::string* error) {
    File file;
    if (!file.Open(path, error)) return false;

    std::vector<uint8_t> header;
    // At most 64 bytes, fewer for a short file, so that a short file is still told apart as not
    // ELF or as truncated.
    if (!file.Read(0, std::min<uint64_t>(file.Size(), kElfHeaderSize), &header)) {
        return Fail(error, "cannot read the file");
    }
    if (header.size() < sizeof kElfMagic ||
        std::memcmp(header.data(), kElfMagic, sizeof kElfMagic) != 0) {
        return Fail(error, "not an ELF file");
    }
    if (header.size() < kElfHeaderSize) return Fail(error, "truncated ELF header");
    if (header[4] != kClass64 || header[5] != kLittleEndian) {
        // Names each failing property, e.g. a 32-bit big-endian file gives "not 64-bit not
        // little-endian ELF: ...".
        return Fail(error, std::string(header[4] == kClass64 ? "" : "not 64-bit ") +
                               (header[5] == kLittleEndian ? "" : "not little-endian ") +
                               "ELF: only 64-bit little-endian ELF files are read");
    }
    // ELF64 header fields e_shoff, e_shentsize, e_shnum and e_shstrndx; the last three are 16-bit,
    // so count times entrySize fits easily in 64 bits.
    const uint64_t tableOffset = Le<uint64_t>(&header[40]);
    const uint64_t entrySize = Le<uint16_t>(&header[58]);
    const uint64_t count = Le<uint16_t>(&header[60]);
    const uint64_t namesIndex = Le<uint16_t>(&header[62]);
    if (count == 0) {
        // A count of 0 with a table means more sections than the field holds.
        return Fail(error, tableOffset == 0 ? "no section headers, so no " + Describe(wanted)
                                            : "extended section numbering is not read");
    }
    // Larger entries are accepted: entries are stepped by entrySize and only their first 64 bytes
    // are read.
    if (entrySize < kSectionHeaderSize) return Fail(error, "malformed section header size");
    std::vector<uint8_t> table;
    if (!file.Read(tableOffset, count * entrySize, &table)) {
        return Fail(error, "section headers lie past the end of the file (truncated?)");
    }
    // Index 0 is the null section, so it cannot name the table.
    if (namesIndex == 0 || namesIndex >= count) {
        return Fail(error, "no section-name table");
    }
    const Section namesSection = SectionAt(&table[namesIndex * entrySize]);
    std::vector<uint8_t> names;
    // A no-bits table has no bytes in the file to read.
    if (namesSection.type == kNoBits ||
        !file.Read(namesSection.offset, namesSection.size, &names)) {
        return Fail(error, "section-name table lies past the end of the file (truncated?)");
    }

    const std::string wantedText = Describe(wanted);
    std::string other; // another resource, for the reason
    for (uint64_t i = 0; i < count; ++i) {
        const Section section = SectionAt(&table[i * entrySize]);
        // An empty name table fails here on the first section.
        if (section.name >= names.size()) {
            return Fail(error, "a section name lies past the section-name table");
        }
        const auto* start = names.data() + section.name;
        // The search is bounded by the table's end, so a name must end with a 0 byte inside it.
        const void* end = std::memchr(start, 0, names.size() - section.name);
        if (end == nullptr) {
            return Fail(error, "a section name runs unterminated to the end of the "
                               "section-name table");
        }
        const std::string name(reinterpret_cast<const char*>(start),
                               static_cast<const uint8_t*>(end) - start);
        ResourceId id;
        if (!ParseResourceName(name, &id)) continue;
        if (id.type != wanted.type || id.id != wanted.id || id.language != wanted.language) {
            if (other.empty()) other = Describe(id);
            continue;
        }
        // The first match decides: a no-bits match fails without looking for a later section of
        // the same name.
        if (section.type == kNoBits) return Fail(error, wantedText + " holds no bytes");
        if (!file.Read(section.offset, section.size, bytes)) {
            return Fail(error, wantedText + " lies past the end of the file (truncated?)");
        }
        return true;
    }
    // E.g. "no resource PIPL 16000 (language 1033), only a resource PIPL 16000 (language 1041)".
    return Fail(error, "no " + wantedText + (other.empty() ? "" : ", only a " + other));
}

}  // namespace standin
