// Resources of a Windows program: the resource section, the program around it, the version resource
// and the icon. The program here is a small PE32+ image made by the test: headers, a code section,
// the resources and the base relocations after them, as linkers lay them out.
#include "IconFile.h"
#include "PeImage.h"
#include "ProgramImage.h"
#include "VersionInfo.h"
#include <gtest/gtest.h>
#include <cstring>
#include <map>

namespace {

// Reads two bytes, lowest first: 0B 02 gives 0x20B. The casts matter because char may be signed,
// and a byte such as 0x90 would otherwise turn negative and spoil the upper bits. Both bytes must
// lie inside the view.
uint32_t U16(std::string_view b, size_t at) {
    return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8);
}
uint32_t U32(std::string_view b, size_t at) { return U16(b, at) | (U16(b, at + 2) << 16); }
// Overwrites two bytes in place and drops anything above 16 bits, so the string keeps its length
// and no later offset shifts.
void Put16(std::string& b, size_t at, uint32_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& b, size_t at, uint32_t v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

using Pack::ResourceId;
namespace RT = Pack::ResourceType;

// The optional header follows the 4-byte signature and the 20-byte file header, hence 24. Its 240
// bytes are 112 of fixed fields and 16 directories of 8 bytes, which puts the section headers at
// 0x148.
constexpr size_t Pe = 0x40, Optional = Pe + 24, Sections = Optional + 240;
constexpr uint32_t FileAlign = 0x200, SectionAlign = 0x1000;

// name, rva, raw offset, raw bytes (raw size is their size rounded up), virtual size
struct SectionSpec {
    const char* Name;
    // Has to be a multiple of SectionAlign and leave room for the section before it; Image writes
    // it down without checking.
    uint32_t Rva;
    std::string Bytes;
};

// Builds the headers in the first 0x200 bytes and appends the sections one after another. From
// 0x148 on there is room for four section headers of 40 bytes. An index of -1 leaves that
// directory empty.
std::string Image(const std::vector<SectionSpec>& sections, int resourceIndex, int relocIndex) {
    std::string image(0x200, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    Put32(image, 0x3C, Pe);
    // The length is given because the signature holds zero bytes, at which a plain C string would
    // end.
    image.replace(Pe, 4, std::string("PE\0\0", 4));
    Put16(image, Pe + 4, 0x8664);
    Put16(image, Pe + 6, static_cast<uint32_t>(sections.size()));
    Put16(image, Pe + 20, 240);
    Put16(image, Optional, 0x20B);
    Put32(image, Optional + 32, SectionAlign);
    Put32(image, Optional + 36, FileAlign);
    Put32(image, Optional + 60, 0x200);
    Put32(image, Optional + 108, 16);
    uint32_t end = 0;
    for (size_t i = 0; i < sections.size(); ++i) {
        const SectionSpec& s = sections[i];
        const size_t header = Sections + i * 40;
        // Rounds up to whole file blocks: 12 bytes give (12 + 511) / 512 * 512 = 512.
        const uint32_t raw = static_cast<uint32_t>((s.Bytes.size() + FileAlign - 1) / FileAlign * FileAlign);
        image.replace(header, std::strlen(s.Name), s.Name);
        Put32(image, header + 8, static_cast<uint32_t>(s.Bytes.size()));
        Put32(image, header + 12, s.Rva);
        Put32(image, header + 16, raw);
        // The image ends where this section's bytes will begin, so its size must be read before
        // they are appended below.
        Put32(image, header + 20, static_cast<uint32_t>(image.size()));
        Put32(image, header + 36, 0x40000040);
        // The padding keeps the image a multiple of FileAlign, so the next section starts on a
        // block of its own.
        image += s.Bytes + std::string(raw - s.Bytes.size(), '\0');
        // The last section decides the final value, so sections must be listed by ascending
        // address. For the relocations at 0x4000 it is 0x5000.
        end = s.Rva + (static_cast<uint32_t>(s.Bytes.size()) + SectionAlign - 1) / SectionAlign * SectionAlign;
        if (static_cast<int>(i) == resourceIndex) {
            // Directory 2 is the resource directory and directory 5 below is the base relocations,
            // each an address followed by a size.
            Put32(image, Optional + 112 + 2 * 8, s.Rva);
            Put32(image, Optional + 112 + 2 * 8 + 4, static_cast<uint32_t>(s.Bytes.size()));
        }
        if (static_cast<int>(i) == relocIndex) {
            Put32(image, Optional + 112 + 5 * 8, s.Rva);
            Put32(image, Optional + 112 + 5 * 8 + 4, static_cast<uint32_t>(s.Bytes.size()));
        }
    }
    Put32(image, Optional + 56, end);
    // A made-up size of initialised data. The test of new resources looks at how far it moves, not
    // at whether it matches the sections.
    Put32(image, Optional + 8, 0x1234);
    return image;
}

Pack::ResourceTree StubResources() {
    Pack::ResourceTree tree;
    tree.Put(RT::RcData, ResourceId::Named("LOCALIZATIONS"), 0x409, Pack::ResourceData::Of("packs"));
    // COVER is there to be found unchanged after a rewrite, while the two icon entries are there
    // to be replaced by PutIcon.
    tree.Put(RT::RcData, ResourceId::Named("COVER"), 0x409, Pack::ResourceData::Of(std::string(3000, 'c')));
    tree.Put(RT::Icon, ResourceId::Numbered(1), 0x409, Pack::ResourceData::Of("old icon"));
    tree.Put(RT::GroupIcon, ResourceId::Numbered(1), 0x409, Pack::ResourceData::Of("old group"));
    return tree;
}

std::string ResourceSection(const Pack::ResourceTree& tree, uint32_t rva) {
    // The layout needs the address because data entries in a resource section hold addresses in
    // the loaded image, not offsets in the section. The same address must be used to read it back.
    const Pack::ResourceLayout layout = Pack::LayoutResourceSection(tree, rva);
    std::string bytes = layout.Header;
    for (const auto& [offset, data] : layout.Data) {
        // Fills the gap up to the next piece of data with zeros. This relies on ascending offsets,
        // since a smaller one would cut off what is already written.
        bytes.resize(offset, '\0');
        bytes += data->Bytes;
    }
    return bytes;
}

// The explicit length keeps the zero bytes; without it the string would end at the very first one.
const std::string RelocBlock = std::string("\x00\x10\x00\x00\x0C\x00\x00\x00\x08\xA0\x00\x00", 12);

std::string Stub() {
    // In the file the headers take 0x200 bytes and the code is padded to 0x400, so the resources
    // start at 0x600. In memory they have 0x2000 bytes before the relocations at 0x4000, enough
    // for the 3000 bytes of COVER and the small entries.
    return Image({{".text", 0x1000, std::string(0x300, '\x90')},
                  {".rsrc", 0x2000, ResourceSection(StubResources(), 0x2000)},
                  {".reloc", 0x4000, RelocBlock}},
                 1, 2);
}

Pack::ResourceData Bytes(const char* text) { return Pack::ResourceData::Of(text); }

// Works on its own copy and always writes 32 bits. At Pe + 4 that also clears the section count
// behind the machine field, so the 32-bit case depends on the machine being judged first.
std::string changed(std::string image, size_t at, uint32_t value) {
    Put32(image, at, value);
    return image;
}

TEST(ResourceTree, ALaidOutSectionReadsBackInDirectoryOrder) {
    Pack::ResourceTree tree;
    tree.Put(RT::RcData, ResourceId::Named("program"), 0, Bytes("zip"));
    tree.Put(RT::RcData, ResourceId::Named("Applogo"), 0x409, Bytes("png"));
    tree.Put(RT::RcData, ResourceId::Numbered(7), 0x407, Bytes("seven"));
    tree.Put(RT::Version, ResourceId::Numbered(1), 0x409, Bytes("version"));
    // An entry without any data must survive as well and not vanish from the tree.
    tree.Put(ResourceId::Named("CUSTOM"), ResourceId::Named("a"), 0, Bytes(""));
    const uint32_t rva = 0x5000;
    const std::string section = ResourceSection(tree, rva);
    const Pack::ResourceTree back = Pack::ParseResourceSection(section, rva, Pack::Exit::Stub, "test");
    std::vector<std::string> order;
    for (const auto& [type, names] : back.Types())
        for (const auto& [name, languages] : names)
            for (const auto& [language, data] : languages)
                order.push_back(type.Text() + "/" + name.Text() + "/" + std::to_string(language) + "=" + data.Bytes);
    // Names come back in upper case, and they come before numbers at each level. Types 10 and 16
    // are RCDATA and version, and the languages 0x409, 0x407 and 0 print as 1033, 1031 and 0.
    EXPECT_EQ(order, (std::vector<std::string>{"CUSTOM/A/0=", "#10/APPLOGO/1033=png", "#10/PROGRAM/0=zip",
                                               "#10/#7/1031=seven", "#16/#1/1033=version"}));
    // The root table: one named type, then the numbered ones, ascending.
    EXPECT_EQ(U16(section, 12), 1u);
    EXPECT_EQ(U16(section, 14), 2u);
    // A table has a 16-byte header and entries of 8 bytes. The high bit of an entry's first field
    // says that the rest is the offset of a name; without it the field is the number itself, as in
    // the second entry at 24.
    EXPECT_NE(U32(section, 16) & 0x80000000u, 0u) << "the first entry names its type";
    EXPECT_EQ(U32(section, 16 + 8), 10u);
}

TEST(ResourceTree, DamagedSectionsAreRefused) {
    Pack::ResourceTree tree;
    // With a single resource each of the three tables has one entry, which gives the fixed offsets
    // used by the cases below. Reading the section as if it lay at 0x2000 leaves its data
    // addresses below its own start.
    tree.Put(RT::RcData, ResourceId::Named("PROGRAM"), 0, Bytes("zip"));
    const std::string good = ResourceSection(tree, 0x1000);
    const struct { const char* label; std::string bytes; uint32_t rva; } cases[] = {
        {"cut short", good.substr(0, 20), 0x1000},
        {"data before the section", good, 0x2000},
        {"a directory where data belongs", [&] {
             std::string b = good;
             // Root table and entry, type table and entry, name table and entry: its offset.
             const size_t languageEntry = 3 * (16 + 8) - 8;
             // The entry is at 3 * 24 - 8 = 64 and its offset field at 68. The high bit there
             // announces another table, which is not allowed below the language level.
             Put32(b, languageEntry + 4, U32(b, languageEntry + 4) | 0x80000000u);
             return b;
         }(), 0x1000},
        {"a name beyond the end", [&] {
             std::string b = good;
             // The root table takes 24 bytes and the type table's header 16, so this is the name
             // field at 40. It now points to a name at 0xFFFF, far past the end of the section.
             Put32(b, 16 + 8 + 16, 0x80000000u | 0xFFFF);
             return b;
         }(), 0x1000},
    };
    for (const auto& c : cases)
        EXPECT_THROW(Pack::ParseResourceSection(c.bytes, c.rva, Pack::Exit::Stub, "test"), Pack::PackError) << c.label;
}

TEST(PeImage, NewResourcesGoInAndTheRelocationsMoveBehindThem) {
    const std::string stub = Stub();
    const uint32_t oldRsrcRawSize = U32(stub, Sections + 40 + 16);
    Pack::PeImage image(stub, "stub.exe");
    ASSERT_NE(image.Resources().Find(RT::RcData, ResourceId::Named("LOCALIZATIONS")), nullptr);
    image.Resources().Put(RT::RcData, ResourceId::Named("PROGRAM"), 0x409, Pack::ResourceData::Of(std::string(20000, 'p')));
    Pack::StringSink sink;
    image.Write(sink);
    const std::string& out = sink.Bytes;

    // Read back from outside: the sections, the directories, the checksum.
    ASSERT_EQ(U16(out, Pe + 6), 3u);
    const uint32_t rsrcRva = U32(out, Sections + 40 + 12), rsrcSize = U32(out, Sections + 40 + 8);
    const uint32_t rsrcRaw = U32(out, Sections + 40 + 20), rsrcRawSize = U32(out, Sections + 40 + 16);
    const uint32_t relocRva = U32(out, Sections + 80 + 12), relocRaw = U32(out, Sections + 80 + 20);
    EXPECT_EQ(rsrcRva, 0x2000u);
    EXPECT_GT(rsrcSize, 20000u);
    EXPECT_EQ(rsrcRawSize % FileAlign, 0u);
    EXPECT_EQ(relocRva, (0x2000 + rsrcSize + SectionAlign - 1) / SectionAlign * SectionAlign);
    EXPECT_EQ(relocRaw, rsrcRaw + rsrcRawSize);
    EXPECT_EQ(out.substr(relocRaw, RelocBlock.size()), RelocBlock) << "the relocations are moved as they are";
    EXPECT_EQ(U32(out, Optional + 112 + 5 * 8), relocRva) << "and their directory follows them";
    EXPECT_EQ(U32(out, Optional + 112 + 2 * 8), rsrcRva);
    EXPECT_EQ(U32(out, Optional + 112 + 2 * 8 + 4), rsrcSize);
    EXPECT_EQ(U32(out, Optional + 56), relocRva + SectionAlign) << "size of image";
    EXPECT_EQ(U32(out, Optional + 8), 0x1234u - oldRsrcRawSize + rsrcRawSize) << "initialised data grows with the section";
    EXPECT_EQ(out.size(), relocRaw + FileAlign);
    EXPECT_EQ(out.substr(0x200, 0x300), std::string(0x300, '\x90')) << "code untouched";
    std::string zeroed = out;
    Put32(zeroed, Optional + 64, 0);
    EXPECT_EQ(U32(out, Optional + 64), Pack::PeChecksum(zeroed));

    const Pack::PeImage again(out, "packed.exe");
    const auto* program = again.Resources().Find(RT::RcData, ResourceId::Named("PROGRAM"));
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->Bytes, std::string(20000, 'p'));
    EXPECT_EQ(again.Resources().Find(RT::RcData, ResourceId::Named("COVER"))->Bytes, std::string(3000, 'c'));
}

TEST(PeImage, ProgramsItCannotChangeSafelyAreRefused) {
    // Directory 4 holds the signature, and a size there is enough to count as signed. The damaged
    // case follows the second section header to the raw offset of the resources, 0x600, and
    // replaces the offset field of the first root entry at 0x614 with one far outside the section.
    const struct { const char* label; std::string image; const char* reason; } cases[] = {
        {"not MZ", "ZM" + Stub().substr(2), "no MZ header"},
        {"32-bit", changed(Stub(), Pe + 4, 0x014C), "not a 64-bit"},
        {"PE32 header", changed(Stub(), Optional, 0x10B), "PE32+"},
        {"signed", changed(Stub(), Optional + 112 + 4 * 8 + 4, 0x100), "signed"},
        {"an overlay", Stub() + "appended", "overlay"},
        {"code after the resources",
         Image({{".rsrc", 0x1000, ResourceSection(StubResources(), 0x1000)}, {".text", 0x3000, "code"}}, 0, -1),
         "other than the base relocations"},
        {"no resources", Image({{".text", 0x1000, "code"}}, -1, -1), "no resource section"},
        {"cut short", Stub().substr(0, 0x300), "cut short"},
        {"damaged resources", changed(Stub(), U32(Stub(), Sections + 40 + 20) + 16 + 4, 0x7FFFFFF0), "damaged"},
    };
    for (const auto& c : cases) {
        try {
            // The constructor does the checking, so a bad program is refused before its resources
            // can be touched or anything is written.
            Pack::PeImage image(c.image, "stub.exe");
            ADD_FAILURE() << c.label << ": accepted";
        } catch (const Pack::PackError& e) {
            EXPECT_EQ(e.Code, Pack::Exit::Stub) << c.label;
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.label << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find("stub.exe"), std::string::npos) << e.what();
        }
    }
}

// The blocks of a version resource: key -> (value bytes), walked as Windows walks them.
void Walk(std::string_view block, const std::string& path, std::map<std::string, std::string>& out) {
    // A block starts with three 16-bit words: its whole length, the length of its value and its
    // type. The key follows at byte 6.
    const size_t length = U16(block, 0), valueLength = U16(block, 2), type = U16(block, 4);
    ASSERT_LE(length, block.size());
    std::string key;
    size_t at = 6;
    for (; U16(block, at); at += 2) key.push_back(static_cast<char>(U16(block, at)));
    // Skips the key's terminator and rounds up to a multiple of 4. For VS_VERSION_INFO, 15 letters
    // end at 36 and the value starts at 40.
    at = (at + 2 + 3) / 4 * 4;
    const size_t valueBytes = type == 1 ? valueLength * 2 : valueLength;
    out[path + "/" + key] = std::string(block.substr(at, valueBytes));
    at = (at + valueBytes + 3) / 4 * 4;
    while (at < length) {
        const size_t child = U16(block, at);
        // A child of length 0 would leave the position where it is, and the loop would never end.
        ASSERT_GT(child, 0u);
        Walk(block.substr(at, child), path + "/" + key, out);
        at = (at + child + 3) / 4 * 4;
    }
}

std::string Utf16Z(const std::string& ascii) {
    std::string out;
    // Right for ASCII alone, where the upper byte of a UTF-16 unit is zero.
    for (char c : ascii) out += std::string{c, '\0'};
    return out + std::string(2, '\0');
}

TEST(VersionInfo, TheStringsAndTheFixedVersionAreWhereWindowsLooks) {
    const std::string resource = Pack::VersionResource(
        {{2, 5, 0, 17}}, {{"CompanyName", "Kestrel Works"}, {"ProductName", "Kestrel \xC3\xA9"}, {"FileVersion", "2.5.0.17"}});
    EXPECT_EQ(U16(resource, 0), resource.size());
    std::map<std::string, std::string> blocks;
    Walk(resource, "", blocks);
    const std::string fixed = blocks["/VS_VERSION_INFO"];
    ASSERT_EQ(fixed.size(), 52u);
    EXPECT_EQ(U32(fixed, 0), 0xFEEF04BDu);
    // Two parts share a 32-bit word, the first in the upper half: 2.5 is 0x00020005 and 0.17 is
    // 0x00000011. The file version stands at 8 and 12, the product version at 16 and 20.
    EXPECT_EQ(U32(fixed, 8), 0x00020005u);
    EXPECT_EQ(U32(fixed, 12), 0x00000011u);
    EXPECT_EQ(U32(fixed, 16), 0x00020005u);
    EXPECT_EQ(U32(fixed, 20), 0x00000011u);
    EXPECT_EQ(U32(fixed, 36), 1u) << "an application";
    // The table's name joins the language 0409 and the code page 04B0, and the Translation value
    // below must list the same pair.
    const std::string table = "/VS_VERSION_INFO/StringFileInfo/040904B0/";
    EXPECT_EQ(blocks[table + "CompanyName"], Utf16Z("Kestrel Works"));
    EXPECT_EQ(blocks[table + "FileVersion"], Utf16Z("2.5.0.17"));
    // The first 16 bytes are the eight ASCII characters without their terminator. The two UTF-8
    // bytes of the last letter must become the single unit 0x00E9, followed by the terminator.
    EXPECT_EQ(blocks[table + "ProductName"], Utf16Z("Kestrel ").substr(0, 16) + std::string("\xE9\0\0\0", 4));
    EXPECT_EQ(blocks["/VS_VERSION_INFO/VarFileInfo/Translation"], std::string("\x09\x04\xB0\x04", 4));
}

std::string IcoFile(const std::vector<std::string>& images) {
    std::string ico(6, '\0');
    Put16(ico, 2, 1);
    Put16(ico, 4, static_cast<uint32_t>(images.size()));
    // Image data starts behind the 6-byte header and all the 16-byte entries, so with two images
    // the first lies at 38.
    size_t offset = 6 + 16 * images.size();
    for (size_t i = 0; i < images.size(); ++i) {
        std::string entry(16, '\0');
        entry[0] = static_cast<char>(16 << i);
        entry[1] = static_cast<char>(16 << i);
        Put16(entry, 4, 1);
        Put16(entry, 6, 32);
        Put32(entry, 8, static_cast<uint32_t>(images[i].size()));
        Put32(entry, 12, static_cast<uint32_t>(offset));
        ico += entry;
        offset += images[i].size();
    }
    for (const auto& image : images) ico += image;
    return ico;
}

TEST(IconFile, ImagesBecomeNumberedIconsAndTheGroupPointsAtThem) {
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels";
    std::string bitmap(60, '\0');
    // A bitmap in an icon starts with its header size, 40, which tells it from a PNG and its
    // signature.
    Put32(bitmap, 0, 40);
    const Pack::IconResources icon = Pack::ReadIconFile(IcoFile({png, bitmap}), "app.ico");
    ASSERT_EQ(icon.Images.size(), 2u);
    EXPECT_EQ(icon.Images[0], png);
    EXPECT_EQ(icon.Images[1], bitmap);
    // Group entries have 14 bytes instead of 16, because the 4-byte file offset gives way to a
    // 2-byte icon number. Those numbers, 1 and 2, are checked at byte 12 of each entry.
    ASSERT_EQ(icon.Group.size(), 6u + 2 * 14);
    EXPECT_EQ(U16(icon.Group, 4), 2u);
    EXPECT_EQ(static_cast<unsigned char>(icon.Group[6]), 16u);
    EXPECT_EQ(U32(icon.Group, 6 + 8), png.size());
    EXPECT_EQ(U16(icon.Group, 6 + 12), 1u);
    EXPECT_EQ(U16(icon.Group, 6 + 14 + 12), 2u);

    Pack::ResourceTree tree = StubResources();
    // The tree now holds old icons 1 and 9. The new ones are 1 and 2, so a count of two shows that
    // 9 was removed and not just that 1 was overwritten.
    tree.Put(RT::Icon, ResourceId::Numbered(9), 0x409, Bytes("another old one"));
    Pack::PutIcon(tree, icon, 0x409);
    EXPECT_EQ(tree.Types().at(RT::Icon).size(), 2u) << "the stub's icons are gone";
    EXPECT_EQ(tree.Find(RT::Icon, ResourceId::Numbered(2))->Bytes, bitmap);
    EXPECT_EQ(tree.Find(RT::GroupIcon, ResourceId::Numbered(1))->Bytes, icon.Group);
}

TEST(IconFile, FilesThatAreNotIconsAreRefused) {
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels";
    std::string outside = IcoFile({png});
    // The field at 12 of the first entry is the image's offset; 5000 lies far beyond this file of
    // 36 bytes.
    Put32(outside, 6 + 12, 5000);
    // The group without images is a valid header with a count of 0. The cut at 10 bytes falls
    // inside the first entry, which runs from 6 to 22.
    const struct { const char* label; std::string bytes; const char* reason; } cases[] = {
        {"a PNG file", png, "no .ico header"},
        {"no images", IcoFile({}), "no images"},
        {"an image outside the file", outside, "outside the file"},
        {"an image of neither kind", IcoFile({"GIF89a-----"}), "neither PNG nor a bitmap"},
        {"cut short", IcoFile({png}).substr(0, 10), "cut short"},
    };
    for (const auto& c : cases) {
        try {
            Pack::ReadIconFile(c.bytes, "app.ico");
            ADD_FAILURE() << c.label << ": accepted";
        } catch (const Pack::PackError& e) {
            EXPECT_EQ(e.Code, Pack::Exit::InputFile);
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.label << ": " << e.what();
        }
    }
}

}  // namespace
