#pragma once
// String helpers of the runtime layer. All text inside the programs is UTF-16 (std::wstring).
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace Core {

std::string ToUtf8(std::wstring_view text);
std::wstring FromUtf8(std::string_view text);

// ASCII-only case mapping (A-Z <-> a-z); every other character stays.
std::wstring AsciiLower(std::wstring_view text);
std::wstring AsciiUpper(std::wstring_view text);
// Linguistic case mapping with the user's locale.
std::wstring LowerCase(std::wstring_view text);
std::wstring UpperCase(std::wstring_view text);

bool SameText(std::wstring_view a, std::wstring_view b);  // ordinal, ignoring case
bool StartsText(std::wstring_view prefix, std::wstring_view text);  // ignoring case
bool EndsText(std::wstring_view suffix, std::wstring_view text);    // ignoring case

// Position of the first case-insensitive occurrence of needle at or after from; npos if none.
size_t FindText(std::wstring_view haystack, std::wstring_view needle, size_t from = 0);
// Replaces the first (or every) case-insensitive occurrence of from by to.
std::wstring ReplaceText(std::wstring_view text, std::wstring_view from, std::wstring_view to, bool all);
// Replaces every exact occurrence of from by to.
std::wstring ReplaceAll(std::wstring_view text, std::wstring_view from, std::wstring_view to);

// Fills "%s" and "%S" in order with the arguments ("%%" is one "%"). A placeholder without an
// argument left is kept as it is, so a translated text with one placeholder too many still shows.
std::wstring FormatText(std::wstring_view format, std::initializer_list<std::wstring_view> arguments);

std::vector<std::wstring> Split(std::wstring_view text, wchar_t separator);
std::wstring Trim(std::wstring_view text);

// Strict conversions: the whole text must be a decimal integer in range, no blanks.
// Throw EConvertError otherwise.
int32_t StrToInt(std::wstring_view text);
int64_t StrToInt64(std::wstring_view text);
bool TryStrToInt(std::wstring_view text, int32_t& value);

// The number in decimal digits. The same text as std::to_wstring, which formats through the C runtime's
// wide printf and so links all of it (about 40 KB) into the launcher.
std::wstring DecimalText(uint64_t value);

}  // namespace Core
