/*
 * Reads language packs and turns a page name and key into text. A reader fetches the raw page from
 * the zip archive, ReadLanguagePage decodes it, and TLanguageManager keeps the decoded entries for
 * later lookups. The fallback manager runs two such managers over one shared reader and asks the
 * second only when the first lacks the key. The placeholder functions find [[page@key]] references
 * and pass them to the manager, which takes the key first and the page second.
 */
#include "Vel.Languages.AppLocalizations.h"
#include "Core.Resources.h"
#include "Core.Zip.h"
#include <cstdint>

namespace Vel {

// ---- Page format ----

namespace {

// Walks forward through a page's bytes. FPos never exceeds the size, because each advance is
// checked first, so "size - FPos" cannot wrap.
class PageCursor {
public:
    explicit PageCursor(std::string_view bytes) : FBytes(bytes) {}

    bool AtEnd() const { return FPos >= FBytes.size(); }

    std::wstring ReadString(const wchar_t* what) {
        if (FBytes.size() - FPos < 4) Fail(what, L"length");
        const auto* p = reinterpret_cast<const uint8_t*>(FBytes.data() + FPos);
        // Built byte by byte, so neither alignment nor the machine's byte order matters. The bytes
        // 02 00 00 00 68 00 69 00 give length 2 and the text "hi", using 8 bytes.
        const uint32_t length = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
        // Advanced before the next check, so its error reports where the characters begin.
        FPos += 4;
        // Compared in code units, so a huge length cannot overflow the byte count.
        if (length > (FBytes.size() - FPos) / 2) Fail(what, L"characters");
        std::wstring text(length, L'\0');
        for (uint32_t i = 0; i < length; ++i) {
            const auto lo = static_cast<uint8_t>(FBytes[FPos + 2 * i]);
            const auto hi = static_cast<uint8_t>(FBytes[FPos + 2 * i + 1]);
            text[i] = static_cast<wchar_t>(lo | (hi << 8));
        }
        FPos += 2 * static_cast<size_t>(length);
        return text;
    }

private:
    [[noreturn]] void Fail(const wchar_t* what, const wchar_t* part) const {
        throw ELanguagePageError(L"Language page ends inside an entry: the " + std::wstring(what) + L" " + part +
                                 L" at byte " + std::to_wstring(FPos) + L" runs past the end (" +
                                 std::to_wstring(FBytes.size()) + L" bytes).");
    }

    std::string_view FBytes;
    size_t FPos = 0;
};

}  // namespace

std::vector<TLanguageEntry> ReadLanguagePage(std::string_view bytes) {
    std::vector<TLanguageEntry> entries;
    PageCursor cursor(bytes);
    // A page ending after a key fails in the second read, and the exception discards the entries
    // gathered so far.
    while (!cursor.AtEnd()) {
        TLanguageEntry entry;
        entry.ID = cursor.ReadString(L"key");
        entry.Value = cursor.ReadString(L"text");
        entries.push_back(std::move(entry));
    }
    return entries;
}

// ---- Placeholders ----

bool ParsePlaceholder(std::wstring_view text, std::wstring_view& page, std::wstring_view& key) {
    if (text.size() < 4 || !text.starts_with(L"[[") || !text.ends_with(L"]]")) return false;
    const std::wstring_view inner = text.substr(2, text.size() - 4);
    // The first '@' divides: "[[a@b@c]]" gives page "a" and key "b@c". Either part may be empty.
    // On failure page and key are left as they were.
    const size_t at = inner.find(L'@');
    if (at == std::wstring_view::npos) return false;
    page = inner.substr(0, at);
    key = inner.substr(at + 1);
    return true;
}

std::wstring ReplacePlaceholders(std::wstring_view text,
                                 const std::function<std::wstring(std::wstring_view page, std::wstring_view key)>& lookup) {
    std::wstring result;
    size_t pos = 0;
    while (true) {
        const size_t open = text.find(L"[[", pos);
        if (open == std::wstring_view::npos) break;
        const size_t close = text.find(L"]]", open);
        // An opening without a close ends the search; the final append copies it unchanged.
        if (close == std::wstring_view::npos) break;
        const size_t end = close + 2;
        const std::wstring_view span = text.substr(open, end - open);
        // For "Hi [[a@b]]!" open is 3, close 8 and end 10: "Hi " is copied, the looked-up text
        // follows, and the next search starts at "!".
        result.append(text.substr(pos, open - pos));
        std::wstring_view page, key;
        if (ParsePlaceholder(span, page, key))
            result.append(lookup(page, key));
        else
            result.append(span);
        pos = end;
    }
    result.append(text.substr(pos));
    return result;
}

// ---- Readers ----

TLanguageManagerZipReader::TLanguageManagerZipReader() = default;
// Defined here because the header only declares Core::ZipReader, and unique_ptr needs the complete
// type to delete it.
TLanguageManagerZipReader::~TLanguageManagerZipReader() = default;

void TLanguageManagerZipReader::SetZipFile(Core::ZipReader zip) {
    FZipFile = std::make_unique<Core::ZipReader>(std::move(zip));
}

std::optional<std::string> TLanguageManagerZipReader::ReadPage(std::wstring_view PageName, TLanguageISO639 Language) {
    if (!FZipFile) return std::nullopt;
    const std::wstring code = LanguageCodeText(Language);
    // For code "de", page "Main" is looked up as "de/Main.locbin" and "*" as "de.locbin".
    const std::wstring name = PageName == L"*" ? code + L".locbin" : code + L"/" + std::wstring(PageName) + L".locbin";
    const int index = FZipFile->IndexOfText(name);
    if (index < 0) return std::nullopt;
    try {
        return FZipFile->Read(static_cast<size_t>(index));
    } catch (const Core::EZipError& e) {
        // A bad CRC or bad compressed data: the pack is damaged, as a page cut inside an entry is.
        throw ELanguagePageError(L"Language page " + name + L" is damaged: " + e.Message());
    }
}

std::vector<TLanguageISO639> TLanguageManagerZipReader::GetLanguages() {
    std::vector<ISO639_LanguageCode> codes;
    if (FZipFile) {
        for (const auto& entry : FZipFile->Entries()) {
            std::wstring_view name = entry.Name;
            // Entries inside a folder are pages; only top-level markers announce a language.
            if (name.find(L'/') != std::wstring_view::npos) continue;
            const size_t folder = name.find_last_of(L"\\:");
            if (folder != std::wstring_view::npos) name.remove_prefix(folder + 1);
            const size_t dot = name.rfind(L'.');
            if (dot != std::wstring_view::npos) name = name.substr(0, dot);
            // The marker "de.locbin" has been reduced to "de" by now.
            const ISO639_LanguageCode code = LanguageCodeOf(name);
            bool seen = false;
            // A linear search rather than a sorted set, so the order of first appearance survives.
            for (const auto& known : codes) seen = seen || known == code;
            if (!seen) codes.push_back(code);
        }
    }
    return LanguagesFromCodes(codes);
}

TLanguageManagerResourceReader::TLanguageManagerResourceReader(const std::wstring& ResourceName) {
    std::string_view bytes;
    try {
        bytes = Core::ResourceBytes(ResourceName);
    } catch (const Core::Exception&) {
        throw ELanguageError(L"Language resource could not be opened.\r\"" + ResourceName + L"\"");
    }
    // The running module's resources stay mapped for its lifetime: nothing to free.
    SetZipFile(Core::ZipReader::FromMemory(bytes.data(), bytes.size()));
}

TLanguageManagerFileReader::TLanguageManagerFileReader(const std::wstring& FileName) {
    SetZipFile(Core::ZipReader::FromFile(FileName));
}

// The archive is opened from FBytes, not from the parameter, which has been moved from. It happens
// in the body because the base class is constructed before FBytes.
TLanguageManagerMemoryReader::TLanguageManagerMemoryReader(std::string ZipBytes) : FBytes(std::move(ZipBytes)) {
    SetZipFile(Core::ZipReader::FromMemory(FBytes.data(), FBytes.size()));
}

// ---- Managers ----

bool TLanguageManagerClass::ParseStrInplace(std::wstring& AString) {
    std::wstring_view page, key;
    if (!ParsePlaceholder(AString, page, key)) return false;
    // Page and key view into AString. S finishes its new string before the assignment overwrites
    // that buffer.
    AString = S(key, page);
    return true;
}

std::wstring TLanguageManagerClass::ParseStr(std::wstring_view AString) {
    std::wstring result(AString);
    ParseStrInplace(result);
    return result;
}

std::wstring TLanguageManagerClass::ParseStrAll(std::wstring_view AString) {
    return ReplacePlaceholders(AString, [this](std::wstring_view page, std::wstring_view key) { return S(key, page); });
}

namespace {

std::wstring Placeholder(std::wstring_view page, std::wstring_view key) {
    return L"[[" + std::wstring(page) + L"@" + std::wstring(key) + L"]]";
}

}  // namespace

const TLanguagePage& TLanguageManager::InitializePage(std::wstring_view APage) {
    if (!FReader) throw ELanguageError(L"There is no language reader assigned.");
    TLanguagePage page{std::wstring(APage), {}};
    // An absent page and an empty one both end up without entries. Decoding comes before the push,
    // so a page that throws is tried again on the next request.
    if (const auto bytes = FReader->ReadPage(APage, FLanguage); bytes && !bytes->empty())
        page.Value = ReadLanguagePage(*bytes);
    // A missing page is kept too, so the reader is asked for it only once.
    FFile.push_back(std::move(page));
    // The reference is good only until another page is added, since growing the vector may move
    // its elements.
    return FFile.back();
}

bool TLanguageManager::TryStringN(std::wstring_view AString, std::wstring_view APage, std::wstring& Value) {
    // Cleared first, so a miss leaves "", which StringN relies on when it ignores the result.
    Value.clear();
    const TLanguagePage* page = nullptr;
    for (const auto& loaded : FFile)
        if (loaded.ID == APage) {
            page = &loaded;
            break;
        }
    if (!page) page = &InitializePage(APage);
    for (const auto& entry : page->Value)
        if (entry.ID == AString) {
            Value = entry.Value;
            // An entry with empty text still counts as found, which the returned string alone
            // could not show.
            return true;
        }
    return false;
}

std::wstring TLanguageManager::StringN(std::wstring_view AString, std::wstring_view APage) {
    std::wstring value;
    TryStringN(AString, APage, value);
    return value;
}

std::wstring TLanguageManager::Str(std::wstring_view AString, std::wstring_view APage) {
    std::wstring value;
    if (TryStringN(AString, APage, value)) return value;
    return Placeholder(APage, AString);
}

void TLanguageManagerWithFallback::SetReader(std::shared_ptr<TLanguageManagerReader> Reader) {
    FReader = std::move(Reader);
    // Passes FReader, because the parameter was emptied by the move above.
    FPrimary.SetReader(FReader);
    FFallback.SetReader(FReader);
}

std::wstring TLanguageManagerWithFallback::StringN(std::wstring_view AString, std::wstring_view APage) {
    std::wstring value;
    // A key present with empty text stops here without trying the fallback. A damaged page in the
    // first language throws and does not reach the fallback either.
    if (FPrimary.TryStringN(AString, APage, value)) return value;
    if (FFallback.TryStringN(AString, APage, value)) return value;
    return {};
}

std::wstring TLanguageManagerWithFallback::Str(std::wstring_view AString, std::wstring_view APage) {
    std::wstring value;
    if (FPrimary.TryStringN(AString, APage, value)) return value;
    // The fallback's own Str supplies the placeholder when both languages lack the key.
    return FFallback.Str(AString, APage);
}

}  // namespace Vel
