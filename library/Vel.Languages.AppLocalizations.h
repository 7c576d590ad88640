#pragma once
// Language packs and the language manager.
//
// A language pack is a zip archive (entry names with '/' separators, UTF-8 flagged, deflated):
//   C + "/" + P + ".locbin"   page P of the language with code C
//   C + ".locbin"             empty marker; a language is present when its marker is at the top level
//
// A page (.locbin) is a run of entries with no header, count or terminator; it ends where its data
// ends, and an empty file is a page without entries:
//   entry  := string(key) string(text)
//   string := u32 length (little-endian, UTF-16 code units, 0 allowed), then 2 * length bytes UTF-16LE
// Keys are unique within a page; texts may hold CR/LF and the format placeholders "%s" and "%S".
//
// Texts are referenced as [[page@key]]: the page is everything before the first '@' inside the
// brackets, the key everything after it. Lookups are exact and case-sensitive in memory; page
// entries in the archive are found ignoring ASCII case.
#include "Vel.Languages.h"
#include "Core.Errors.h"
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Core { class ZipReader; }

namespace Vel {

// No reader, or a language resource that cannot be opened.
class ELanguageError : public Core::Exception { using Core::Exception::Exception; };
// Page data that ends inside an entry, or a page the pack cannot give back (bad CRC, bad compressed data).
class ELanguagePageError : public ELanguageError { using ELanguageError::ELanguageError; };

template <typename T>
struct TListID {
    std::wstring ID;
    T Value;
};
using TLanguageEntry = TListID<std::wstring>;               // ID: key, Value: text
using TLanguagePage = TListID<std::vector<TLanguageEntry>>;  // ID: page name

// Decodes the entries of one page. Every length is checked against the data left; a length that
// runs past the end throws ELanguagePageError.
std::vector<TLanguageEntry> ReadLanguagePage(std::string_view bytes);

// True when the whole text is one placeholder "[[page@key]]"; page and key then view into text.
bool ParsePlaceholder(std::wstring_view text, std::wstring_view& page, std::wstring_view& key);
// Replaces every "[[...]]" span of the text that is a placeholder by lookup(page, key). Each span runs
// from a "[[" to the first "]]" after it; a span without '@' stays; replaced text is not searched again.
std::wstring ReplacePlaceholders(std::wstring_view text,
                                 const std::function<std::wstring(std::wstring_view page, std::wstring_view key)>& lookup);

// Source of pages.
class TLanguageManagerReader {
public:
    virtual ~TLanguageManagerReader() = default;
    // The raw bytes of one page, or nothing when the pack has no such page. "*" names the
    // language's marker entry.
    virtual std::optional<std::string> ReadPage(std::wstring_view PageName, TLanguageISO639 Language) = 0;
    // The languages present, each once, in the pack's order.
    virtual std::vector<TLanguageISO639> GetLanguages() = 0;
};

// Reader over a zip pack; subclasses open the archive.
class TLanguageManagerZipReader : public TLanguageManagerReader {
public:
    ~TLanguageManagerZipReader() override;
    // A page whose stored data is damaged throws ELanguagePageError.
    std::optional<std::string> ReadPage(std::wstring_view PageName, TLanguageISO639 Language) override;
    std::vector<TLanguageISO639> GetLanguages() override;

protected:
    TLanguageManagerZipReader();
    void SetZipFile(Core::ZipReader zip);

private:
    std::unique_ptr<Core::ZipReader> FZipFile;
};

// The pack stored as an RCDATA resource of the running executable (names match without regard to
// case). Throws ELanguageError when the resource cannot be found, and the zip reader's error when it
// is not a readable archive.
class TLanguageManagerResourceReader : public TLanguageManagerZipReader {
public:
    explicit TLanguageManagerResourceReader(const std::wstring& ResourceName);
};

// The pack in a file (mapped read-only) or in memory (the reader keeps its own copy).
class TLanguageManagerFileReader : public TLanguageManagerZipReader {
public:
    explicit TLanguageManagerFileReader(const std::wstring& FileName);
};
class TLanguageManagerMemoryReader : public TLanguageManagerZipReader {
public:
    explicit TLanguageManagerMemoryReader(std::string ZipBytes);

private:
    std::string FBytes;
};

// Abstract manager: a page name and a key to the text of the current language.
class TLanguageManagerClass {
public:
    virtual ~TLanguageManagerClass() = default;
    virtual void SetReader(std::shared_ptr<TLanguageManagerReader> Reader) = 0;
    virtual TLanguageManagerReader* GetReader() const = 0;
    virtual TLanguageISO639 GetLanguage() const = 0;
    // The text, or "" when the key is found nowhere.
    virtual std::wstring StringN(std::wstring_view AString, std::wstring_view APage) = 0;
    // The text, or the placeholder "[[APage@AString]]" when the key is found nowhere.
    virtual std::wstring Str(std::wstring_view AString, std::wstring_view APage) = 0;

    std::wstring S(std::wstring_view AString, std::wstring_view APage) { return Str(AString, APage); }
    std::wstring SN(std::wstring_view AString, std::wstring_view APage) { return StringN(AString, APage); }
    // When the whole string is one placeholder, replaces it by its text (or the placeholder again
    // when the key is unknown) and returns true; otherwise leaves it and returns false.
    bool ParseStrInplace(std::wstring& AString);
    std::wstring ParseStr(std::wstring_view AString);
    // Every placeholder inside the string replaced.
    std::wstring ParseStrAll(std::wstring_view AString);
};

// Pages of one language, each loaded from the reader on its first request and kept.
class TLanguageManager : public TLanguageManagerClass {
public:
    explicit TLanguageManager(TLanguageISO639 ALanguage) : FLanguage(ALanguage) {}

    // Replaces the reader; pages loaded so far stay.
    void SetReader(std::shared_ptr<TLanguageManagerReader> Reader) override { FReader = std::move(Reader); }
    TLanguageManagerReader* GetReader() const override { return FReader.get(); }
    TLanguageISO639 GetLanguage() const override { return FLanguage; }
    std::wstring StringN(std::wstring_view AString, std::wstring_view APage) override;
    std::wstring Str(std::wstring_view AString, std::wstring_view APage) override;

    // True and the text when the key is in this language's page. Loading a page without a reader
    // throws ELanguageError; a page that ends inside an entry throws ELanguagePageError and is not kept.
    bool TryStringN(std::wstring_view AString, std::wstring_view APage, std::wstring& Value);

    // Pages loaded so far, in order of first request (a missing page is kept as an empty one).
    const std::vector<TLanguagePage>& Pages() const { return FFile; }

private:
    const TLanguagePage& InitializePage(std::wstring_view APage);

    TLanguageISO639 FLanguage;
    std::shared_ptr<TLanguageManagerReader> FReader;
    std::vector<TLanguagePage> FFile;
};

// The chosen language first, then a fallback language; both share one reader.
class TLanguageManagerWithFallback : public TLanguageManagerClass {
public:
    TLanguageManagerWithFallback(TLanguageISO639 ALanguage, TLanguageISO639 ALanguageFallback)
        : FPrimary(ALanguage), FFallback(ALanguageFallback) {}

    void SetReader(std::shared_ptr<TLanguageManagerReader> Reader) override;
    TLanguageManagerReader* GetReader() const override { return FReader.get(); }
    TLanguageISO639 GetLanguage() const override { return FPrimary.GetLanguage(); }
    TLanguageISO639 GetFallbackLanguage() const { return FFallback.GetLanguage(); }
    std::wstring StringN(std::wstring_view AString, std::wstring_view APage) override;
    std::wstring Str(std::wstring_view AString, std::wstring_view APage) override;

    const TLanguageManager& Primary() const { return FPrimary; }
    const TLanguageManager& Fallback() const { return FFallback; }

private:
    TLanguageManager FPrimary;
    TLanguageManager FFallback;
    std::shared_ptr<TLanguageManagerReader> FReader;
};

}  // namespace Vel
