/*
 * Builds a zip of language pages from a folder of JSON files, after checking them against the
 * English pages of an existing pack. EnglishPages unpacks that reference through PackReader and
 * ReadPage; CompileLanguagePack gathers the faults of all files and, only when there are none,
 * encodes the pages and writes the archive. The reference, not the JSON, sets the order of pages
 * and keys in the result. ReadPage and EncodePage share one layout, so a change to either needs
 * its counterpart in the other.
 */
#include "LanguagePacks.h"
#include "Binary.h"
#include "Json.h"
#include "VersionInfo.h"
#include "ZipWriter.h"
#include <zlib.h>
#include <algorithm>
#include <cctype>
#include <map>
#include <system_error>

namespace Pack {

namespace {

std::string Utf8(std::u16string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t code = text[i];
        // A surrogate pair is joined into one code point, and ++i consumes its second half; a unit
        // without a partner is passed on alone.
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
        AppendUtf8(out, code);
    }
    return out;
}

// Reads the entries of the stub's pack: central directory, local headers, stored or deflated data.
class PackReader {
public:
    // Keeps only a view of zip, which must outlive the reader. Offsets are taken from the first
    // byte of the view, so the archive must begin there.
    PackReader(std::string_view zip, const std::string& origin) : FZip(zip), FOrigin(origin) {}

    std::vector<std::pair<std::string, std::string>> Entries() {
        if (FZip.size() < 22) Fail("too short for a zip archive");
        // The end record has 22 bytes and may be followed by a comment of up to 65535, so the
        // search starts 22 bytes before the end and moves back.
        size_t end = FZip.size() - 22;
        while (Get32(FZip, end) != 0x06054b50) {
            if (end == 0 || FZip.size() - end > 22 + 0xFFFF) Fail("no end of central directory");
            --end;
        }
        const size_t count = Get16(FZip, end + 10);
        size_t at = Get32(FZip, end + 16);
        std::vector<std::pair<std::string, std::string>> entries;
        for (size_t i = 0; i < count; ++i) {
            Need(at, 46);
            if (Get32(FZip, at) != 0x02014b50) Fail("a damaged central directory");
            // Sizes, method and CRC come from the central directory, because a zip's local header
            // may leave them zero and put them behind the data.
            const uint32_t method = Get16(FZip, at + 10), crc = Get32(FZip, at + 16), packed = Get32(FZip, at + 20),
                           size = Get32(FZip, at + 24), nameLength = Get16(FZip, at + 28),
                           skip = Get16(FZip, at + 30) + Get16(FZip, at + 32), local = Get32(FZip, at + 42);
            Need(at + 46, nameLength);
            std::string name(FZip.substr(at + 46, nameLength));
            at += 46 + nameLength + skip;
            Need(local, 30);
            // The name and extra lengths are read again from the local header, as its extra field
            // may differ in length from the one in the central directory.
            const size_t data = local + 30 + Get16(FZip, local + 26) + Get16(FZip, local + 28);
            Need(data, packed);
            // Tested before Inflate allocates size bytes; the limit is 64 MiB.
            if (size > (64u << 20)) Fail("an entry too large for a language page");
            if (method != 0 && method != 8) Fail("an entry neither stored nor deflated");
            std::string bytes = method == 0 ? std::string(FZip.substr(data, packed)) : Inflate(FZip.substr(data, packed), size);
            // The size test also catches a stored entry whose two sizes differ and a deflated one
            // that ends early.
            if (bytes.size() != size ||
                crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())) != crc)
                Fail("entry " + name + " does not match its CRC-32");
            entries.emplace_back(std::move(name), std::move(bytes));
        }
        return entries;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const {
        throw PackError(Exit::Stub, FOrigin + ": its language packs are damaged (" + what + ")");
    }
    void Need(size_t offset, size_t count) const {
        // Subtracting, instead of adding offset and count, keeps the test right where their sum
        // would wrap.
        if (offset > FZip.size() || count > FZip.size() - offset) Fail("an offset beyond the end");
    }
    // Inflates in one call into a buffer of the declared size. A stream that needs more room does
    // not reach Z_STREAM_END and fails; a shorter one is cut to what it produced, for Entries to
    // compare.
    std::string Inflate(std::string_view data, size_t size) const {
        std::string out(size, '\0');
        z_stream s{};
        // A negative window size makes zlib expect raw deflate data, as zip holds it, without a
        // zlib header.
        if (inflateInit2(&s, -15) != Z_OK) Fail("zlib cannot start");
        s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        s.avail_in = static_cast<uInt>(data.size());
        s.next_out = reinterpret_cast<Bytef*>(out.data());
        s.avail_out = static_cast<uInt>(out.size());
        const int result = inflate(&s, Z_FINISH);
        const size_t produced = s.total_out;
        // Ended before the result is tested, so the throw does not leak zlib's state.
        inflateEnd(&s);
        if (result != Z_STREAM_END) Fail("an entry that does not inflate");
        out.resize(produced);
        return out;
    }
    std::string_view FZip;
    std::string FOrigin;
};

LanguagePage ReadPage(std::string_view bytes, const std::string& origin, const std::string& name) {
    LanguagePage page;
    size_t at = 0;
    const auto text = [&]() {
        if (bytes.size() - at < 4) throw PackError(Exit::Stub, origin + ": language page " + name + " is cut short");
        const size_t units = Get32(bytes, at);
        at += 4;
        // Halving what is left, instead of doubling units, cannot overflow on a damaged length:
        // with 6 bytes left, 3 units fit and 4 are refused.
        if ((bytes.size() - at) / 2 < units)
            throw PackError(Exit::Stub, origin + ": language page " + name + " is cut short");
        std::u16string value;
        for (size_t i = 0; i < units; ++i) value.push_back(static_cast<char16_t>(Get16(bytes, at + 2 * i)));
        at += 2 * units;
        return Utf8(value);
    };
    while (at < bytes.size()) {
        // The key is read in a statement of its own because both reads move at, and the order in
        // which arguments are evaluated is not fixed.
        std::string key = text();
        page.emplace_back(std::move(key), text());
    }
    return page;
}

// The length counts UTF-16 units, not bytes: the key "ok" becomes 02 00 00 00 6F 00 6B 00.
// Shifting out single bytes makes the result little-endian on any machine.
std::string EncodePage(const LanguagePage& page) {
    std::string out;
    const auto put = [&](const std::string& utf8) {
        const std::u16string text = Utf16(utf8);
        const auto units = static_cast<uint32_t>(text.size());
        for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((units >> shift) & 0xFF));
        for (char16_t c : text) {
            out.push_back(static_cast<char>(c & 0xFF));
            out.push_back(static_cast<char>(c >> 8));
        }
    };
    for (const auto& [key, text] : page) {
        put(key);
        put(text);
    }
    return out;
}

bool IsCode(const std::string& code) {
    return code.size() == 2 && std::all_of(code.begin(), code.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

}  // namespace

std::vector<std::string> FormatSpecifiers(std::string_view text) {
    static constexpr std::string_view flags = "-+ #0123456789.*:";
    std::vector<std::string> found;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        size_t end = i + 1;
        while (end < text.size() && flags.find(text[end]) != std::string_view::npos) ++end;
        if (end < text.size() && (std::isalpha(static_cast<unsigned char>(text[end])) || text[end] == '%')) {
            found.emplace_back(text.substr(i, end - i + 1));
            // Going on behind the specifier keeps the second sign of "%%" from starting another
            // one: "%%d" gives "%%" alone.
            i = end;
        }
    }
    return found;
}

LanguagePages EnglishPages(std::string_view pack, const std::string& origin) {
    LanguagePages pages;
    for (const auto& [name, bytes] : PackReader(pack, origin).Entries()) {
        // The 10 is the length of "en/" and ".locbin" together, so the page name has at least one
        // character: "en/DIALOGS.locbin" gives "DIALOGS". The marker "en.locbin" already fails the
        // first test.
        if (name.rfind("en/", 0) != 0 || name.size() <= 10 || name.substr(name.size() - 7) != ".locbin") continue;
        const std::string page = name.substr(3, name.size() - 10);
        pages.emplace_back(page, ReadPage(bytes, origin, name));
    }
    if (pages.empty()) throw PackError(Exit::Stub, origin + ": its language packs hold no English pages");
    return pages;
}

std::string CompileLanguagePack(const fs::path& folder, const LanguagePages& reference, const fs::path& temporary) {
    const std::string where = PathToUtf8(folder);
    std::error_code error;
    std::vector<std::string> codes;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path name = it->path().filename();
        if (name.extension() != ".json") continue;
        codes.push_back(PathToUtf8(name.stem()));
    }
    if (error) throw PackError(Exit::InputFile, "Languages: cannot read " + where + ": " + error.message());
    // A directory is listed in no fixed order; sorting gives the entries of the pack a stable one.
    std::sort(codes.begin(), codes.end());

    // Faults in the sources are gathered instead of thrown, so one run shows the problems of all
    // files.
    std::vector<std::string> faults;
    std::map<std::string, std::map<std::string, std::map<std::string, std::string>>> texts;  // code, page, key
    if (std::find(codes.begin(), codes.end(), "en") == codes.end())
        faults.push_back(where + ": no en.json (English is every program's fallback)");
    for (const std::string& code : codes) {
        const std::string file = PathToUtf8(folder / PathFromUtf8(code + ".json"));
        if (!IsCode(code)) {
            faults.push_back(file + ": the name must be a two-letter language code (de.json, fr.json, ...)");
            continue;
        }
        JsonValue root;
        try {
            root = ParseJson(ReadWholeFile(folder / PathFromUtf8(code + ".json"), Exit::InputFile));
        } catch (const JsonError& e) {
            faults.push_back(file + " is not JSON: " + e.what());
            continue;
        }
        if (root.Type != JsonValue::Kind::Object) {
            faults.push_back(file + ": must hold an object of pages");
            continue;
        }
        auto& pages = texts[code];
        for (const auto& [page, keys] : root.Members) {
            const std::string& pageName = page;  // a lambda cannot capture a structured binding everywhere
            const auto known = std::find_if(reference.begin(), reference.end(),
                                            [&](const auto& p) { return p.first == pageName; });
            if (known == reference.end()) {
                faults.push_back(file + ": unknown page \"" + page + "\"");
                continue;
            }
            if (keys.Type != JsonValue::Kind::Object) {
                faults.push_back(file + ": page \"" + page + "\" must be an object of keys");
                continue;
            }
            for (const auto& [key, text] : keys.Members) {
                const std::string& keyName = key;
                const auto english = std::find_if(known->second.begin(), known->second.end(),
                                                   [&](const auto& entry) { return entry.first == keyName; });
                if (english == known->second.end()) {
                    faults.push_back(file + ": unknown key " + page + "@" + key);
                } else if (text.Type != JsonValue::Kind::String) {
                    faults.push_back(file + ": " + page + "@" + key + " must be a text");
                } else if (FormatSpecifiers(text.Text) != FormatSpecifiers(english->second)) {
                    // The order counts as well as the set: "%d %s" for an English "%s %d" would
                    // make a printf-style call read its arguments as the wrong types.
                    faults.push_back(file + ": " + page + "@" + key + " must keep the format specifiers of the English text \"" +
                                     english->second + "\"");
                } else {
                    // Only a text that passed the checks is stored, so the pass below counts just
                    // these as present.
                    pages[page][key] = text.Text;
                }
            }
        }
        // The opposite direction: the loop above finds what the file has too much, this one what
        // it lacks.
        for (const auto& [page, keys] : reference)
            for (const auto& [key, english] : keys)
                if (!pages.count(page) || !pages[page].count(key)) faults.push_back(file + ": missing key " + page + "@" + key);
    }
    if (!faults.empty()) {
        std::string message = "Languages: the texts in " + where + " do not fit the program:";
        for (size_t i = 0; i < faults.size() && i < 25; ++i) message += "\n  " + faults[i];
        if (faults.size() > 25) message += "\n  ... and " + std::to_string(faults.size() - 25) + " more";
        throw PackError(Exit::InputFile, message);
    }

    // The pages in the stub's order, then each language's marker.
    std::vector<std::string> data;
    std::vector<std::string> names;
    for (const std::string& code : codes) {
        for (const auto& [page, keys] : reference) {
            LanguagePage encoded;
            // With no faults left, each lookup finds its entry; a missing one would silently be
            // created here as an empty text.
            for (const auto& [key, english] : keys) encoded.emplace_back(key, texts[code][page][key]);
            names.push_back(code + "/" + page + ".locbin");
            data.push_back(EncodePage(encoded));
        }
        names.push_back(code + ".locbin");
        // The marker has no content, but needs its own element so that names[i] and data[i] still
        // belong together.
        data.emplace_back();
    }
    std::vector<ZipSource> entries;
    for (size_t i = 0; i < names.size(); ++i) entries.push_back(ZipSource::InMemory(names[i], data[i]));
    OutputFile out(temporary);
    WriteZip(entries, out);
    // What WriteZip wrote must have reached the file before it is read back by path.
    out.Flush();
    return ReadWholeFile(out.TemporaryPath(), Exit::Output);
}

}  // namespace Pack
