/*
 * Turns key texts into the bytes of the package resource and back, with one set of checks for both
 * directions. Encode and Decode walk GKeys in the same order, skip keys that are not stored and
 * pass each text to ValueProblem, which tests size, UTF-8 and type before the rule of the key. The
 * problem functions return an empty string for a good value, else a phrase that Encode and Decode
 * put behind the key's name. Values keeps only texts; its typed reads interpret them again on each
 * call and throw Error if that fails.
 */
#include "PackageValues.h"
#include "Core.Bytes.h"
#include <zlib.h>
#include <algorithm>
#include <cstring>

namespace Package {

namespace {

// What each Type of the key table stands for.
struct TypeDesc {
    Type T;
    // Filled for Type::Choice only. It views one of the constexpr name arrays, so it owns nothing
    // and stays valid for the whole run.
    std::span<const std::string_view> Choices;
};
namespace Types {
constexpr TypeDesc Text{Type::Text, {}};
constexpr TypeDesc Path{Type::Path, {}};
constexpr TypeDesc Boolean{Type::Boolean, {}};
constexpr TypeDesc Version{Type::Version, {}};
constexpr TypeDesc TInstallSupport{Type::Choice, InstallSupportNames};
constexpr TypeDesc Compression{Type::Choice, CompressionNames};
constexpr TypeDesc File{Type::File, {}};
}  // namespace Types
namespace Receivers {
constexpr bool Uninstaller = true;
constexpr bool InstallerOnly = false;
}  // namespace Receivers
// A null fallback is the mark of a required key: KeyInfo::Required() tests Default for nullptr.
constexpr const char* Required = nullptr;

// A type word of the table picks a TypeDesc, which supplies both the Type and its choices. The
// key's identifier becomes its stored name through #key, so renaming a key makes Decode refuse
// packages written before.
#define VELS_PACKAGE_KEY_INFO(key, type, check, installer, uninstaller, fallback)                       \
    KeyInfo{#key, Types::type.T, Types::type.Choices, Check::check, Place::installer, Receivers::uninstaller, \
            fallback},
// The Key enumeration is generated from the same list, so row i describes the key with the value
// i. Info, Encode and Decode index by that.
const KeyInfo GKeys[] = {VELS_PACKAGE_KEYS(VELS_PACKAGE_KEY_INFO)};
#undef VELS_PACKAGE_KEY_INFO
static_assert(std::size(GKeys) == KeyCount);

// An array of characters without a closing zero, so sizeof Magic is exactly the 4 bytes written
// and compared.
constexpr char Magic[4] = {'V', 'P', 'K', 'G'};
// 4 bytes of magic, 2 of version, 2 of count, 4 of size and 4 of CRC make 16; the checksum covers
// what follows.
constexpr size_t HeaderSize = 16;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trimmed(std::string_view text) {
    size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
}

// Independent of the locale. Bytes outside a to z pass unchanged, so multi-byte UTF-8 characters
// stay intact.
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool StartsNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (AsciiUpper(text[i]) != AsciiUpper(prefix[i])) return false;
    return true;
}

// Takes an unsigned char because a UTF-8 byte from 0x80 up is negative in a signed char and would
// count as below 0x20.
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

constexpr std::string_view ForbiddenInNames = "<>:\"/\\|?*";

std::string Quoted(char c) { return std::string("'") + c + "'"; }

// The parts of a path split at '\' and '/'.
std::vector<std::string_view> PathParts(std::string_view path) {
    // The parts are views into path, which must outlive them. Empty parts are kept: "C:\" gives
    // "C:" and "", and an empty path gives one empty part, so callers may use front() without a
    // test.
    std::vector<std::string_view> parts;
    size_t start = 0;
    // Runs one step past the last character, so that the final part is pushed although no
    // delimiter follows it.
    for (size_t i = 0; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '\\' || path[i] == '/') {
            parts.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    return parts;
}

std::string PartProblem(std::string_view part) {
    // WindowsNameProblem would refuse both for their last dot; tested here first, they get a
    // reason that fits a path.
    if (part == "." || part == "..") return "holds a \"" + std::string(part) + "\" part";
    return WindowsNameProblem(part);
}

// "bin\app.exe" passes as two good parts. "C:\app.exe" needs no test of its own: its first part
// fails on the colon.
std::string RelativePathProblem(std::string_view text) {
    if (text.empty()) return "must not be empty";
    if (text.front() == '\\' || text.front() == '/') return "must be relative to the install folder";
    for (std::string_view part : PathParts(text)) {
        if (part.empty()) return "holds an empty part (two delimiters in a row, or one at the end)";
        if (std::string problem = PartProblem(part); !problem.empty())
            return "\"" + std::string(part) + "\" " + problem;
    }
    return {};
}

// The first part is judged only by its form, as one of three kinds of root; the parts after it
// must be valid Windows names.
std::string FolderProblem(std::string_view text) {
    if (Trimmed(text).empty()) return "must not be empty";
    std::vector<std::string_view> parts = PathParts(text);
    const std::string_view root = parts.front();
    // Needs something between two percent signs and no third sign: "%APPDATA%" passes, "%%" is too
    // short, and in "%A%B%" the second sign comes before the end.
    const bool placeholder = root.size() >= 3 && root.front() == '%' && root.back() == '%' &&
                             root.find('%', 1) == root.size() - 1;
    // The prefix has 6 characters, so a longer root means that a folder name follows it.
    const bool shellFolder = StartsNoCase(root, "shell:") && root.size() > 6;
    // The drive must be followed by a delimiter: "C:\" splits into two parts and passes, "C:" is
    // one part and fails.
    const bool drive = root.size() == 2 && root[1] == ':' && AsciiUpper(root[0]) >= 'A' && AsciiUpper(root[0]) <= 'Z' &&
                       parts.size() > 1;
    if (!placeholder && !shellFolder && !drive)
        return "must be an absolute folder: start it with a placeholder such as %PROGRAMFILES% or with a drive "
               "(C:\\)";
    if (parts.back().empty()) parts.pop_back();  // a trailing delimiter
    // Starts behind the root, whose colon would fail the name check. Only one trailing delimiter
    // was dropped above, so "C:\a\\" still has an empty part here and is refused.
    for (size_t i = 1; i < parts.size(); ++i) {
        if (parts[i].empty()) return "holds two delimiters in a row";
        if (std::string problem = PartProblem(parts[i]); !problem.empty())
            return "\"" + std::string(parts[i]) + "\" " + problem;
    }
    return {};
}

std::string LinkProblem(std::string_view text) {
    if (text.empty()) return {};
    for (std::string_view scheme : {"https://", "http://", "mailto:"})
        if (StartsNoCase(text, scheme)) {
            if (text.size() == scheme.size()) return "names no address after " + std::string(scheme);
            if (std::any_of(text.begin(), text.end(), [](char c) { return IsBlank(c); }))
                return "must not hold blanks (write them as %20)";
            return {};
        }
    return "must be empty or start with https://, http:// or mailto:";
}

std::string AppModelIdProblem(std::string_view text) {
    if (text.empty()) return {};
    // Counts UTF-16 units, not bytes: "é" takes two bytes but counts as 1, a four-byte character
    // counts as 2.
    if (Utf16Length(text) > 128) return "must be at most 128 characters long";
    if (text.find("..") != std::string_view::npos) return "must not hold \"..\"";
    for (char c : text) {
        if (IsBlank(c)) return "must not hold blanks";
        if (ForbiddenInNames.find(c) != std::string_view::npos) return "must not hold the character " + Quoted(c);
    }
    return {};
}

std::string CheckProblem(Check rule, std::string_view text) {
    switch (rule) {
        case Check::Any:
            return {};
        case Check::NotEmpty:
            return Trimmed(text).empty() ? "must not be empty" : std::string();
        case Check::FileName:
            // Tested before the blanks at the ends, so a text of blanks alone is reported as
            // empty.
            if (Trimmed(text).empty()) return "must not be empty";
            if (Trimmed(text) != text) return "must not start or end with a blank";
            for (char c : text)
                if (ForbiddenInNames.find(c) != std::string_view::npos)
                    return "names the uninstall record and the shortcut files: it cannot hold the character " +
                           Quoted(c);
            return {};
        case Check::RelativePath:
            return RelativePathProblem(text);
        case Check::AppModelID:
            return AppModelIdProblem(text);
        case Check::Link:
            return LinkProblem(text);
        case Check::Folder:
            return FolderProblem(text);
    }
    // Reached only with a value outside the enumeration; the text is then refused, not let
    // through.
    return "has an unknown check";
}

// Shifts make the order low byte first on any host: 0x1234 is written as 34 12.
void PutU16(std::string& out, uint16_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

void PutU32(std::string& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

uint32_t Crc(std::string_view bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes at most 4 GiB a call; a package is a few KiB.
    return static_cast<uint32_t>(crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// Reads the resource front to back; every read is bounds-checked.
class Reader {
public:
    // Keeps a view, not a copy: the bytes must outlive the reader and the views that Bytes()
    // returns.
    explicit Reader(std::string_view bytes) : FBytes(bytes) {}
    uint32_t U8() { return Take(1)[0]; }
    uint32_t U16() { return Core::ReadU16(Take(2)); }
    uint32_t U32() { return Core::ReadU32(Take(4)); }
    std::string_view Bytes(size_t count) { return {reinterpret_cast<const char*>(Take(count)), count}; }
    size_t Left() const { return FBytes.size() - FPos; }

private:
    const unsigned char* Take(size_t count) {
        // Compares with what is left instead of adding count to FPos, a sum that could wrap. FPos
        // moves only after this test, so it never passes the end and Left() cannot underflow.
        if (count > Left()) throw Error("the package resource is cut short");
        const auto* p = reinterpret_cast<const unsigned char*>(FBytes.data()) + FPos;
        FPos += count;
        return p;
    }
    std::string_view FBytes;
    size_t FPos = 0;
};

}  // namespace

const KeyInfo& Info(Key key) { return GKeys[static_cast<size_t>(key)]; }

std::span<const KeyInfo> Keys() { return GKeys; }

std::optional<Key> FindKey(std::string_view name) {
    for (size_t i = 0; i < KeyCount; ++i)
        if (GKeys[i].Name == name) return static_cast<Key>(i);
    return std::nullopt;
}

std::string Version::Text() const {
    return std::to_string(Parts[0]) + "." + std::to_string(Parts[1]) + "." + std::to_string(Parts[2]) + "." +
           std::to_string(Parts[3]);
}

std::optional<Version> ParseVersion(std::string_view text) {
    Version version;
    // part is the number of finished parts and the next index into Parts; digits counts those of
    // the part being read.
    size_t part = 0, digits = 0;
    uint32_t value = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '.') {
            // No digits means an empty text or a dot at the start, at the end or next to another.
            // The test for 4 stops a fifth part before it is written past the end of Parts.
            if (digits == 0 || part == 4) return std::nullopt;
            version.Parts[part++] = value;
            value = 0;
            digits = 0;
            continue;
        }
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + static_cast<uint32_t>(text[i] - '0');
        // Stopping above 65535 at every digit keeps the multiplication from overflowing. The digit
        // limit matters for leading zeros: "00007" is read as 7, "000007" is refused.
        if (++digits > 5 || value > 65535) return std::nullopt;
    }
    return version;
}

std::string WindowsNameProblem(std::string_view name) {
    if (name.empty()) return "is empty";
    for (char c : name) {
        if (IsControl(static_cast<unsigned char>(c))) return "holds a control character";
        if (ForbiddenInNames.find(c) != std::string_view::npos)
            return "holds the character " + Quoted(c) + ", which Windows does not allow in names";
    }
    // Needs the test for an empty name above, because back() on an empty view is undefined.
    if (name.back() == '.' || name.back() == ' ') return "ends with a dot or a blank, which Windows drops";
    // A device name stays one with any extension and with blanks before the dot ("NUL .txt").
    std::string base(name.substr(0, name.find('.')));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    std::transform(base.begin(), base.end(), base.begin(), AsciiUpper);
    static constexpr std::string_view devices[] = {"CON", "PRN", "AUX", "NUL"};
    bool reserved = std::find(std::begin(devices), std::end(devices), base) != std::end(devices);
    // "com1.log" has the base "COM1" and is refused; "COM0" fails the digit range and "COM10" the
    // length, so both pass.
    if (base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) && base[3] >= '1' && base[3] <= '9')
        reserved = true;
    if (reserved) return "is the reserved device name " + base + ", which Windows does not allow as a file name";
    return {};
}

bool IsUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char c = *p;
        size_t length;
        uint32_t code;
        if (c < 0x80) {
            ++p;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            length = 2, code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, code = c & 0x07;
        } else {
            return false;
        }
        // Makes sure the whole sequence lies inside the text before p[i] is read; a text cut in
        // the middle of a character fails here.
        if (static_cast<size_t>(end - p) < length) return false;
        for (size_t i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        // Indexed by length: the smallest code that needs that many bytes. The bytes C0 80 decode
        // to 0, which is below 0x80, so this overlong form is refused.
        static constexpr uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        p += length;
    }
    return true;
}

// Counts lead bytes and expects valid UTF-8; ValueProblem calls IsUtf8 before any rule that gets
// here.
size_t Utf16Length(std::string_view text) {
    size_t units = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) == 0x80) continue;  // a continuation byte
        units += (c & 0xF8) == 0xF0 ? 2 : 1;  // four-byte forms need a surrogate pair
    }
    return units;
}

std::string ValueProblem(Key key, std::string_view text) {
    const KeyInfo& info = Info(key);
    // The order matters: the size limit bounds the work of the later checks, and these may then
    // rely on valid UTF-8.
    if (text.size() > MaxValueBytes) return "is longer than " + std::to_string(MaxValueBytes) + " bytes";
    if (!IsUtf8(text)) return "is not valid UTF-8";
    switch (info.ValueType) {
        case Type::Boolean:
            return text == "true" || text == "false" ? std::string() : "must be true or false";
        case Type::Version:
            return ParseVersion(text) ? std::string()
                                      : "must be a version of one to four parts, each from 0 to 65535, like 1.3.0.0";
        case Type::Choice: {
            // An exact match, case included: "both" is refused where "Both" is a choice.
            if (std::find(info.Choices.begin(), info.Choices.end(), text) != info.Choices.end()) return {};
            std::string names;
            for (std::string_view name : info.Choices) names += (names.empty() ? "" : ", ") + std::string(name);
            return "must be one of " + names;
        }
        case Type::Text:
        case Type::Path:
        case Type::File:
            if (std::any_of(text.begin(), text.end(), [](char c) { return IsControl(static_cast<unsigned char>(c)); }))
                return "must not hold control characters (line breaks, tabs)";
            return CheckProblem(info.Rule, text);
    }
    return "has an unknown type";
}

// The reference points into this object and holds until the key is set again or the object is
// gone.
const std::string& Values::Text(Key key) const {
    const auto& text = FTexts[static_cast<size_t>(key)];
    if (!text) throw Error(std::string(Info(key).Name) + ": not set");
    return *text;
}

bool Values::Boolean(Key key) const {
    const std::string& text = Text(key);
    // Text has already thrown for an unset key, so this error always means a wrong type or a wrong
    // text. Set stores texts unchecked, hence the test of the text itself.
    if (Info(key).ValueType != Type::Boolean || (text != "true" && text != "false"))
        throw Error(std::string(Info(key).Name) + ": not a Boolean");
    return text == "true";
}

Version Values::VersionOf(Key key) const {
    const auto version = ParseVersion(Text(key));
    if (Info(key).ValueType != Type::Version || !version) throw Error(std::string(Info(key).Name) + ": not a version");
    return *version;
}

size_t Values::Choice(Key key) const {
    const KeyInfo& info = Info(key);
    const std::string& text = Text(key);
    // For a key of another type Choices is empty, so the search ends at end() and the read throws.
    const auto found = std::find(info.Choices.begin(), info.Choices.end(), text);
    if (info.ValueType != Type::Choice || found == info.Choices.end())
        throw Error(std::string(info.Name) + ": not one of its choices");
    return static_cast<size_t>(found - info.Choices.begin());
}

std::string Encode(const Values& values) {
    // Built before the header, which needs its final size and its CRC.
    std::string body;
    uint16_t count = 0;
    for (size_t i = 0; i < KeyCount; ++i) {
        const KeyInfo& info = GKeys[i];
        if (!info.Stored()) continue;
        const Key key = static_cast<Key>(i);
        if (!values.Has(key)) throw Error(std::string(info.Name) + ": not set");
        const std::string& text = values.Text(key);
        if (std::string problem = ValueProblem(key, text); !problem.empty())
            throw Error(std::string(info.Name) + ": " + problem);
        // The length goes into one byte, so a key name may have at most 255 characters. A name of
        // 7 and a value of 5 bytes take 1 + 7 + 4 + 5 = 17 bytes, which gives a resource of 33 if
        // it is the only value.
        body.push_back(static_cast<char>(info.Name.size()));
        body += info.Name;
        PutU32(body, static_cast<uint32_t>(text.size()));
        body += text;
        ++count;
    }
    std::string out(Magic, sizeof Magic);
    PutU16(out, FormatVersion);
    PutU16(out, count);
    PutU32(out, static_cast<uint32_t>(HeaderSize + body.size()));
    PutU32(out, Crc(body));
    return out + body;
}

Values Decode(std::string_view bytes) {
    Reader reader(bytes);
    // The size is tested first, so that memcmp and the header reads below stay inside the bytes.
    if (bytes.size() < HeaderSize || std::memcmp(bytes.data(), Magic, sizeof Magic) != 0)
        throw Error("the package resource is not a package (no VPKG header)");
    reader.Bytes(sizeof Magic);
    const uint32_t version = reader.U16();
    // Checked before the other fields are used, because another format may lay them out
    // differently.
    if (version != FormatVersion)
        throw Error("the package has format " + std::to_string(version) + "; this program reads format " +
                    std::to_string(FormatVersion) + " (pack it with the VelsPack of this program)");
    const uint32_t count = reader.U16();
    const uint32_t size = reader.U32();
    const uint32_t crc = reader.U32();
    // Comes before the CRC, so a resource that was cut or extended is reported by its length and
    // not as a mismatch.
    if (size != bytes.size())
        throw Error("the package resource is " + std::to_string(bytes.size()) + " bytes long, its header says " +
                    std::to_string(size));
    if (Crc(bytes.substr(HeaderSize)) != crc) throw Error("the package resource is damaged (CRC-32 mismatch)");

    Values values;
    uint32_t seen = 0;
    for (size_t i = 0; i < KeyCount; ++i) {
        const KeyInfo& info = GKeys[i];
        if (!info.Stored()) continue;
        // The header's count is used up while the table still expects a key; without this test the
        // next read would run into the end and report a resource cut short.
        if (seen == count) throw Error("the package lacks the key " + std::string(info.Name));
        const std::string_view name = reader.Bytes(reader.U8());
        // Names are compared by position, not looked up, so a missing, foreign, repeated or
        // reordered key stops the read here.
        if (name != info.Name)
            throw Error("the package holds \"" + std::string(name) + "\" where " + std::string(info.Name) +
                        " belongs (packed for another version of this program)");
        const uint32_t length = reader.U32();
        if (length > MaxValueBytes) throw Error(std::string(info.Name) + ": the value is too long");
        const std::string_view text = reader.Bytes(length);
        const Key key = static_cast<Key>(i);
        // A matching CRC shows only that the bytes are unchanged; the value itself may still break
        // the rules of this program.
        if (std::string problem = ValueProblem(key, text); !problem.empty())
            throw Error(std::string(info.Name) + ": " + problem);
        values.Set(key, std::string(text));
        ++seen;
    }
    // A larger count means that the header announces further values; bytes left over mean data
    // behind the last one. Either way the package does not match the key table.
    if (seen != count || reader.Left() != 0) throw Error("the package holds more than the keys of this program");
    return values;
}

}  // namespace Package
