#pragma once
// The resources of a Windows program as a tree (type, name, language), read from and written to the
// bytes of a resource section (.rsrc). Layout of the section, numbers little-endian, offsets from the
// section's start unless said otherwise:
//
//   Directory table, 16 bytes: u32 characteristics (0), u32 time stamp, u16 major, u16 minor version,
//     u16 number of named entries, u16 number of numbered entries; then the entries, 8 bytes each:
//     u32 name (high bit set: offset of a name string; else the number in the low 16 bits),
//     u32 offset (high bit set: of the next directory table; else of a data entry).
//     Named entries come first, ascending without regard to letter case, then the numbered ones,
//     ascending. Three levels: type, name, language.
//   Data entry, 16 bytes: u32 RVA of the data (relative to the image, not the section), u32 size,
//     u32 code page, u32 reserved (0).
//   Name string: u16 length in UTF-16 units, then the units, no terminating zero.
//
// Written in this order: all directory tables, level by level; the data entries; the name strings;
// then each resource's data, 8-byte aligned.
#include "Files.h"
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Pack {

struct ResourceId {
    std::u16string Name;  // empty: a number
    uint16_t Number = 0;

    static ResourceId Numbered(uint16_t number) { return ResourceId{{}, number}; }
    // A name as resource compilers store it: upper case (Windows looks names up in upper case).
    static ResourceId Named(std::string_view ascii);
    bool IsName() const { return !Name.empty(); }
    std::string Text() const;  // for messages
    // The order of a directory table: names first (without regard to letter case), then numbers.
    bool operator<(const ResourceId& other) const;
    bool operator==(const ResourceId& other) const = default;
};

namespace ResourceType {
inline const ResourceId Icon = ResourceId::Numbered(3);
inline const ResourceId RcData = ResourceId::Numbered(10);
inline const ResourceId GroupIcon = ResourceId::Numbered(14);
inline const ResourceId Version = ResourceId::Numbered(16);
}  // namespace ResourceType

// A resource's bytes: held in memory, or the whole of a file (the payload archive, streamed when written).
struct ResourceData {
    std::string Bytes;
    fs::path File;
    uint64_t FileSize = 0;
    uint32_t CodePage = 0;

    static ResourceData Of(std::string bytes) { return ResourceData{std::move(bytes), {}, 0, 0}; }
    static ResourceData OfFile(const fs::path& file, uint64_t size) { return ResourceData{{}, file, size, 0}; }
    uint64_t Size() const { return File.empty() ? Bytes.size() : FileSize; }
};

class ResourceTree {
public:
    using Languages = std::map<uint16_t, ResourceData>;
    using Names = std::map<ResourceId, Languages>;

    // Replaces every language of type/name with this one.
    void Put(const ResourceId& type, const ResourceId& name, uint16_t language, ResourceData data);
    void Remove(const ResourceId& type, const ResourceId& name);
    void RemoveType(const ResourceId& type);
    // The data of type/name in its lowest-numbered language, or nullptr.
    const ResourceData* Find(const ResourceId& type, const ResourceId& name) const;
    const std::map<ResourceId, Names>& Types() const { return FTypes; }

private:
    std::map<ResourceId, Names> FTypes;
};

// Reads the tree of a resource section whose first byte lies at rva. Damage: PackError(code) naming what.
ResourceTree ParseResourceSection(std::string_view section, uint32_t rva, Exit code, const std::string& origin);

// The section for the tree when it starts at rva: Header holds the tables, entries and names; each
// resource's data goes at its offset (8-aligned, after the header, in tree order).
struct ResourceLayout {
    std::string Header;
    std::vector<std::pair<uint64_t, const ResourceData*>> Data;
    uint64_t Size = 0;
};
ResourceLayout LayoutResourceSection(const ResourceTree& tree, uint32_t rva);

}  // namespace Pack
