/*
 * Checks the language table and the ways into it. A text or locale name is cut to a two-character
 * code, the code is searched in the table, and the row's index is the value of the language's enum
 * member. ISO_xx, row 0, is the common answer for anything that doesn't match, so the lookups
 * tested here need no error path. The last test compares the user's language with what Windows
 * reports.
 */
#include "Vel.Languages.h"
#include <gtest/gtest.h>
#include <set>
#include <windows.h>

using namespace Vel;

namespace {

ISO639_LanguageCode Code(const wchar_t* text) { return LanguageCodeOf(text); }

// The ordinal is written out beside the member so that a shifted enum and a shifted table are both
// noticed, even if they moved together.
struct RowCase {
    TLanguageISO639 member;
    size_t ordinal;
    const wchar_t* code;
    const wchar_t* name;
    const wchar_t* nativeName;
};

TEST(LanguageTable, RowsSitAtTheirMembersWithTheirNames) {
    // Rows are not sorted by code: aa is 1 but ab is 165, and en comes after zh. A search can't
    // assume alphabetical order.
    const RowCase cases[] = {
        {ISO_xx, 0, L"xx", L"No Language", L"No Language"},
        {ISO_de, 25, L"de", L"German", L"Deutsch"},
        {ISO_fr, 34, L"fr", L"French", L"Français"},
        {ISO_ja, 61, L"ja", L"Japanese", L"日本語"},
        {ISO_pt, 113, L"pt", L"Portuguese", L"Português"},
        {ISO_ro, 116, L"ro", L"Romanian", L"Română"},
        {ISO_es, 130, L"es", L"Spanish", L"Español"},
        {ISO_zh, 166, L"zh", L"Mandarin", L"普通话"},
        {ISO_cn, 171, L"cn", L"Cantonese", L"广州话 / 廣州話"},
        {ISO_en, 178, L"en", L"English", L"English"},
        {ISO_yo, 186, L"yo", L"Yruba", L"Èdè Yorùbá"},
        {ISO_aa, 1, L"aa", L"Afar", L""},
        {ISO_ab, 165, L"ab", L"Abkhazian", L""},
    };
    // Stops the test before rows are indexed. The last member checked, yo at 186, fills the final
    // place of 187.
    ASSERT_EQ(LanguageTable.size(), 187u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(static_cast<size_t>(c.member), c.ordinal);
        const TLanguageInfo& row = LanguageTable[c.ordinal];
        EXPECT_EQ(row.Code.ToString(), c.code);
        EXPECT_EQ(row.Name, c.name);
        EXPECT_EQ(row.NativeName, c.nativeName);
        EXPECT_EQ(LanguageCodeText(c.member), c.code);
    }
}

TEST(LanguageTable, EveryRowHasAUniqueLowerCaseCodeAndAName) {
    std::set<uint32_t> seen;
    for (size_t i = 0; i < LanguageTable.size(); ++i) {
        const auto& row = LanguageTable[i];
        SCOPED_TRACE(i);
        for (wchar_t c : row.Code.Chars) EXPECT_TRUE(c >= L'a' && c <= L'z');
        // insert reports false in second when the value was already there, which exposes two rows
        // with one code. A lookup by code could then reach just one of them.
        EXPECT_TRUE(seen.insert(row.Code.Value()).second) << "duplicate code " << row.Code.Value();
        EXPECT_FALSE(row.Name.empty());
        // Every code leads back to its own row.
        EXPECT_EQ(static_cast<size_t>(LanguageFromCode(row.Code)), i);
    }
}

TEST(LanguageTable, OutOfRangeValuesReadTheNoLanguageRow) {
    // 187 is the first value past the last row. Such values read row 0 instead of memory behind
    // the table.
    EXPECT_EQ(LanguageInfo(static_cast<TLanguageISO639>(187)).Name, L"No Language");
    EXPECT_EQ(LanguageInfo(static_cast<TLanguageISO639>(255)).Code.ToString(), L"xx");
    EXPECT_EQ(LanguageInfo(ISO_ro).Name, L"Romanian");
}

TEST(LanguageCode, FirstTwoCharactersUnchanged) {
    EXPECT_EQ(LanguageCodeOf(L"deutsch").ToString(), L"de");
    EXPECT_EQ(LanguageCodeOf(L"DE-de").ToString(), L"DE");
    // Shorter texts are accepted and keep their length, so "d" stays "d" and is not padded with a
    // visible character.
    EXPECT_EQ(LanguageCodeOf(L"d").ToString(), L"d");
    EXPECT_EQ(LanguageCodeOf(L"").ToString(), L"");
    // Compared as one 32-bit value: same characters, same code.
    EXPECT_TRUE(LanguageCodeOf(L"en-US") == LanguageCodeOf(L"en"));
    // Both characters and their positions count, so swapped letters make a different code.
    EXPECT_FALSE(LanguageCodeOf(L"en") == LanguageCodeOf(L"ne"));
}

TEST(LanguageCode, LookupIsExactAndCaseSensitive) {
    const std::pair<const wchar_t*, TLanguageISO639> cases[] = {
        {L"de", ISO_de}, {L"en", ISO_en}, {L"zh", ISO_zh}, {L"cn", ISO_cn}, {L"yo", ISO_yo},
        {L"xx", ISO_xx},
        {L"EN", ISO_xx},   // the table holds lower-case codes
        {L"De", ISO_xx},
        {L"e", ISO_xx},    // shorter than two characters matches nothing
        {L"", ISO_xx},
        {L"qq", ISO_xx},
        {L"re", ISO_xx},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(LanguageFromCode(Code(text)), expected) << text;
}

TEST(LanguageCode, LanguagesFromCodesKeepsOrderAndDropsUnknownOnes) {
    // ro stays twice, since duplicates are kept. xx is dropped although it has a row, because it
    // means no language; EN fails on its case.
    const std::vector<ISO639_LanguageCode> codes = {Code(L"ro"), Code(L"qq"), Code(L"xx"), Code(L"en"),
                                                    Code(L"EN"), Code(L"ro"), Code(L"z")};
    EXPECT_EQ(LanguagesFromCodes(codes), (std::vector<TLanguageISO639>{ISO_ro, ISO_en, ISO_ro}));
    EXPECT_TRUE(LanguagesFromCodes({}).empty());
}

TEST(UserLanguage, LocaleNamesGiveTheirLanguage) {
    // Unlike the plain code lookup, locale names are matched without regard to case: "EN-us" gives
    // English here, while the code "EN" matches nothing.
    const std::pair<const wchar_t*, TLanguageISO639> cases[] = {
        {L"zh-CN", ISO_zh}, {L"pt-BR", ISO_pt}, {L"EN-us", ISO_en}, {L"de", ISO_de},
        {L"ro-RO", ISO_ro}, {L"ja-JP", ISO_ja},
        {L"yue-HK", ISO_xx},  // "yu" is in no row
        {L"x", ISO_xx},
        {L"", ISO_xx},
    };
    for (const auto& [locale, expected] : cases) EXPECT_EQ(LanguageFromLocaleName(locale), expected) << locale;
}

TEST(UserLanguage, MatchesTheLanguageWindowsReportsForTheUser) {
    // Cross-checked through another API than the one GetUserLanguage uses.
    wchar_t iso[16] = {};
    // The call returns the number of characters written, or 0 on failure, in which case the buffer
    // would hold no usable code.
    ASSERT_GT(::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SISO639LANGNAME, iso, 16), 0);
    const std::wstring code = iso;
    // Windows returns three letters for languages without a two-letter code. Those are expected as
    // ISO_xx and not cut to two letters, which could name an unrelated language.
    const TLanguageISO639 expected = code.size() == 2 ? LanguageFromCode(LanguageCodeOf(code)) : ISO_xx;
    EXPECT_EQ(GetUserLanguage(), expected) << code;
}

}  // namespace
