// A publisher's texts compiled into a language pack, checked against the pack of the stub.
#include "LanguagePacks.h"
#include "TempFolder.h"
#include "ZipWriter.h"
#include <gtest/gtest.h>

namespace {

// A page as the programs read it: u32 length, UTF-16LE key, u32 length, UTF-16LE text (ASCII here).
std::string Page(const std::vector<std::pair<std::string, std::string>>& entries) {
    // Keys and texts alternate, each with its own length in front. "next" becomes 04 00 00 00 6E
    // 00 65 00 78 00 74 00, twelve bytes.
    std::string out;
    for (const auto& [key, text] : entries)
        for (const std::string& value : {key, text}) {
            // The length counts UTF-16 units, not bytes. It equals the size of the string only
            // because the text is ASCII.
            const auto units = static_cast<uint32_t>(value.size());
            // Lowest byte first.
            for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((units >> shift) & 0xFF));
            // The braces make a string of two characters, the letter and a zero high byte; the
            // zero is kept because no C string is involved.
            for (char c : value) out += std::string{c, '\0'};
        }
    return out;
}

// The stub's own pack: English and German, two pages.
std::string StubPack(const TempFolder& t) {
    // Static, so the buffers outlive the entries made from them, whether or not InMemory copies
    // its argument.
    static const std::string dialogs = Page({{"error", "Error"}, {"welcome", "Welcome to %s, %d times"}});
    static const std::string mainui = Page({{"next", "Next"}});
    static const std::string german = Page({{"error", "Fehler"}, {"welcome", "Willkommen bei %s, %d mal"}});
    static const std::string empty;
    // Each language has its pages under a folder and an empty marker entry beside it, such as
    // en.locbin. German comes first, so a reader that simply took the first language would fail
    // the tests.
    const std::vector<Pack::ZipSource> entries = {
        Pack::ZipSource::InMemory("de/DIALOGS.locbin", german), Pack::ZipSource::InMemory("de/mainui.locbin", mainui),
        Pack::ZipSource::InMemory("de.locbin", empty),          Pack::ZipSource::InMemory("en/DIALOGS.locbin", dialogs),
        Pack::ZipSource::InMemory("en/mainui.locbin", mainui),  Pack::ZipSource::InMemory("en.locbin", empty),
    };
    Pack::OutputFile out(t.Path / "stub-pack.zip");
    Pack::WriteZip(entries, out);
    // Commit comes before the read below, which opens the archive by its final name.
    out.Commit();
    return Pack::ReadWholeFile(t.Path / "stub-pack.zip", Pack::Exit::Output);
}

TEST(LanguagePacks, TheStubsEnglishNamesThePagesAndKeysInOrder) {
    TempFolder t;
    const Pack::LanguagePages pages = Pack::EnglishPages(StubPack(t), "stub");
    // Neither the German pages nor the empty markers count. Asserted, because the lines below
    // index into the list.
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].first, "DIALOGS");
    EXPECT_EQ(pages[0].second, (Pack::LanguagePage{{"error", "Error"}, {"welcome", "Welcome to %s, %d times"}}));
    EXPECT_EQ(pages[1].first, "mainui");
    EXPECT_THROW(Pack::EnglishPages("not a zip at all, not at all", "stub"), Pack::PackError);
}

TEST(LanguagePacks, SourcesBecomeAPackOfEveryLanguageInTheStubsOrder) {
    TempFolder t;
    const Pack::LanguagePages reference = Pack::EnglishPages(StubPack(t), "stub");
    // Keys in another order than the stub's: the pack follows the stub.
    t.Write("texts/en.json", R"({"mainui": {"next": "Onward"}, "DIALOGS": {"welcome": "Hello %s, %d", "error": "Oops"}})");
    // Written with escapes instead of a raw string, as the accented letter is given by its UTF-8
    // bytes.
    t.Write("texts/fr.json", "{\"DIALOGS\": {\"error\": \"Erreur\", \"welcome\": \"Bienvenue \xC3\xA0 %s, %d\"}, "
                             "\"mainui\": {\"next\": \"Suivant\"}}");
    const std::string pack = Pack::CompileLanguagePack(t.Path / "texts", reference, t.Path / "pack.zip");
    EXPECT_FALSE(Pack::fs::exists(t.Path / "pack.zip.part")) << "the temporary archive is gone";
    // Reads the compiled pack back with the same function that read the stub's, so the output must
    // have the layout of a stub pack.
    const Pack::LanguagePages english = Pack::EnglishPages(pack, "packed");
    ASSERT_EQ(english.size(), 2u);
    // en.json puts mainui before DIALOGS and welcome before error; the expected order is that of
    // the reference.
    EXPECT_EQ(english[0].second, (Pack::LanguagePage{{"error", "Oops"}, {"welcome", "Hello %s, %d"}}));
    EXPECT_EQ(english[1].second, (Pack::LanguagePage{{"next", "Onward"}}));
    // French is there with its marker, its non-ASCII text in UTF-16.
    EXPECT_NE(pack.find("fr/DIALOGS.locbin"), std::string::npos);
    // Zip archives store entry names uncompressed, so a plain search of the bytes finds them.
    EXPECT_NE(pack.find("fr.locbin"), std::string::npos);
    // The reference comes from a pack that has German too, and none of it may carry over.
    EXPECT_EQ(pack.find("de/"), std::string::npos) << "only the publisher's languages";
}

TEST(LanguagePacks, EveryFaultIsNamedByFilePageAndKey) {
    // Apart from the fault it names, each row is meant to be valid, so that the message can only
    // be about that fault. In "specifiers changed" both %s and %d are still there but swapped,
    // which is refused because arguments are matched to specifiers by position. The last row has a
    // complete en.json, so the complaint must be about the other file's name.
    const struct { const char* label; std::vector<std::pair<const char*, const char*>> files; const char* fault; } cases[] = {
        {"no English", {{"de.json", R"({"DIALOGS": {"error": "E", "welcome": "%s %d"}, "mainui": {"next": "N"}})"}},
         "no en.json"},
        {"a missing key", {{"en.json", R"({"DIALOGS": {"error": "E"}, "mainui": {"next": "N"}})"}},
         "en.json: missing key DIALOGS@welcome"},
        {"a missing page", {{"en.json", R"({"DIALOGS": {"error": "E", "welcome": "%s %d"}})"}},
         "en.json: missing key mainui@next"},
        {"an unknown key", {{"en.json", R"({"DIALOGS": {"error": "E", "welcome": "%s %d", "extra": "x"}, "mainui": {"next": "N"}})"}},
         "en.json: unknown key DIALOGS@extra"},
        {"an unknown page", {{"en.json", R"({"DIALOGS": {"error": "E", "welcome": "%s %d"}, "mainui": {"next": "N"}, "other": {}})"}},
         "en.json: unknown page \"other\""},
        {"specifiers changed", {{"en.json", R"({"DIALOGS": {"error": "E", "welcome": "%d %s"}, "mainui": {"next": "N"}})"}},
         "DIALOGS@welcome must keep the format specifiers"},
        {"not a text", {{"en.json", R"({"DIALOGS": {"error": 5, "welcome": "%s %d"}, "mainui": {"next": "N"}})"}},
         "DIALOGS@error must be a text"},
        {"not JSON", {{"en.json", R"({"DIALOGS": )"}}, "en.json is not JSON"},
        {"not a language code", {{"en.json", R"({"DIALOGS": {"error": "E", "welcome": "%s %d"}, "mainui": {"next": "N"}})"},
                                 {"german.json", "{}"}},
         "german.json: the name must be a two-letter language code"},
    };
    for (const auto& c : cases) {
        // A folder for each row, so that files written for one row are not picked up by the next.
        TempFolder t;
        const Pack::LanguagePages reference = Pack::EnglishPages(StubPack(t), "stub");
        for (const auto& [name, text] : c.files) t.Write(std::string("texts/") + name, text);
        try {
            Pack::CompileLanguagePack(t.Path / "texts", reference, t.Path / "pack.zip");
            ADD_FAILURE() << c.label << ": accepted";
        } catch (const Pack::PackError& e) {
            // Broken JSON in a language file also counts as a bad input file here, unlike in the
            // definition, where it gives NotJson.
            EXPECT_EQ(e.Code, Pack::Exit::InputFile) << c.label;
            EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << c.label << ": " << e.what();
        }
    }
}

TEST(LanguagePacks, FormatSpecifiersAreFoundAsTheProgramsFormatThem) {
    // Specifiers are returned in order and with their full spelling: %s and %S stay distinct,
    // flags and width belong to the specifier as in %-5d, and %% is listed too. The "100 % sure"
    // row shows that a lone percent sign in a text can count as a specifier.
    const struct { const char* text; std::vector<std::string> found; } cases[] = {
        {"plain", {}},
        {"%s and %S", {"%s", "%S"}},
        {"%-5d%% done", {"%-5d", "%%"}},
        {"100 % sure", {"% s"}},  // as the programs see it: a blank is a flag
        {"%0:s", {"%0:s"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Pack::FormatSpecifiers(c.text), c.found) << c.text;
}

}  // namespace
