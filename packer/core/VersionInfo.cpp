/*
 * Builds the version resource from the inside out: each block is finished as a string of bytes,
 * its length filled in, before its parent copies it in as a child. The strings go into a table and
 * that into StringFileInfo, the translation into VarFileInfo, and both into the root, whose value
 * is the fixed version data.
 */
#include "VersionInfo.h"
#include "Binary.h"

namespace Pack {

namespace {

// Counts from the block's own start, which is enough because a parent places each child on a
// 4-byte boundary.
void Pad(std::string& out) {
    while (out.size() % 4) out.push_back('\0');
}
void PutText(std::string& out, std::u16string_view text) {
    for (char16_t c : text) Put16(out, static_cast<uint16_t>(c));
    Put16(out, 0);
}

// One block: its header, key, value and children; the length field covers all but trailing padding.
std::string Block(std::u16string_view key, uint16_t type, uint16_t valueLength, const std::string& value,
                  const std::vector<std::string>& children) {
    std::string out;
    // Holds the place of the length, known only at the end. For "Translation": 6 bytes of header
    // and 24 of key make 30, padded to 32; the 4-byte value gives a length of 36.
    Put16(out, 0);
    Put16(out, valueLength);
    Put16(out, type);
    PutText(out, key);
    Pad(out);
    out += value;
    for (const std::string& child : children) {
        Pad(out);
        out += child;
    }
    // Taken before the parent pads for the next child, so that padding is not counted.
    const size_t length = out.size();
    out[0] = static_cast<char>(length & 0xFF);
    out[1] = static_cast<char>(length >> 8);
    return out;
}

}  // namespace

std::u16string Utf16(std::string_view utf8) {
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
        uint32_t code = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
        // The bound on i + k keeps a sequence cut off at the end from reading past the text.
        // Example: E2 82 AC gives 2, then 0x82, then 0x20AC.
        for (size_t k = 1; k < length && i + k < utf8.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        if (code >= 0x10000) {
            // A surrogate pair: U+1F600 less 0x10000 is 0xF600, which gives D83D and DE00.
            out.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return out;
}

std::string VersionResource(const Package::Version& version,
                            const std::vector<std::pair<std::string, std::string>>& strings) {
    const auto& p = version.Parts;
    std::string fixed;
    Put32(fixed, 0xFEEF04BD);
    Put32(fixed, 0x00010000);
    for (int twice = 0; twice < 2; ++twice) {  // file version, then product version
        Put32(fixed, (p[0] << 16) | p[1]);
        Put32(fixed, (p[2] << 16) | p[3]);
    }
    Put32(fixed, 0x3F);
    Put32(fixed, 0);
    Put32(fixed, 0x00040004);
    Put32(fixed, 1);
    Put32(fixed, 0);
    Put32(fixed, 0);
    Put32(fixed, 0);

    std::vector<std::string> texts;
    for (const auto& [name, value] : strings) {
        const std::u16string text = Utf16(value);
        std::string data;
        PutText(data, text);
        // The length counts UTF-16 units with the zero: "1.0" gives 4, though it takes 8 bytes.
        texts.push_back(Block(Utf16(name), 1, static_cast<uint16_t>(text.size() + 1), data, {}));
    }
    const std::string table = Block(u"040904B0", 1, 0, {}, texts);
    const std::string stringInfo = Block(u"StringFileInfo", 1, 0, {}, {table});
    std::string translation;
    Put16(translation, 0x0409);
    Put16(translation, 1200);
    const std::string var = Block(u"Translation", 0, 4, translation, {});
    const std::string varInfo = Block(u"VarFileInfo", 1, 0, {}, {var});
    return Block(u"VS_VERSION_INFO", 0, static_cast<uint16_t>(fixed.size()), fixed, {stringInfo, varInfo});
}

}  // namespace Pack
