/*
 * Checks the localization code from raw page bytes up to program start-up. Small helpers build
 * pages and zip archives in memory, so the expected bytes don't depend on the parser being tested.
 * The tests climb in layers: page decoding, placeholder parsing, the manager with its page cache
 * and fallback language, the zip, file and resource readers, and last the global manager with the
 * choice of language. A lookup runs from key and page name through a manager to a reader, whose
 * bytes are decoded and kept. Tests of the global manager share one process-wide object, so their
 * fixture frees it after each test.
 */
#include "Vel.Languages.AppLocalizations.h"
#include "Vel.Languages.AppLocalizations.Global.h"
#include "Core.Strings.h"
#include "Core.Zip.h"
#include <gtest/gtest.h>
#include <zlib.h>
#include <functional>
#include <map>

using namespace Vel;

namespace {

// ---- Helpers: pages and zips built byte by byte, independently of the code under test ----

void PutU32(std::string& out, uint32_t value) {
    // Lowest byte first, whatever the host's byte order. 0x04034b50 comes out as 50 4B 03 04, the
    // "PK\x03\x04" that opens a zip entry.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}
void PutU16(std::string& out, uint16_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}
// The length prefix counts UTF-16 units, not bytes, and there is no terminator. "caption" takes 4
// + 7 * 2 = 18 bytes. This relies on wchar_t being 16 bits wide, as on Windows; a wider character
// would be cut by the cast.
void PutText(std::string& out, std::wstring_view text) {
    PutU32(out, static_cast<uint32_t>(text.size()));
    for (wchar_t c : text) PutU16(out, static_cast<uint16_t>(c));
}
// Entries follow one another with no header, count or padding, so an empty list gives an empty
// string and pages can be joined by plain concatenation.
std::string Page(std::initializer_list<std::pair<std::wstring_view, std::wstring_view>> entries) {
    std::string out;
    for (const auto& [key, text] : entries) {
        PutText(out, key);
        PutText(out, text);
    }
    return out;
}

// A zip of stored entries with UTF-8 names.
std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& entries) {
    // The directory is collected apart from the entries because the zip format puts it after all
    // of them, while its records need the offsets found during the same loop.
    std::string out, directory;
    for (const auto& [name, data] : entries) {
        const uint32_t crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
        // Taken before the local header is appended, since the directory record must point at that
        // header and not at the data. The first entry gets offset 0.
        const uint32_t offset = static_cast<uint32_t>(out.size());
        // Flag 0x800 marks the name as UTF-8, and method 0 means stored, so the compressed and the
        // plain size below are the same number. Date 0x21 is 1 January 1980 (day 1, month 1, year
        // 0), the earliest a zip can hold.
        PutU32(out, 0x04034b50); PutU16(out, 20); PutU16(out, 0x800); PutU16(out, 0); PutU16(out, 0); PutU16(out, 0x21);
        PutU32(out, crc); PutU32(out, static_cast<uint32_t>(data.size())); PutU32(out, static_cast<uint32_t>(data.size()));
        PutU16(out, static_cast<uint16_t>(name.size())); PutU16(out, 0);
        out += name;
        out += data;
        // The directory repeats the flags, method, CRC and sizes of the local header. Its extra
        // version field shifts them by two bytes: the method sits at offset 10 here but at 8 in
        // the local header, and the CRC is at 16. The damage cases further down depend on these
        // offsets.
        PutU32(directory, 0x02014b50); PutU16(directory, 20); PutU16(directory, 20); PutU16(directory, 0x800);
        PutU16(directory, 0); PutU16(directory, 0); PutU16(directory, 0x21);
        PutU32(directory, crc); PutU32(directory, static_cast<uint32_t>(data.size()));
        PutU32(directory, static_cast<uint32_t>(data.size()));
        PutU16(directory, static_cast<uint16_t>(name.size())); PutU16(directory, 0); PutU16(directory, 0);
        PutU16(directory, 0); PutU16(directory, 0); PutU32(directory, 0); PutU32(directory, offset);
        directory += name;
    }
    // Read before the directory is appended, because the end record must give the position where
    // the directory begins.
    const uint32_t start = static_cast<uint32_t>(out.size());
    out += directory;
    // The end record closes the archive: two disk numbers, the entry count twice, then the
    // directory's size and start, and a comment length of 0. The counts are 16 bits wide, which
    // limits this helper to 65535 entries.
    PutU32(out, 0x06054b50); PutU16(out, 0); PutU16(out, 0);
    PutU16(out, static_cast<uint16_t>(entries.size())); PutU16(out, static_cast<uint16_t>(entries.size()));
    PutU32(out, static_cast<uint32_t>(directory.size())); PutU32(out, start); PutU16(out, 0);
    return out;
}

// The packs the build made, as Windows paths (Wine maps the Unix root to Z:).
std::wstring PackPath(const char* unixPath) { return L"Z:" + Core::ReplaceAll(Core::FromUtf8(unixPath), L"/", L"\\"); }
// A build path such as /a/b becomes Z:\a\b. The UTF-8 macro value is widened first, then the
// slashes are turned.
const std::wstring InstallerPack = PackPath(VELS_INSTALLER_LOCALIZATIONS);
const std::wstring UninstallerPack = PackPath(VELS_UNINSTALLER_LOCALIZATIONS);

// A reader over pages held in a map ("de/mainui" -> bytes) that counts its page requests.
class MapReader : public TLanguageManagerReader {
public:
    // Keys are matched exactly, including case, so "en/DIALOGS" and "en/dialogs" are different
    // pages here. The zip readers behave differently and ignore ASCII case.
    std::map<std::wstring, std::string> Pages;
    std::map<std::wstring, int> Requests;

    // The request is counted before the page is looked up, so a miss counts as well. Tests use
    // this to show that a missing page is asked for once. Absence is nullopt, which differs from a
    // page that exists with no bytes.
    std::optional<std::string> ReadPage(std::wstring_view PageName, TLanguageISO639 Language) override {
        const std::wstring name = LanguageCodeText(Language) + L"/" + std::wstring(PageName);
        ++Requests[name];
        const auto it = Pages.find(name);
        if (it == Pages.end()) return std::nullopt;
        return it->second;
    }
    std::vector<TLanguageISO639> GetLanguages() override { return {ISO_de, ISO_en}; }
};

// Counts the requests another reader serves.
class CountingReader : public TLanguageManagerReader {
public:
    // Takes ownership of the wrapped reader, which lives as long as this one.
    explicit CountingReader(std::unique_ptr<TLanguageManagerReader> inner) : FInner(std::move(inner)) {}
    std::map<std::wstring, int> Requests;

    // Counts first and forwards afterwards, so a read that throws would still be recorded.
    std::optional<std::string> ReadPage(std::wstring_view PageName, TLanguageISO639 Language) override {
        ++Requests[LanguageCodeText(Language) + L"/" + std::wstring(PageName)];
        return FInner->ReadPage(PageName, Language);
    }
    std::vector<TLanguageISO639> GetLanguages() override { return FInner->GetLanguages(); }

private:
    std::unique_ptr<TLanguageManagerReader> FInner;
};

// German deliberately lacks the key only_en and the whole DIALOGS page. Those two gaps drive the
// fallback tests: one is a missing key on a present page, the other a missing page.
std::shared_ptr<MapReader> GermanAndEnglish() {
    auto reader = std::make_shared<MapReader>();
    reader->Pages[L"en/mainui"] = Page({{L"caption", L"%s Installer"}, {L"btn_next", L"Next"}, {L"only_en", L"English only"}});
    reader->Pages[L"de/mainui"] = Page({{L"caption", L"Installation von %s"}, {L"btn_next", L"Weiter"}});
    reader->Pages[L"en/DIALOGS"] = Page({{L"error", L"Error"}});
    return reader;
}

// ---- Page format ----

TEST(LanguagePage, DecodesEntries) {
    // The last symbol lies above U+FFFF, so it is stored as two units, D83E DC82, and adds 2 to
    // the length prefix.
    const std::wstring odd = L"line 1\r\nline 2 \"%s\" \U0001F882 end";
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::pair<std::wstring, std::wstring>> entries;
    };
    // The third case has the empty key twice with different texts. Decoding must keep both entries
    // in their order rather than merge them as a map would.
    const Case cases[] = {
        {"empty page", "", {}},
        {"one entry", Page({{L"caption", L"%s Installer"}}), {{L"caption", L"%s Installer"}}},
        {"empty key and text", Page({{L"", L""}, {L"k", L""}, {L"", L"t"}}), {{L"", L""}, {L"k", L""}, {L"", L"t"}}},
        {"line breaks, quotes, surrogates", Page({{L"a", odd}, {L"b", L"x"}}), {{L"a", odd}, {L"b", L"x"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto entries = ReadLanguagePage(c.bytes);
        // Must be an ASSERT: the loop indexes both lists by the same i, and a shorter expected
        // list would be read past its end.
        ASSERT_EQ(entries.size(), c.entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].ID, c.entries[i].first);
            EXPECT_EQ(entries[i].Value, c.entries[i].second);
        }
    }
}

TEST(LanguagePage, MalformedLengthsAreCleanErrors) {
    // Writes bare length prefixes followed by filler bytes, which allows lengths that don't match
    // the data. Page can't produce those.
    auto raw = [](std::initializer_list<uint32_t> lengths, size_t extraBytes) {
        std::string out;
        for (uint32_t n : lengths) PutU32(out, n);
        out.append(extraBytes, 'a');
        return out;
    };
    // Two cases aim at the arithmetic. A length of 0x80000001 doubled in 32 bits wraps to 2, which
    // would seem to fit in the 16 bytes that follow, so the check has to work without that wrap.
    // "Key of odd byte count" claims 2 units, or 4 bytes, where 3 are left. The substr cuts follow
    // the layout: 4 + 6 + 4 + 7 keeps 7 of the 8 bytes of "text".
    const std::pair<const char*, std::string> cases[] = {
        {"one byte", std::string(1, '\x01')},
        {"three bytes of a length", std::string(3, '\0')},
        {"key longer than the data", raw({5}, 8)},
        {"key of odd byte count", raw({2}, 3)},
        {"text length missing", Page({{L"k", L"v"}}) + Page({{L"k2", L"v"}}).substr(0, 4 + 4)},
        {"text length cut", Page({{L"key", L"text"}}).substr(0, 4 + 6 + 2)},
        {"text longer than the data", Page({{L"key", L"text"}}).substr(0, 4 + 6 + 4 + 7)},
        {"length 0xFFFFFFFF", raw({0xFFFFFFFFu}, 16)},
        {"length that overflows 32-bit bytes", raw({0x80000001u}, 16)},
        {"trailing byte after whole entries", Page({{L"k", L"v"}}) + "x"},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        EXPECT_THROW(ReadLanguagePage(bytes), ELanguagePageError);
    }
}

TEST(LanguagePage, EveryCutInsideAnEntryFailsAndEveryCutBetweenEntriesReadsThePrefix) {
    const std::string page = Page({{L"caption", L"Installer"}, {L"", L""}, {L"btn_next", L"Next \U0001F882"}});
    // Entry ends in bytes: the first takes 4 + 14 + 4 + 18 = 40, the empty one adds its two
    // prefixes for 48, and the last adds 4 + 16 + 4 + 14 = 38 for 86. A change to the page's texts
    // needs new sums here.
    const size_t boundaries[] = {0, 4 + 14 + 4 + 18, 4 + 14 + 4 + 18 + 8, page.size()};
    for (size_t cut = 0; cut <= page.size(); ++cut) {
        SCOPED_TRACE(cut);
        // Built with an explicit size because pages are full of zero bytes; a view made from the
        // pointer alone would end at the first one.
        const std::string_view bytes(page.data(), cut);
        const auto boundary = std::find(std::begin(boundaries), std::end(boundaries), cut);
        if (boundary == std::end(boundaries)) {
            EXPECT_THROW(ReadLanguagePage(bytes), ELanguagePageError);
        } else {
            // The index of the boundary equals the number of whole entries before it. A cut at 48
            // finds index 2, so two entries are expected, and a cut at 0 expects none.
            EXPECT_EQ(ReadLanguagePage(bytes).size(), static_cast<size_t>(boundary - std::begin(boundaries)));
        }
    }
}

// ---- Placeholders ----

TEST(Placeholder, WholeTextMustBeOnePlaceholder) {
    struct Case {
        const wchar_t* text;
        bool ok;
        const wchar_t* page;
        const wchar_t* key;
    };
    // The text must begin with "[[", end with "]]" and hold an '@' between them. Either side of
    // the '@' may be empty, so "[[@]]" passes while "[[]]" does not.
    const Case cases[] = {
        {L"[[mainui@caption]]", true, L"mainui", L"caption"},
        {L"[[mainui@a@b]]", true, L"mainui", L"a@b"},  // the first '@' splits
        {L"[[@]]", true, L"", L""},
        {L"[[DIALOGS@]]", true, L"DIALOGS", L""},
        {L"[[nopage]]", false, L"", L""},
        {L"x[[mainui@caption]]", false, L"", L""},
        {L"[[mainui@caption]]x", false, L"", L""},
        {L"[[mainui@caption]", false, L"", L""},
        {L"[mainui@caption]]", false, L"", L""},
        {L"[[]]", false, L"", L""},
        {L"[[", false, L"", L""},
        {L"", false, L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Outputs are compared after a success; for a rejected text the test makes no demand on
        // what they hold.
        std::wstring_view page = L"unset", key = L"unset";
        EXPECT_EQ(ParsePlaceholder(c.text, page, key), c.ok);
        if (c.ok) {
            EXPECT_EQ(page, c.page);
            EXPECT_EQ(key, c.key);
        }
    }
}

TEST(Placeholder, ReplaceAllHandlesSeveralPlaceholdersAndLeavesTheRest) {
    std::vector<std::wstring> asked;
    // Answers with the key in angle brackets, which shows in the result how a span was split, and
    // records each request so that the page part can be checked too.
    auto lookup = [&](std::wstring_view page, std::wstring_view key) {
        asked.push_back(std::wstring(page) + L"|" + std::wstring(key));
        if (page == L"loop") return std::wstring(L"[[a@b]]");  // replaced text is not searched again
        return L"<" + std::wstring(key) + L">";
    };
    // A span without '@' is copied as it stands and the search goes on behind it, and an opening
    // "[[" with no "]]" leaves the rest unchanged. For "[[a[[b@c]] tail" the span content is
    // "a[[b@c", so the page asked for is "a[[b" and the key is "c".
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"x[[mainui@caption]]", L"x<caption>"},
        {L"[[a@b]] and [[c@d]]", L"<b> and <d>"},
        {L"[[a@b", L"[[a@b"},
        {L"[[a@b]] and [[c@d", L"<b> and [[c@d"},
        {L"[[nopage]] [[a@b]]", L"[[nopage]] <b>"},
        {L"[[loop@x]]!", L"[[a@b]]!"},
        {L"[[a[[b@c]] tail", L"<c> tail"},  // a span runs from the first "[[" to the next "]]"
        {L"]] [[p@k]][[p@k2]]", L"]] <k><k2>"},
        {L"no placeholders", L"no placeholders"},
        {L"", L""},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(ReplacePlaceholders(text, lookup), expected) << text;
    EXPECT_EQ(asked.front(), L"mainui|caption");
    EXPECT_NE(std::find(asked.begin(), asked.end(), L"a[[b|c"), asked.end());
}

// ---- Manager ----

TEST(LanguageManager, TextsFromThePageOfItsLanguage) {
    // The language is fixed when the manager is built, while the reader is assigned later; lookups
    // need the reader, as the next test shows.
    TLanguageManager manager(ISO_de);
    manager.SetReader(GermanAndEnglish());
    EXPECT_EQ(manager.GetLanguage(), ISO_de);
    EXPECT_EQ(manager.Str(L"caption", L"mainui"), L"Installation von %s");
    EXPECT_EQ(manager.S(L"btn_next", L"mainui"), L"Weiter");
    EXPECT_EQ(manager.SN(L"btn_next", L"mainui"), L"Weiter");
    // A key the page lacks: the placeholder of the request, or nothing.
    EXPECT_EQ(manager.Str(L"nosuchkey", L"mainui"), L"[[mainui@nosuchkey]]");
    // The N variants return an empty string for an unknown key. A caller can't tell that from a
    // key whose text is empty; TryStringN reports the difference through its result.
    EXPECT_EQ(manager.StringN(L"nosuchkey", L"mainui"), L"");
    // Starts non-empty to prove that a failed lookup clears the output instead of leaving the
    // caller's old text in it.
    std::wstring value = L"stale";
    EXPECT_FALSE(manager.TryStringN(L"only_en", L"mainui", value));
    EXPECT_EQ(value, L"");
    // Keys and pages are compared exactly in memory.
    EXPECT_EQ(manager.Str(L"Caption", L"mainui"), L"[[mainui@Caption]]");
}

// The failed lookup must not leave an empty page behind. If it did, the second Str would find that
// page cached and return "[[mainui@caption]]" even though a reader is now present.
TEST(LanguageManager, WithoutReaderFailsAndKeepsNothing) {
    TLanguageManager manager(ISO_en);
    try {
        manager.Str(L"caption", L"mainui");
        FAIL() << "no error";
    } catch (const ELanguageError& e) {
        EXPECT_EQ(e.Message(), L"There is no language reader assigned.");
    }
    EXPECT_TRUE(manager.Pages().empty());
    manager.SetReader(GermanAndEnglish());
    EXPECT_EQ(manager.Str(L"caption", L"mainui"), L"%s Installer");
}

TEST(LanguageManager, EachPageIsReadOnceAndAMissingPageIsKeptEmpty) {
    auto reader = GermanAndEnglish();
    TLanguageManager manager(ISO_en);
    manager.SetReader(reader);
    // Three rounds ask for nopage six times in all, yet the reader sees one request. The empty
    // page kept in the cache is what stops the repeated reads.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(manager.Str(L"caption", L"mainui"), L"%s Installer");
        EXPECT_EQ(manager.Str(L"title", L"nopage"), L"[[nopage@title]]");
        EXPECT_EQ(manager.StringN(L"other", L"nopage"), L"");
    }
    EXPECT_EQ(reader->Requests[L"en/mainui"], 1);
    EXPECT_EQ(reader->Requests[L"en/nopage"], 1);
    // Pages are listed in the order they were first asked for, and the missing one takes a place
    // like the others.
    ASSERT_EQ(manager.Pages().size(), 2u);
    EXPECT_EQ(manager.Pages()[0].ID, L"mainui");
    EXPECT_EQ(manager.Pages()[1].ID, L"nopage");
    EXPECT_TRUE(manager.Pages()[1].Value.empty());
}

TEST(LanguageManager, ATruncatedPageFailsTheLookupAndIsReadAgainNextTime) {
    auto reader = GermanAndEnglish();
    // 13 bytes hold the key length (4), "key" (6) and 3 of the 4 bytes of the text length, so
    // decoding fails inside the prefix.
    reader->Pages[L"en/broken"] = Page({{L"key", L"text"}}).substr(0, 13);
    TLanguageManager manager(ISO_en);
    manager.SetReader(reader);
    EXPECT_THROW(manager.Str(L"key", L"broken"), ELanguagePageError);
    EXPECT_TRUE(manager.Pages().empty());
    // Damage is reported by StringN as well: its empty result stands for an unknown key, not for
    // an unreadable page. The failed page isn't cached, which explains the count of two reads
    // below.
    EXPECT_THROW(manager.StringN(L"key", L"broken"), ELanguagePageError);
    EXPECT_EQ(reader->Requests[L"en/broken"], 2);
    // Repaired data is picked up, since nothing was cached.
    reader->Pages[L"en/broken"] = Page({{L"key", L"text"}});
    EXPECT_EQ(manager.Str(L"key", L"broken"), L"text");
}

// Lookups try the German manager first and ask the English one for what it lacks. The placeholder
// or empty string appears once both have failed, so a placeholder from the first manager must not
// be taken for an answer. Both inner managers share one reader but keep separate caches.
TEST(LanguageManager, FallbackAnswersWhatTheChosenLanguageLacks) {
    auto reader = GermanAndEnglish();
    TLanguageManagerWithFallback manager(ISO_de, ISO_en);
    manager.SetReader(reader);
    EXPECT_EQ(manager.GetReader(), reader.get());
    EXPECT_EQ(manager.Primary().GetReader(), reader.get());
    EXPECT_EQ(manager.Fallback().GetReader(), reader.get());
    EXPECT_EQ(manager.GetLanguage(), ISO_de);
    EXPECT_EQ(manager.GetFallbackLanguage(), ISO_en);

    EXPECT_EQ(manager.Str(L"caption", L"mainui"), L"Installation von %s");
    EXPECT_EQ(manager.Str(L"only_en", L"mainui"), L"English only");
    EXPECT_EQ(manager.StringN(L"only_en", L"mainui"), L"English only");
    EXPECT_EQ(manager.Str(L"error", L"DIALOGS"), L"Error");  // German has no such page at all
    EXPECT_EQ(manager.Str(L"nosuchkey", L"mainui"), L"[[mainui@nosuchkey]]");
    EXPECT_EQ(manager.StringN(L"nosuchkey", L"mainui"), L"");
    // Each language keeps its own pages, each read once.
    EXPECT_EQ(manager.Primary().Pages().size(), 2u);
    EXPECT_EQ(manager.Fallback().Pages().size(), 2u);
    EXPECT_EQ(reader->Requests[L"de/mainui"], 1);
    EXPECT_EQ(reader->Requests[L"en/mainui"], 1);
    EXPECT_EQ(reader->Requests[L"de/DIALOGS"], 1);
}

TEST(LanguageManager, ParsingThroughTheManager) {
    TLanguageManagerWithFallback manager(ISO_de, ISO_en);
    manager.SetReader(GermanAndEnglish());
    std::wstring text = L"[[mainui@caption]]";
    // The result says whether the whole text was a placeholder, not whether it changed. An unknown
    // key gives true with identical text, and the rejected forms below give false and leave the
    // text alone.
    EXPECT_TRUE(manager.ParseStrInplace(text));
    EXPECT_EQ(text, L"Installation von %s");
    text = L"[[mainui@nosuchkey]]";
    EXPECT_TRUE(manager.ParseStrInplace(text));  // replaced by itself: the key is unknown
    EXPECT_EQ(text, L"[[mainui@nosuchkey]]");
    for (const wchar_t* unchanged : {L"[[nopage]]", L"x[[mainui@caption]]", L"plain"}) {
        text = unchanged;
        EXPECT_FALSE(manager.ParseStrInplace(text));
        EXPECT_EQ(text, unchanged);
    }
    // ParseStr follows the whole-text rule and returns other input as it came. ParseStrAll also
    // replaces placeholders inside longer text, and an unclosed one at the end stays.
    EXPECT_EQ(manager.ParseStr(L"[[mainui@only_en]]"), L"English only");
    EXPECT_EQ(manager.ParseStr(L"x[[mainui@caption]]"), L"x[[mainui@caption]]");
    EXPECT_EQ(manager.ParseStrAll(L"x[[mainui@caption]]"), L"xInstallation von %s");
    EXPECT_EQ(manager.ParseStrAll(L"[[mainui@btn_next]] / [[mainui@nosuchkey]] / [[DIALOGS@error]] [[mainui@x"),
              L"Weiter / [[mainui@nosuchkey]] / Error [[mainui@x");
}

// SetReader doesn't clear the cache. The mainui page read through the first reader goes on
// answering, while DIALOGS, not yet loaded, comes from the second. After a swap, texts from both
// sources can therefore be mixed.
TEST(LanguageManager, ReplacingTheReaderKeepsLoadedPages) {
    auto first = GermanAndEnglish();
    auto second = std::make_shared<MapReader>();
    second->Pages[L"en/mainui"] = Page({{L"caption", L"Other"}});
    second->Pages[L"en/DIALOGS"] = Page({{L"error", L"Other error"}});
    TLanguageManager manager(ISO_en);
    manager.SetReader(first);
    EXPECT_EQ(manager.Str(L"caption", L"mainui"), L"%s Installer");
    manager.SetReader(second);
    EXPECT_EQ(manager.Str(L"caption", L"mainui"), L"%s Installer");
    EXPECT_EQ(manager.Str(L"error", L"DIALOGS"), L"Other error");
}

// ---- Zip readers ----

TEST(LanguageZipReader, LanguagesAreTheTopLevelMarkers) {
    TLanguageManagerMemoryReader reader(StoredZip({
        {"readme.txt", "re is in no row"},
        {"xx.locbin", ""},
        {"qq.locbin", ""},
        {"ro/mainui.locbin", ""},  // a page alone adds no language
        {"en.locbin", ""},
        {"fr", ""},                // no extension: still a code
        {"en-gb.locbin", ""},      // same code again
        {"de.locbin", ""},
        {"z.locbin", ""},
    }));
    // The order is that of the archive, not of the language table, where de (25) and fr (34) come
    // before en (178).
    EXPECT_EQ(reader.GetLanguages(),
              (std::vector<TLanguageISO639>{ISO_en, ISO_fr, ISO_de}));
}

TEST(LanguageZipReader, PagesAreFoundIgnoringAsciiCase) {
    TLanguageManagerMemoryReader reader(StoredZip({
        {"en/DIALOGS.locbin", Page({{L"error", L"Error"}})},
        {"en.locbin", ""},
        {"de/mainui.locbin", Page({{L"btn_next", L"Weiter"}})},
        {"de.locbin", ""},
    }));
    // ReadPage hands back the undecoded bytes of the entry, so the result is compared with another
    // built page and not with entries.
    const auto dialogs = reader.ReadPage(L"dialogs", ISO_en);
    ASSERT_TRUE(dialogs);
    EXPECT_EQ(*dialogs, Page({{L"error", L"Error"}}));
    EXPECT_TRUE(reader.ReadPage(L"MAINUI", ISO_de));
    // Pages belong to one language: mainui exists for German, and the reader doesn't look there on
    // behalf of English. Fallback is the manager's work.
    EXPECT_FALSE(reader.ReadPage(L"mainui", ISO_en));
    EXPECT_FALSE(reader.ReadPage(L"DIALOGS", ISO_xx));
    // "*" is the marker: present and empty, or absent.
    const auto marker = reader.ReadPage(L"*", ISO_de);
    ASSERT_TRUE(marker);
    EXPECT_TRUE(marker->empty());
    EXPECT_FALSE(reader.ReadPage(L"*", ISO_fr));
}

TEST(LanguageZipReader, ADamagedPageIsALanguagePageError) {
    // The page starts with the byte 07, which as deflate data opens a block of the reserved type.
    const std::string page = Page({{L"caption", L"%s Installer"}});
    const std::string good = StoredZip({{"en/mainui.locbin", page}, {"en.locbin", ""}});
    // The first directory record belongs to en/mainui.locbin because entries keep their order, so
    // offsets from here change that page and leave the marker's record alone.
    const size_t central = good.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
    };
    // Byte 16 of the directory record is the low byte of the CRC. For the second case the method
    // is set to 8 in both headers, at 8 in the local one, which starts the archive, and at 10 in
    // the directory record. The page then begins with 07, binary 111: a last block whose type bits
    // are 11, which deflate reserves.
    const Case cases[] = {
        {"bad CRC", [&](std::string& zip) { zip[central + 16] ^= 0x5A; }},
        {"bad compressed data", [&](std::string& zip) { zip[8] = 8; zip[central + 10] = 8; }},  // stored -> deflate
    };
    // The intact archive must read back first; otherwise the failures below could come from the
    // builder and not from the damage.
    EXPECT_EQ(TLanguageManagerMemoryReader(good).ReadPage(L"mainui", ISO_en), page);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string zip = good;
        c.damage(zip);
        // Construction succeeds on the damaged archive. The fault shows when the page itself is
        // read, which keeps other pages and the language list usable.
        TLanguageManagerMemoryReader reader(zip);
        EXPECT_THROW(reader.ReadPage(L"mainui", ISO_en), ELanguagePageError);
        EXPECT_TRUE(reader.ReadPage(L"*", ISO_en)) << "the other entries stay readable";
        TLanguageManager manager(ISO_en);
        manager.SetReader(std::make_shared<TLanguageManagerMemoryReader>(zip));
        // The same damage seen through a manager must keep its type, and its message must name the
        // archive entry. Any other exception type would leave this block and fail the test.
        try {
            manager.Str(L"caption", L"mainui");
            ADD_FAILURE() << "no error";
        } catch (const ELanguagePageError& e) {
            // rfind with position 0 can match only at the start, so this is a prefix test. The
            // detail after the colon is left open because it differs between the two cases.
            EXPECT_EQ(e.Message().rfind(L"Language page en/mainui.locbin is damaged: ", 0), 0u) << e.Message();
        }
    }
}

TEST(LanguageZipReader, NotAZipFailsWithTheZipReadersError) {
    // Opening fails in the constructor, before any page is requested, and the zip reader's own
    // exception passes through unchanged. Empty input fails the same way, since it has no end
    // record.
    EXPECT_THROW(TLanguageManagerMemoryReader("this is not a zip archive at all"), Core::EZipError);
    EXPECT_THROW(TLanguageManagerMemoryReader(""), Core::EZipError);
}

TEST(LanguageResourceReader, OpensThePackOfTheRunningProgram) {
    // Resource names are found in any case. The pack has to be linked into the test executable
    // itself, because the reader looks in the running program.
    for (const wchar_t* name : {L"localizations", L"LOCALIZATIONS", L"Localizations"}) {
        TLanguageManagerResourceReader reader(name);
        EXPECT_EQ(reader.GetLanguages(), (std::vector<TLanguageISO639>{ISO_de, ISO_en, ISO_es, ISO_fr, ISO_ja, ISO_pt,
                                                                          ISO_ro, ISO_zh}))
            << name;
    }
}

TEST(LanguageResourceReader, AMissingResourceIsAnError) {
    try {
        TLanguageManagerResourceReader reader(L"nosuchpack");
        FAIL() << "no error";
    } catch (const ELanguageError& e) {
        // The message puts the name in quotes after a single carriage return, with no line feed.
        EXPECT_EQ(e.Message(), L"Language resource could not be opened.\r\"nosuchpack\"");
    }
}

// ---- The real packs ----

struct PageKeys {
    const wchar_t* page;
    std::vector<std::wstring> keys;
};

// Keys are listed in the order they have in the pack, as CheckPack compares whole vectors. Adding,
// removing or moving a key in the pack needs the same change here, and in the same place for all
// eight languages.
const std::vector<PageKeys> InstallerPages = {
    {L"DIALOGS", {L"areyousure", L"error", L"installtype_title", L"installtype_text", L"licenseagree_title",
                  L"licenseagree_text", L"direxists_title", L"direxists_text", L"cantinstall_title",
                  L"cantinstall_txt_invalid", L"cantinstall_txt_adminrequired",
                  L"cantinstall_txt_windowswillnotlikethat", L"cantinstall_txt_protectedfolder", L"deletetemp_text"}},
    {L"mainui", {L"caption", L"btn_previous", L"btn_next", L"btn_install", L"btn_close", L"btn_info", L"btn_language",
                 L"installtype_title",
                 L"installtype_text", L"type_alluser", L"type_currentuser", L"welcome_title", L"welcome_text",
                 L"processes_title", L"processes_text", L"processes_killall", L"license_title", L"license_agree",
                 L"license_disagree", L"settings_text", L"settings_createshortcut", L"settings_createshortcut_desktop",
                 L"settings_createshortcut_startmenu", L"settings_installpath", L"settings_browse", L"settings_extensions",
                 L"ready_title",
                 L"ready_text", L"installing_title", L"installing_waitingforexit", L"installing_s1", L"installing_s2",
                 L"installing_s3", L"installing_s4", L"installing_s5", L"success_title", L"success_text",
                 L"success_openapp", L"error_title", L"error_text", L"success_deletetemp"}},
    {L"pack", {L"t_programinfo", L"program_name", L"complete_name", L"install_path", L"version", L"t_pubinfo",
               L"publisher", L"help_link", L"support_link", L"update_link", L"t_appusermodelid", L"app_user_model_id",
               L"custom_icon", L"show_settings", L"unregister_on_uninstall", L"t_execinfo", L"appdata_dir", L"exe_name",
               L"exe_path", L"t_instoption", L"add_uninstaller", L"add_reg_record", L"t_prevupdate", L"prev_location",
               L"prev_version", L"prev_kind", L"t_inssettings", L"allow_shortcut", L"allow_custompath",
               L"install_support", L"t_installerinfo", L"installer_name", L"installer_support"}},
    {L"packageui", {L"caption", L"title", L"btn_close", L"btn_copy", L"btn_copied"}},
};

// Kept apart from the installer's list even where page names agree: the uninstaller's mainui has
// 20 keys of its own, and its installing steps stop at s3.
const std::vector<PageKeys> UninstallerPages = {
    {L"DIALOGS", {L"areyousure", L"error", L"noversioninstalled_text"}},
    {L"mainui", {L"caption", L"btn_next", L"btn_close", L"btn_language", L"btn_uninstall", L"welcome_title", L"welcome_text",
                 L"remove_settings_data", L"processes_title", L"processes_text", L"processes_killall",
                 L"installing_title", L"installing_waitingforexit", L"installing_s1", L"installing_s2",
                 L"installing_s3", L"success_title", L"success_text", L"error_title", L"error_text"}},
};

// The order must match the one the readers report, since it is compared as a vector. The start-up
// tests also use this list as the set of languages on offer.
const std::vector<TLanguageISO639> PackLanguages = {ISO_de, ISO_en, ISO_es, ISO_fr, ISO_ja, ISO_pt, ISO_ro, ISO_zh};

// Has to return void, because a failing ASSERT leaves the function with a plain return. That ends
// this function and not the calling test, so checks after the call still run.
void CheckPack(TLanguageManagerReader& reader, const std::vector<PageKeys>& pages) {
    ASSERT_EQ(reader.GetLanguages(), PackLanguages);
    for (TLanguageISO639 language : PackLanguages) {
        SCOPED_TRACE(LanguageCodeText(language));
        // Not guaranteed by the table: rows such as Afar have an empty native name. A language
        // added to the packs needs one filled in.
        EXPECT_FALSE(LanguageInfo(language).NativeName.empty()) << "the language menu shows it";
        for (const auto& expected : pages) {
            SCOPED_TRACE(expected.page);
            const auto bytes = reader.ReadPage(expected.page, language);
            // Stops before the optional is dereferenced below when a page is missing.
            ASSERT_TRUE(bytes);
            const auto entries = ReadLanguagePage(*bytes);
            std::vector<std::wstring> keys;
            for (const auto& entry : entries) {
                keys.push_back(entry.ID);
                EXPECT_FALSE(entry.Value.empty()) << Core::ToUtf8(entry.ID);
            }
            EXPECT_EQ(keys, expected.keys);  // same keys, same order, in every language
        }
    }
}

TEST(RealPacks, InstallerPackCarriesEveryPageAndKeyInEightLanguages) {
    TLanguageManagerFileReader reader(InstallerPack);
    CheckPack(reader, InstallerPages);
}

TEST(RealPacks, UninstallerPackCarriesItsTwoPagesOnly) {
    TLanguageManagerFileReader reader(UninstallerPack);
    CheckPack(reader, UninstallerPages);
    // Pages the uninstaller doesn't carry come back as nullopt, not as an error, so a lookup there
    // would end in a placeholder.
    EXPECT_FALSE(reader.ReadPage(L"pack", ISO_en));
    EXPECT_FALSE(reader.ReadPage(L"packageui", ISO_en));
}

TEST(RealPacks, EnglishTextsAreThePrograms) {
    TLanguageManager installer(ISO_en);
    installer.SetReader(std::make_shared<TLanguageManagerFileReader>(InstallerPack));
    // Texts are compared character for character, with their line breaks and the %s and %S
    // markers, so new wording in the pack must be repeated here.
    EXPECT_EQ(installer.Str(L"direxists_text", L"DIALOGS"),
              L"The installation path already exists.\r\n\r\nWould you like to create a sub-folder for the app called "
              L"\"%s\"? Otherwise, the directory and all of It's contents will be overriden.");
    EXPECT_EQ(installer.Str(L"welcome_title", L"mainui"), L"Welcome to the %S installer");
    EXPECT_EQ(installer.Str(L"success_title", L"mainui"), L"The installation was successfull");
    EXPECT_EQ(installer.Str(L"caption", L"packageui"), L"Installer Package");
    EXPECT_EQ(installer.Str(L"t_prevupdate", L"pack"), L"Previous installation (UPDATE)");

    TLanguageManager uninstaller(ISO_en);
    uninstaller.SetReader(std::make_shared<TLanguageManagerFileReader>(UninstallerPack));
    EXPECT_EQ(uninstaller.Str(L"error_title", L"mainui"), L"The uninstallation process has failed\r\n");
    EXPECT_EQ(uninstaller.Str(L"noversioninstalled_text", L"DIALOGS"), L"There is no version of this software installed.");
}

TEST(RealPacks, GermanWithEnglishFallbackFromThePack) {
    // The counter owns the file reader and is itself shared with the manager, so its counts can
    // still be read after the lookups.
    auto counting = std::make_shared<CountingReader>(std::make_unique<TLanguageManagerFileReader>(InstallerPack));
    TLanguageManagerWithFallback manager(ISO_de, ISO_en);
    manager.SetReader(counting);
    EXPECT_EQ(manager.ParseStr(L"[[mainui@caption]]"), L"Installation von %s");
    EXPECT_EQ(manager.ParseStr(L"[[DIALOGS@error]]"), L"Fehler");
    EXPECT_EQ(manager.ParseStr(L"[[mainui@nosuchkey]]"), L"[[mainui@nosuchkey]]");
    // Page names reach the archive ignoring case but are cached as asked: "MAINUI" is a second page
    // read from the same entry.
    EXPECT_EQ(manager.Str(L"caption", L"MAINUI"), L"Installation von %s");
    // Three pages in order of first request: mainui, DIALOGS, MAINUI. The unknown key adds none,
    // because its page was already loaded.
    ASSERT_EQ(manager.Primary().Pages().size(), 3u);
    EXPECT_EQ(manager.Primary().Pages()[0].ID, L"mainui");
    EXPECT_EQ(manager.Primary().Pages()[2].ID, L"MAINUI");
    // Equal entry counts support that both names led to the same archive entry.
    EXPECT_EQ(manager.Primary().Pages()[0].Value.size(), manager.Primary().Pages()[2].Value.size());
    EXPECT_EQ(counting->Requests[L"de/mainui"], 1);
    EXPECT_EQ(counting->Requests[L"de/MAINUI"], 1);
}

// ---- Global manager and the start-up choice ----

class GlobalManager : public ::testing::Test {
protected:
    // Without this a manager would survive into the next test, and the check for a null manager in
    // LangStrAndALanguageSwitch would depend on test order. That test frees the manager itself
    // first, so freeing must also work when none is left.
    void TearDown() override { FreeLanguageManager(); }
};

TEST_F(GlobalManager, KindFollowsTheFallbackLanguage) {
    struct Case {
        TLanguageISO639 language, fallback;
        bool withFallback;
    };
    // A fallback equal to the language, or ISO_xx for none, gives the plain manager, since a
    // second lookup could add nothing. Other pairs give the one with fallback.
    const Case cases[] = {
        {ISO_en, ISO_en, false},
        {ISO_de, ISO_en, true},
        {ISO_de, ISO_xx, false},
        {ISO_ja, ISO_fr, true},
    };
    for (const auto& c : cases) {
        // Called again with a manager already in place, so creation has to replace the old one.
        CreateLanguageManager(c.language, c.fallback);
        ASSERT_NE(LanguageManager(), nullptr);
        EXPECT_EQ(LanguageManager()->GetLanguage(), c.language);
        auto* fallback = dynamic_cast<TLanguageManagerWithFallback*>(LanguageManager());
        EXPECT_EQ(fallback != nullptr, c.withFallback);
        // The cast to TLanguageManager fails for a manager with fallback, so that class is not
        // derived from the plain one. Code holding the global manager must go through their common
        // interface.
        EXPECT_EQ(dynamic_cast<TLanguageManager*>(LanguageManager()) != nullptr, !c.withFallback);
        if (fallback) {
            EXPECT_EQ(fallback->GetFallbackLanguage(), c.fallback);
        }
    }
}

TEST_F(GlobalManager, LangStrAndALanguageSwitch) {
    EXPECT_EQ(LanguageManager(), nullptr);
    EXPECT_EQ(LangStr(L"error", L"DIALOGS"), L"[[DIALOGS@error]]");  // no manager yet: no crash

    // A language switch is a new initialization with its own reader. Pages are cached inside a
    // manager, so replacing it also drops the texts of the former language, and no separate cache
    // reset is needed.
    InitializeLanguageManager(ISO_de, ISO_en, std::make_unique<TLanguageManagerResourceReader>(L"localizations"));
    EXPECT_EQ(LangStr(L"error", L"DIALOGS"), L"Fehler");
    EXPECT_EQ(LangStr(L"btn_copy", L"packageui"), L"Kopieren");
    EXPECT_EQ(LangStr(L"nosuchkey", L"mainui"), L"[[mainui@nosuchkey]]");

    InitializeLanguageManager(ISO_fr, ISO_en, std::make_unique<TLanguageManagerResourceReader>(L"localizations"));
    EXPECT_EQ(LangStr(L"error", L"DIALOGS"), L"Erreur");
    EXPECT_EQ(LanguageManager()->GetLanguage(), ISO_fr);

    InitializeLanguageManager(ISO_en, ISO_en, std::make_unique<TLanguageManagerResourceReader>(L"localizations"));
    EXPECT_EQ(LangStr(L"error", L"DIALOGS"), L"Error");

    FreeLanguageManager();
    EXPECT_EQ(LanguageManager(), nullptr);
    EXPECT_EQ(LangStr(L"error", L"DIALOGS"), L"[[DIALOGS@error]]");
}

TEST(LanguageChoice, UserLanguageThenTheLanguageOption) {
    const std::vector<TLanguageISO639> list = PackLanguages;
    struct Case {
        const wchar_t* line;
        TLanguageISO639 user;
        TLanguageISO639 expected;
    };
    // The option wins if its first two characters name a language in the list; otherwise the
    // user's language applies if listed, and then English. "-language DE" with Italian as the
    // user's language fails both steps and gives English. When the option is repeated, the first
    // one counts.
    const Case cases[] = {
        {L"p", ISO_de, ISO_de},
        {L"p", ISO_it, ISO_en},                   // not in the packs
        {L"p", ISO_xx, ISO_en},
        {L"p -language fr", ISO_de, ISO_fr},
        {L"p /LANGUAGE ja -silent", ISO_de, ISO_ja},  // switch names are matched lower-cased
        {L"p -language fr-FR", ISO_de, ISO_fr},   // first two characters
        {L"p -language DE", ISO_ro, ISO_ro},      // codes are not lower-cased
        {L"p -language DE", ISO_it, ISO_en},
        {L"p -language it", ISO_de, ISO_de},      // a language the packs lack
        {L"p -language qq", ISO_de, ISO_de},
        {L"p -language", ISO_zh, ISO_zh},         // no value
        {L"p -language -start", ISO_pt, ISO_pt},
        {L"p -language zh -language de", ISO_en, ISO_zh},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChooseLanguage(list, c.user, TCommandLine(c.line, L"C:\\p.exe")), c.expected) << c.line;
    }
    // English is the answer even when the list is empty, so the result need not be a member of the
    // list and its pages may be missing.
    EXPECT_EQ(ChooseLanguage({}, ISO_de, TCommandLine(L"p -language de", L"p.exe")), ISO_en);
}

TEST_F(GlobalManager, ProgramStartUpReadsThePackResource) {
    const TLanguageSetup setup = InitializeProgramLanguage();
    EXPECT_EQ(setup.LanguageList, PackLanguages);
    // The test runs without "-language": the user's language when the packs carry it, else English.
    const TLanguageISO639 user = GetUserLanguage();
    // Works out the expected choice from the machine's own setting, so the test holds under any
    // user language.
    const bool carried = std::find(PackLanguages.begin(), PackLanguages.end(), user) != PackLanguages.end();
    EXPECT_EQ(setup.ChosenLanguage, carried ? user : ISO_en);
    ASSERT_NE(LanguageManager(), nullptr);
    EXPECT_EQ(LanguageManager()->GetLanguage(), setup.ChosenLanguage);
    // English is the fallback, so choosing English itself leaves nothing to fall back to and the
    // plain manager is made.
    EXPECT_EQ(dynamic_cast<TLanguageManagerWithFallback*>(LanguageManager()) != nullptr, setup.ChosenLanguage != ISO_en);
    // An unanswered lookup would return "[[mainui@installing_s1]]". The absence of "[[" shows that
    // a real text came back without tying the test to one language.
    EXPECT_EQ(LangStr(L"installing_s1", L"mainui").find(L"[["), std::wstring::npos);

    // A pack that can't be opened surfaces as an exception from start-up and isn't replaced by a
    // default.
    EXPECT_THROW(InitializeProgramLanguage(L"nosuchpack"), ELanguageError);
}

}  // namespace
