/*
 * Converts, compares, searches, splits and parses text with free functions that keep no state. The
 * case-insensitive ones, from StartsText to ReplaceText, rest on SameText, so they agree on what
 * counts as equal and do not depend on the user's locale; LowerCase and UpperCase do, through
 * MapCase. The integer parsers share ParseDecimal and differ in type and in how they report
 * failure. Windows calls that produce text run twice, first to measure and then to fill.
 */
#include "Core.Strings.h"
#include "Core.Errors.h"
#include <windows.h>
#include <charconv>
#include <limits>

namespace Core {

std::string ToUtf8(std::wstring_view text) {
    // The API fails on a length of zero, so empty text is answered here.
    if (text.empty()) return {};
    // The length is given explicitly, so no terminating zero is counted and size is exactly what
    // the second call writes.
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size, nullptr, nullptr);
    return result;
}

// Malformed bytes do not make this fail: without MB_ERR_INVALID_CHARS they are replaced in the
// result.
std::wstring FromUtf8(std::string_view text) {
    if (text.empty()) return {};
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size);
    return result;
}

std::wstring AsciiLower(std::wstring_view text) {
    std::wstring result(text);
    for (auto& c : result)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c + 32);
    return result;
}

std::wstring AsciiUpper(std::wstring_view text) {
    std::wstring result(text);
    for (auto& c : result)
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - 32);
    return result;
}

// The result is sized by a measuring call and not from the input, since mapped text need not keep
// its length.
static std::wstring MapCase(std::wstring_view text, DWORD flags) {
    if (text.empty()) return {};
    const int size = ::LCMapStringEx(LOCALE_NAME_USER_DEFAULT, flags | LCMAP_LINGUISTIC_CASING, text.data(),
                                     static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr, 0);
    // A failed mapping gives the text back unchanged instead of an empty string.
    if (size <= 0) return std::wstring(text);
    std::wstring result(static_cast<size_t>(size), L'\0');
    ::LCMapStringEx(LOCALE_NAME_USER_DEFAULT, flags | LCMAP_LINGUISTIC_CASING, text.data(), static_cast<int>(text.size()),
                    result.data(), size, nullptr, nullptr, 0);
    return result;
}

std::wstring LowerCase(std::wstring_view text) { return MapCase(text, LCMAP_LOWERCASE); }
std::wstring UpperCase(std::wstring_view text) { return MapCase(text, LCMAP_UPPERCASE); }

bool SameText(std::wstring_view a, std::wstring_view b) {
    // Ordinal comparison goes unit by unit, so texts of different length cannot be equal.
    if (a.size() != b.size()) return false;
    // An empty view may hold a null pointer, which must not reach the comparison.
    if (a.empty()) return true;
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

bool StartsText(std::wstring_view prefix, std::wstring_view text) {
    return text.size() >= prefix.size() && SameText(prefix, text.substr(0, prefix.size()));
}

bool EndsText(std::wstring_view suffix, std::wstring_view text) {
    // The size test comes first: without it the subtraction would wrap for a suffix longer than
    // the text.
    return text.size() >= suffix.size() && SameText(suffix, text.substr(text.size() - suffix.size()));
}

size_t FindText(std::wstring_view haystack, std::wstring_view needle, size_t from) {
    // An empty needle is found at from itself, up to and including the end of the haystack.
    if (needle.empty()) return from <= haystack.size() ? from : std::wstring_view::npos;
    for (size_t i = from; i + needle.size() <= haystack.size(); ++i)
        if (SameText(haystack.substr(i, needle.size()), needle)) return i;
    return std::wstring_view::npos;
}

std::wstring ReplaceText(std::wstring_view text, std::wstring_view from, std::wstring_view to, bool all) {
    // An empty pattern would match at pos each time without moving it, and the loop would not end.
    if (from.empty()) return std::wstring(text);
    std::wstring result;
    size_t pos = 0;
    while (true) {
        const size_t hit = FindText(text, from, pos);
        if (hit == std::wstring_view::npos) break;
        result.append(text.substr(pos, hit - pos)).append(to);
        // The search goes on in the source behind the match, so inserted text is not searched
        // again: replacing "a" by "aa" turns "aa" into "aaaa" and stops.
        pos = hit + from.size();
        if (!all) break;
    }
    result.append(text.substr(pos));
    return result;
}

std::wstring ReplaceAll(std::wstring_view text, std::wstring_view from, std::wstring_view to) {
    if (from.empty()) return std::wstring(text);
    std::wstring result;
    size_t pos = 0;
    for (size_t hit; (hit = text.find(from, pos)) != std::wstring_view::npos; pos = hit + from.size())
        result.append(text.substr(pos, hit - pos)).append(to);
    result.append(text.substr(pos));
    return result;
}

std::vector<std::wstring> Split(std::wstring_view text, wchar_t separator) {
    std::vector<std::wstring> parts;
    size_t start = 0;
    while (true) {
        const size_t hit = text.find(separator, start);
        // The rest after the last separator is always a part, so "a,,b" gives "a", "" and "b", and
        // empty text gives one empty part.
        if (hit == std::wstring_view::npos) { parts.emplace_back(text.substr(start)); break; }
        parts.emplace_back(text.substr(start, hit - start));
        start = hit + 1;
    }
    return parts;
}

// Cuts everything up to U+0020 at both ends, control characters such as tabs and line breaks
// included; U+00A0 stays.
std::wstring Trim(std::wstring_view text) {
    size_t b = 0, e = text.size();
    while (b < e && text[b] <= L' ') ++b;
    while (e > b && text[e - 1] <= L' ') --e;
    return std::wstring(text.substr(b, e - b));
}

template <typename T>
static bool ParseDecimal(std::wstring_view text, T& value) {
    // Only an optional sign and ASCII digits; no blanks, no hexadecimal.
    if (text.empty() || text.size() > 24) return false;
    std::string narrow;
    for (wchar_t c : text) {
        if (!((c >= L'0' && c <= L'9') || c == L'-' || c == L'+')) return false;
        narrow.push_back(static_cast<char>(c));
    }
    const char* first = narrow.data();
    // from_chars takes a leading minus but no plus.
    if (*first == '+') ++first;
    const auto [end, ec] = std::from_chars(first, narrow.data() + narrow.size(), value);
    // Having to reach the end rejects "12-3", where parsing stops after 12. That 12 is in value by
    // then, so value counts only when true is returned.
    return ec == std::errc() && end == narrow.data() + narrow.size();
}

bool TryStrToInt(std::wstring_view text, int32_t& value) { return ParseDecimal(text, value); }

int32_t StrToInt(std::wstring_view text) {
    int32_t value = 0;
    if (!ParseDecimal(text, value)) throw EConvertError(L"'" + std::wstring(text) + L"' is not a valid integer value");
    return value;
}

int64_t StrToInt64(std::wstring_view text) {
    int64_t value = 0;
    if (!ParseDecimal(text, value)) throw EConvertError(L"'" + std::wstring(text) + L"' is not a valid integer value");
    return value;
}

std::wstring DecimalText(uint64_t value) {
    // The largest value, 18446744073709551615, has 20 digits.
    wchar_t digits[20];
    size_t count = 0;
    // Digits come out lowest first and are reversed at the end; the loop runs at least once, so 0
    // gives "0".
    do {
        digits[count++] = static_cast<wchar_t>(L'0' + value % 10);
        value /= 10;
    } while (value != 0);
    return std::wstring(std::make_reverse_iterator(digits + count), std::make_reverse_iterator(digits));
}

std::wstring FormatText(std::wstring_view format, std::initializer_list<std::wstring_view> arguments) {
    std::wstring out;
    out.reserve(format.size());
    auto next = arguments.begin();
    // One pass over the format: arguments are appended unread, so a "%s" inside one stays as it
    // is.
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == L'%' && i + 1 < format.size()) {
            const wchar_t kind = format[i + 1];
            if (kind == L'%') {
                out += L'%';
                ++i;
                continue;
            }
            if ((kind == L's' || kind == L'S') && next != arguments.end()) {
                out += *next++;
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

}  // namespace Core
