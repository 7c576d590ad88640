/*
 * Converts between the bytes of a Windows resource section and a tree of type, name and language.
 * SectionReader walks the three table levels with every offset checked against the section and
 * fills the tree through Put. LayoutResourceSection goes the other way: one pass measures the
 * parts, a second fills a header of exactly that size and lists where each resource's data
 * belongs. The data itself is not copied into the layout, which points into the tree instead. Both
 * directions rely on ResourceId's ordering, which puts entries in the order the format asks for.
 */
#include "ResourceTree.h"
#include "Binary.h"
#include <algorithm>

namespace Pack {

namespace {

// Folds ASCII letters only; other characters compare by their code unit.
char16_t Upper16(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }


// In the first field of a table entry this bit marks an offset to a name instead of a number; in
// the second it marks a subtable instead of a data entry.
constexpr uint32_t HighBit = 0x80000000u;
constexpr size_t TableSize = 16, EntrySize = 8, DataEntrySize = 16;

uint64_t Align(uint64_t value, uint64_t alignment) { return (value + alignment - 1) / alignment * alignment; }

class SectionReader {
public:
    SectionReader(std::string_view section, uint32_t rva, Exit code, const std::string& origin)
        : FSection(section), FRva(rva), FCode(code), FOrigin(origin) {}

    // The depth is fixed by the three loops, so a damaged table that points back to an earlier one
    // cannot cause endless recursion.
    ResourceTree Read() {
        ResourceTree tree;
        for (const auto& [type, typeOffset] : Table(0, true)) {
            for (const auto& [name, nameOffset] : Table(typeOffset, true)) {
                for (const auto& [language, dataOffset] : Table(nameOffset, false)) {
                    if (language.IsName()) Fail("a language given by name");
                    tree.Put(type, name, language.Number, DataAt(dataOffset));
                }
            }
        }
        return tree;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const {
        throw PackError(FCode, FOrigin + ": the resource section is damaged (" + what + ")");
    }
    void Need(uint64_t offset, uint64_t count) const {
        // Comparing count with what is left avoids an addition that could overflow.
        if (offset > FSection.size() || count > FSection.size() - offset) Fail("an offset beyond its end");
    }

    // The entries of the table at offset: (id, offset of what it leads to). Subtables must follow
    // (subdirectories) or must not (data entries).
    std::vector<std::pair<ResourceId, uint32_t>> Table(uint32_t offset, bool subdirectories) {
        Need(offset, TableSize);
        const size_t named = Get16(FSection, offset + 12), numbered = Get16(FSection, offset + 14);
        // The entry counts come from the section itself, so the whole entry array is checked
        // before the first entry is read.
        Need(offset + TableSize, (named + numbered) * EntrySize);
        std::vector<std::pair<ResourceId, uint32_t>> entries;
        for (size_t i = 0; i < named + numbered; ++i) {
            const size_t at = offset + TableSize + i * EntrySize;
            const uint32_t nameField = Get32(FSection, at), target = Get32(FSection, at + 4);
            ResourceId id;
            if (nameField & HighBit) {
                const uint32_t stringAt = nameField & ~HighBit;
                Need(stringAt, 2);
                // The length counts UTF-16 units, not bytes, and no terminating zero follows.
                const size_t length = Get16(FSection, stringAt);
                if (length == 0) Fail("an empty resource name");
                Need(stringAt + 2, length * 2);
                for (size_t k = 0; k < length; ++k) id.Name.push_back(static_cast<char16_t>(Get16(FSection, stringAt + 2 + 2 * k)));
            } else {
                if (nameField > 0xFFFF) Fail("a resource number beyond 65535");
                id.Number = static_cast<uint16_t>(nameField);
            }
            // At the first two levels a target such as 0x80000018 leads to a table at 0x18; at the
            // third the bit must be clear, as in 0x48, a data entry.
            if (((target & HighBit) != 0) != subdirectories) Fail("a tree deeper or shallower than three levels");
            entries.emplace_back(std::move(id), target & ~HighBit);
        }
        return entries;
    }

    ResourceData DataAt(uint32_t offset) {
        Need(offset, DataEntrySize);
        const uint32_t rva = Get32(FSection, offset), size = Get32(FSection, offset + 4);
        // A data entry holds an RVA, unlike the offsets in the tables. With the section at 0x5000,
        // 0x5060 means offset 0x60. This test comes first because the subtraction below would wrap
        // for a smaller RVA.
        if (rva < FRva) Fail("resource data outside the section");
        Need(rva - FRva, size);
        // The bytes are copied into a string of their own, since FSection is only a view.
        ResourceData data = ResourceData::Of(std::string(FSection.substr(rva - FRva, size)));
        data.CodePage = Get32(FSection, offset + 8);
        return data;
    }

    std::string_view FSection;
    uint32_t FRva;
    Exit FCode;
    std::string FOrigin;
};

}  // namespace

ResourceId ResourceId::Named(std::string_view ascii) {
    ResourceId id;
    // Upper-cased because operator< tells "setup" from "SETUP" in the end, so a lookup matches
    // only a name stored in upper case. The step through unsigned char keeps bytes from 0x80 up
    // from being sign-extended.
    for (char c : ascii) id.Name.push_back(Upper16(static_cast<char16_t>(static_cast<unsigned char>(c))));
    return id;
}

// For messages only: numbers appear as "#16", and characters outside ASCII become '?', so
// different names can give the same text.
std::string ResourceId::Text() const {
    std::string text;
    if (!IsName()) return text.append("#").append(std::to_string(Number));
    for (char16_t c : Name) text.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return text;
}

// Names come before numbers and both ascend, as the format requires; the layout writes entries in
// this order with separate counts for the two groups. "ABC" precedes "abd" because case is ignored
// at first, and "AB" precedes "ABC".
bool ResourceId::operator<(const ResourceId& other) const {
    if (IsName() != other.IsName()) return IsName();
    if (!IsName()) return Number < other.Number;
    const size_t common = std::min(Name.size(), other.Name.size());
    for (size_t i = 0; i < common; ++i) {
        const char16_t a = Upper16(Name[i]), b = Upper16(other.Name[i]);
        if (a != b) return a < b;
    }
    if (Name.size() != other.Name.size()) return Name.size() < other.Name.size();
    // The tie-break keeps names that differ only in case apart, so neither replaces the other in
    // the tree.
    return Name < other.Name;
}

void ResourceTree::Put(const ResourceId& type, const ResourceId& name, uint16_t language, ResourceData data) {
    Languages& languages = FTypes[type][name];
    // Clearing first leaves one language per name, so after a replacement in another language Find
    // cannot return the old data.
    languages.clear();
    languages.emplace(language, std::move(data));
}

void ResourceTree::Remove(const ResourceId& type, const ResourceId& name) {
    const auto found = FTypes.find(type);
    if (found == FTypes.end()) return;
    found->second.erase(name);
    // A type without names is dropped, or the layout would write an empty table for it.
    if (found->second.empty()) FTypes.erase(found);
}

void ResourceTree::RemoveType(const ResourceId& type) { FTypes.erase(type); }

// The pointer leads into the tree and goes stale when that resource is put again or removed.
const ResourceData* ResourceTree::Find(const ResourceId& type, const ResourceId& name) const {
    const auto byType = FTypes.find(type);
    if (byType == FTypes.end()) return nullptr;
    const auto byName = byType->second.find(name);
    if (byName == byType->second.end() || byName->second.empty()) return nullptr;
    return &byName->second.begin()->second;
}

ResourceTree ParseResourceSection(std::string_view section, uint32_t rva, Exit code, const std::string& origin) {
    return SectionReader(section, rva, code, origin).Read();
}

// For one numbered type, name and language with 5 bytes of data, the tables take 3 * (16 + 8) = 72
// bytes, the data entry ends at 88, no names follow, the data starts at 88, and the size is 93.
ResourceLayout LayoutResourceSection(const ResourceTree& tree, uint32_t rva) {
    // Sizes first: the tables level by level, then the data entries, then the names.
    const auto& types = tree.Types();
    size_t tables = TableSize + types.size() * EntrySize;
    size_t dataEntries = 0;
    for (const auto& [type, names] : types) {
        tables += TableSize + names.size() * EntrySize;
        for (const auto& [name, languages] : names) {
            tables += TableSize + languages.size() * EntrySize;
            dataEntries += languages.size();
        }
    }
    size_t stringsSize = 0;
    for (const auto& [type, names] : types) {
        // Each named entry gets a string of its own, a 2-byte length and 2 bytes per unit, even if
        // the same name occurs under several types. nameField must use up exactly what is counted
        // here.
        if (type.IsName()) stringsSize += 2 + 2 * type.Name.size();
        for (const auto& [name, languages] : names)
            if (name.IsName()) stringsSize += 2 + 2 * name.Name.size();
    }
    const size_t dataEntriesStart = tables;
    const size_t stringsStart = dataEntriesStart + dataEntries * DataEntrySize;
    const size_t headerSize = static_cast<size_t>(Align(stringsStart + stringsSize, 8));

    ResourceLayout layout;
    // Zero-filling settles the padding and the fields never set below, such as a table's time
    // stamp and version.
    layout.Header.assign(headerSize, '\0');
    std::string& h = layout.Header;
    // Each cursor runs through its own region, and the regions touch. The string does not grow
    // again, so the passes below must visit exactly what the first pass counted.
    size_t nextTable = 0, nextDataEntry = dataEntriesStart, nextString = stringsStart;
    uint64_t nextData = headerSize;

    const auto writeTable = [&](size_t at, size_t named, size_t numbered) {
        Set16(h, at + 12, static_cast<uint16_t>(named));
        Set16(h, at + 14, static_cast<uint16_t>(numbered));
    };
    // Call once per entry: a named id writes its string and moves nextString on.
    const auto nameField = [&](const ResourceId& id) -> uint32_t {
        if (!id.IsName()) return id.Number;
        const size_t at = nextString;
        Set16(h, at, static_cast<uint16_t>(id.Name.size()));
        for (size_t k = 0; k < id.Name.size(); ++k) Set16(h, at + 2 + 2 * k, static_cast<uint16_t>(id.Name[k]));
        nextString += 2 + 2 * id.Name.size();
        return HighBit | static_cast<uint32_t>(at);
    };
    const auto countNamed = [](const auto& map) {
        return static_cast<size_t>(std::count_if(map.begin(), map.end(), [](const auto& e) { return e.first.IsName(); }));
    };

    // Level 1, then every level-2 table, then every level-3 table: the offsets are known in advance.
    const size_t root = nextTable;
    nextTable += TableSize + types.size() * EntrySize;
    writeTable(root, countNamed(types), types.size() - countNamed(types));
    // Remembers where each level-2 table went, because its entries are filled in the second loop,
    // when the level-3 offsets are handed out.
    std::vector<size_t> typeTables;
    size_t i = 0;
    for (const auto& [type, names] : types) {
        const size_t table = nextTable;
        nextTable += TableSize + names.size() * EntrySize;
        typeTables.push_back(table);
        Set32(h, root + TableSize + i * EntrySize, nameField(type));
        Set32(h, root + TableSize + i * EntrySize + 4, HighBit | static_cast<uint32_t>(table));
        writeTable(table, countNamed(names), names.size() - countNamed(names));
        ++i;
    }
    // Restarts the index; the tree is not changed in between, so i matches the same type as in the
    // loop above.
    i = 0;
    for (const auto& [type, names] : types) {
        size_t k = 0;
        for (const auto& [name, languages] : names) {
            const size_t table = nextTable;
            nextTable += TableSize + languages.size() * EntrySize;
            const size_t entry = typeTables[i] + TableSize + k * EntrySize;
            Set32(h, entry, nameField(name));
            Set32(h, entry + 4, HighBit | static_cast<uint32_t>(table));
            // Languages are numbers only, so the named count is zero.
            writeTable(table, 0, languages.size());
            size_t l = 0;
            for (const auto& [language, data] : languages) {
                const size_t languageEntry = table + TableSize + l * EntrySize;
                Set32(h, languageEntry, language);
                // An offset within the section with the high bit clear, which marks a data entry;
                // the field written next is an RVA and so includes the section's own address.
                Set32(h, languageEntry + 4, static_cast<uint32_t>(nextDataEntry));
                Set32(h, nextDataEntry, static_cast<uint32_t>(rva + nextData));
                Set32(h, nextDataEntry + 4, static_cast<uint32_t>(data.Size()));
                Set32(h, nextDataEntry + 8, data.CodePage);
                nextDataEntry += DataEntrySize;
                // Stores a pointer into the tree: the tree must stay alive and unchanged until the
                // data has been written.
                layout.Data.emplace_back(nextData, &data);
                // Rounds the next start up to 8, so 5 bytes at 88 put the next data at 96. The gap
                // is not part of either resource; the writer fills it.
                nextData = Align(nextData + data.Size(), 8);
                ++l;
            }
            ++k;
        }
        ++i;
    }
    // Ends at the last data byte without padding, since the caller rounds up to the file alignment
    // itself. An empty tree still has its 16-byte root table.
    layout.Size = layout.Data.empty() ? headerSize : layout.Data.back().first + layout.Data.back().second->Size();
    return layout;
}

}  // namespace Pack
