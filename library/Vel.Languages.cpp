/*
 * Maps language members to their codes and names, and codes or locale names back to members. Rows
 * is the hand-kept source; BuildTable turns it into LanguageTable at compile time, and the lookups
 * below read that table. A member's number is its row index, so looking up a member is an index
 * and looking up a code is a scan from row 0. Row 0, ISO_xx, doubles as the answer for whatever is
 * not found, so callers test for it instead of handling an error.
 */
#include "Vel.Languages.h"
#include <windows.h>

namespace Vel {

namespace {

// Holds plain pointers to literals, which lets Rows be a compile-time constant that the
// static_asserts can inspect.
struct Row {
    const wchar_t* Code;
    const wchar_t* Name;
    const wchar_t* NativeName;
};

// Native names are given for the languages the packs carry (the language menus show them) and a few
// fixed rows; the others stay empty.
constexpr Row Rows[] = {
    {L"xx", L"No Language", L"No Language"},
    {L"aa", L"Afar", L""},
    {L"af", L"Afrikaans", L""},
    {L"ak", L"Akan", L""},
    {L"an", L"Aragonese", L""},
    {L"as", L"Assamese", L""},
    {L"av", L"Avaric", L""},
    {L"ae", L"Avestan", L""},
    {L"ay", L"Aymara", L""},
    {L"az", L"Azerbaijani", L""},
    {L"ba", L"Bashkir", L""},
    {L"bm", L"Bambara", L""},
    {L"bi", L"Bislama", L""},
    {L"bo", L"Tibetan", L""},
    {L"br", L"Breton", L""},
    {L"ca", L"Catalan", L""},
    {L"cs", L"Czech", L""},
    {L"ce", L"Chechen", L""},
    {L"cu", L"Church Slavic", L""},
    {L"cv", L"Chuvash", L""},
    {L"kw", L"Cornish", L""},
    {L"co", L"Corsican", L""},
    {L"cr", L"Cree", L""},
    {L"cy", L"Welsh", L""},
    {L"da", L"Danish", L""},
    {L"de", L"German", L"Deutsch"},
    {L"dv", L"Divehi", L""},
    {L"dz", L"Dzongkha", L""},
    {L"eo", L"Esperanto", L""},
    {L"et", L"Estonian", L""},
    {L"eu", L"Basque", L""},
    {L"fo", L"Faroese", L""},
    {L"fj", L"Fijian", L""},
    {L"fi", L"Finnish", L""},
    {L"fr", L"French", L"Français"},
    {L"fy", L"Western Frisian", L""},
    {L"ff", L"Fulah", L""},
    {L"gd", L"Scottish Gaelic", L""},
    {L"ga", L"Irish", L""},
    {L"gl", L"Galician", L""},
    {L"gv", L"Manx", L""},
    {L"gn", L"Guarani", L""},
    {L"gu", L"Gujarati", L""},
    {L"ht", L"Haitian", L""},
    {L"ha", L"Hausa", L""},
    {L"sh", L"Serbo-Croatian", L""},
    {L"hz", L"Herero", L""},
    {L"ho", L"Hiri Motu", L""},
    {L"hr", L"Croatian", L""},
    {L"hu", L"Hungarian", L""},
    {L"ig", L"Igbo", L""},
    {L"io", L"Ido", L""},
    {L"ii", L"Sichuan Yi", L""},
    {L"iu", L"Inuktitut", L""},
    {L"ie", L"Interlingue", L""},
    {L"ia", L"Interlingua", L""},
    {L"id", L"Indonesian", L""},
    {L"ik", L"Inupiaq", L""},
    {L"is", L"Icelandic", L""},
    {L"it", L"Italian", L""},
    {L"jv", L"Javanese", L""},
    {L"ja", L"Japanese", L"日本語"},
    {L"kl", L"Kalaallisut", L""},
    {L"kn", L"Kannada", L""},
    {L"ks", L"Kashmiri", L""},
    {L"kr", L"Kanuri", L""},
    {L"kk", L"Kazakh", L""},
    {L"km", L"Khmer", L""},
    {L"ki", L"Kikuyu", L""},
    {L"rw", L"Kinyarwanda", L""},
    {L"ky", L"Kyrgyz", L""},
    {L"kv", L"Komi", L""},
    {L"kg", L"Kongo", L""},
    {L"ko", L"Korean", L""},
    {L"kj", L"Kuanyama", L""},
    {L"ku", L"Kurdish", L""},
    {L"lo", L"Lao", L""},
    {L"la", L"Latin", L""},
    {L"lv", L"Latvian", L""},
    {L"li", L"Limburgish", L""},
    {L"ln", L"Lingala", L""},
    {L"lt", L"Lithuanian", L""},
    {L"lb", L"Luxembourgish", L""},
    {L"lu", L"Luba-Katanga", L""},
    {L"lg", L"Ganda", L""},
    {L"mh", L"Marshallese", L""},
    {L"ml", L"Malayalam", L""},
    {L"mr", L"Marathi", L""},
    {L"mg", L"Malagasy", L""},
    {L"mt", L"Maltese", L""},
    {L"mo", L"Moldavian", L""},
    {L"mn", L"Mongolian", L""},
    {L"mi", L"Maori", L""},
    {L"ms", L"Malay", L""},
    {L"my", L"Burmese", L""},
    {L"na", L"Nauru", L""},
    {L"nv", L"Navajo", L""},
    {L"nr", L"South Ndebele", L""},
    {L"nd", L"North Ndebele", L""},
    {L"ng", L"Ndonga", L""},
    {L"ne", L"Nepali", L""},
    {L"nl", L"Dutch", L""},
    {L"nn", L"Norwegian Nynorsk", L""},
    {L"nb", L"Norwegian Bokmål", L""},
    {L"no", L"Norwegian", L""},
    {L"ny", L"Chichewa", L""},
    {L"oc", L"Occitan", L""},
    {L"oj", L"Ojibwa", L""},
    {L"or", L"Oriya", L""},
    {L"om", L"Oromo", L""},
    {L"os", L"Ossetian", L""},
    {L"pi", L"Pali", L""},
    {L"pl", L"Polish", L""},
    {L"pt", L"Portuguese", L"Português"},
    {L"qu", L"Quechua", L""},
    {L"rm", L"Romansh", L""},
    {L"ro", L"Romanian", L"Română"},
    {L"rn", L"Rundi", L""},
    {L"ru", L"Russian", L""},
    {L"sg", L"Sango", L""},
    {L"sa", L"Sanskrit", L""},
    {L"si", L"Sinhala", L""},
    {L"sk", L"Slovak", L""},
    {L"sl", L"Slovenian", L""},
    {L"se", L"Northern Sami", L""},
    {L"sm", L"Samoan", L""},
    {L"sn", L"Shona", L""},
    {L"sd", L"Sindhi", L""},
    {L"so", L"Somali", L""},
    {L"st", L"Southern Sotho", L""},
    {L"es", L"Spanish", L"Español"},
    {L"sq", L"Albanian", L""},
    {L"sc", L"Sardinian", L""},
    {L"sr", L"Serbian", L""},
    {L"ss", L"Swati", L""},
    {L"su", L"Sundanese", L""},
    {L"sw", L"Swahili", L""},
    {L"sv", L"Swedish", L""},
    {L"ty", L"Tahitian", L""},
    {L"ta", L"Tamil", L""},
    {L"tt", L"Tatar", L""},
    {L"te", L"Telugu", L""},
    {L"tg", L"Tajik", L""},
    {L"tl", L"Tagalog", L""},
    {L"th", L"Thai", L""},
    {L"ti", L"Tigrinya", L""},
    {L"to", L"Tonga", L""},
    {L"tn", L"Tswana", L""},
    {L"ts", L"Tsonga", L""},
    {L"tk", L"Turkmen", L""},
    {L"tr", L"Turkish", L""},
    {L"tw", L"Twi", L""},
    {L"ug", L"Uyghur", L""},
    {L"uk", L"Ukrainian", L""},
    {L"ur", L"Urdu", L""},
    {L"uz", L"Uzbek", L""},
    {L"ve", L"Venda", L""},
    {L"vi", L"Vietnamese", L""},
    {L"vo", L"Volapük", L""},
    {L"wa", L"Walloon", L""},
    {L"wo", L"Wolof", L""},
    {L"xh", L"Xhosa", L""},
    {L"yi", L"Yiddish", L""},
    {L"za", L"Zhuang", L""},
    {L"zu", L"Zulu", L""},
    {L"ab", L"Abkhazian", L""},
    {L"zh", L"Mandarin", L"普通话"},
    {L"ps", L"Pashto", L""},
    {L"am", L"Amharic", L""},
    {L"ar", L"Arabic", L""},
    {L"bg", L"Bulgarian", L""},
    {L"cn", L"Cantonese", L"广州话 / 廣州話"},
    {L"mk", L"Macedonian", L""},
    {L"el", L"Greek", L""},
    {L"fa", L"Persian", L""},
    {L"he", L"Hebrew", L""},
    {L"hi", L"Hindi", L""},
    {L"hy", L"Armenian", L""},
    {L"en", L"English", L"English"},
    {L"ee", L"Ewe", L""},
    {L"ka", L"Georgian", L""},
    {L"pa", L"Punjabi", L""},
    {L"bn", L"Bengali", L""},
    {L"bs", L"Bosnian", L""},
    {L"ch", L"Chamorro", L""},
    {L"be", L"Belarusian", L""},
    {L"yo", L"Yruba", L"Èdè Yorùbá"},
};
// A row added without its enumeration member, or a member without its row, stops the build here.
// It compares counts only; the order is checked further down for selected rows.
static_assert(std::size(Rows) == LanguageCount);

// Runs at compile time. The name views it stores point at the string literals in Rows, which live
// as long as the program, so nothing needs to own or free them.
constexpr std::array<TLanguageInfo, LanguageCount> BuildTable() {
    std::array<TLanguageInfo, LanguageCount> table{};
    for (size_t i = 0; i < LanguageCount; ++i) {
        // Takes two characters and leaves the terminator behind, because a code is a fixed pair
        // without room for one.
        table[i].Code.Chars[0] = Rows[i].Code[0];
        table[i].Code.Chars[1] = Rows[i].Code[1];
        table[i].Name = Rows[i].Name;
        table[i].NativeName = Rows[i].NativeName;
    }
    return table;
}

}  // namespace

// The initialiser is a constant expression, so the table is filled before any dynamic initialiser
// runs and other static objects may read it during start-up.
const std::array<TLanguageInfo, LanguageCount> LanguageTable = BuildTable();

// The rows that other modules name by member must sit where the enumeration says.
namespace {
// The array reference of length 3 accepts only literals of two characters plus terminator.
// Checking the third character of the row as well rejects a longer code that merely begins with
// the same two letters.
constexpr bool RowIs(TLanguageISO639 member, const wchar_t (&code)[3]) {
    return Rows[member].Code[0] == code[0] && Rows[member].Code[1] == code[1] && Rows[member].Code[2] == 0;
}
}  // namespace
// ISO_de, for example, has the value 25, so row 25 has to hold "de"; a row inserted above it on
// one side only would break the build. Rows not named in these asserts must be kept in step with
// the enumeration by hand.
static_assert(RowIs(ISO_xx, L"xx") && RowIs(ISO_de, L"de") && RowIs(ISO_en, L"en") && RowIs(ISO_es, L"es"));
static_assert(RowIs(ISO_fr, L"fr") && RowIs(ISO_ja, L"ja") && RowIs(ISO_pt, L"pt") && RowIs(ISO_ro, L"ro"));
static_assert(RowIs(ISO_zh, L"zh") && RowIs(ISO_cn, L"cn") && RowIs(ISO_yo, L"yo"));

std::wstring ISO639_LanguageCode::ToString() const {
    std::wstring text;
    // A code made from a text of one character, such as {'d', 0}, gives "d"; an empty code gives
    // an empty string.
    for (wchar_t c : Chars) {
        if (c == 0) break;
        text.push_back(c);
    }
    return text;
}

const TLanguageInfo& LanguageInfo(TLanguageISO639 language) {
    // The enumeration is stored in a byte, so a cast from foreign data can carry values from 187
    // to 255. Those would index past the table; 200, for example, is sent to row 0 instead.
    const size_t row = static_cast<size_t>(language);
    return LanguageTable[row < LanguageCount ? row : 0];
}

// A value outside the enumeration gives "xx", through the fallback in LanguageInfo.
std::wstring LanguageCodeText(TLanguageISO639 language) { return LanguageInfo(language).Code.ToString(); }

ISO639_LanguageCode LanguageCodeOf(std::wstring_view text) {
    ISO639_LanguageCode code;
    // Both bounds matter: "pt-BR" gives 'p','t', "e" gives 'e',NUL and an empty text leaves both
    // characters NUL.
    for (size_t i = 0; i < 2 && i < text.size(); ++i) code.Chars[i] = text[i];
    return code;
}

TLanguageISO639 LanguageFromCode(ISO639_LanguageCode code) {
    // The index of the matching row is the member itself, which holds only while table and
    // enumeration share one order.
    for (size_t i = 0; i < LanguageCount; ++i)
        if (LanguageTable[i].Code == code) return static_cast<TLanguageISO639>(i);
    return ISO_xx;
}

std::vector<TLanguageISO639> LanguagesFromCodes(const std::vector<ISO639_LanguageCode>& codes) {
    std::vector<TLanguageISO639> languages;
    for (const auto& code : codes) {
        const TLanguageISO639 language = LanguageFromCode(code);
        // Drops unknown codes and a literal "xx" alike, since both come back as ISO_xx. Repeated
        // codes stay repeated, so the result can be shorter than the input but keeps its order.
        if (language != ISO_xx) languages.push_back(language);
    }
    return languages;
}

TLanguageISO639 LanguageFromLocaleName(std::wstring_view localeName) {
    ISO639_LanguageCode code = LanguageCodeOf(localeName);
    // The table holds lower-case codes and the comparison is exact, so "PT-br" has to become "pt"
    // first. In ASCII a capital and its small letter lie 32 apart: 'P' is 80 and 'p' is 112.
    for (auto& c : code.Chars)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c + 32);
    // The region plays no part: "zh-HK" and "zh-CN" both give ISO_zh.
    return LanguageFromCode(code);
}

TLanguageISO639 GetUserLanguage() {
    // 85 characters is the longest locale name Windows returns, terminator included.
    wchar_t name[85] = {};
    // Zero means failure; otherwise the name is terminated and converts to a view that ends at its
    // NUL.
    if (::GetUserDefaultLocaleName(name, static_cast<int>(std::size(name))) == 0) return ISO_xx;
    return LanguageFromLocaleName(name);
}

}  // namespace Vel
