/*
 * Checks two text helpers, placeholder filling and decimal output, each against a table of inputs
 * and exact results.
 */
#include "Core.Strings.h"
#include <gtest/gtest.h>

// Both %s and %S take the next argument, %% gives one percent sign, and other text after a percent
// sign stays as written. Surplus arguments are ignored.
TEST(CoreStrings, FormatTextFillsPlaceholdersInOrder) {
    const struct {
        const wchar_t* format;
        std::initializer_list<std::wstring_view> arguments;
        const wchar_t* expected;
    } cases[] = {
        {L"%s Installer", {L"Fennik Grab"}, L"Fennik Grab Installer"},
        {L"Welcome to the %S installer", {L"Fennik"}, L"Welcome to the Fennik installer"},
        {L"%s and %S", {L"a", L"b"}, L"a and b"},
        {L"100%% of %s", {L"it"}, L"100% of it"},
        {L"%s then %s", {L"one"}, L"one then %s"},  // no argument left: kept
        {L"no placeholder", {L"unused"}, L"no placeholder"},
        {L"trailing %", {}, L"trailing %"},
        {L"%d stays", {L"x"}, L"%d stays"},
        {L"%s", {L"%s"}, L"%s"},  // arguments are not read again
    };
    // The format is printed on failure to tell which row broke.
    for (const auto& c : cases) EXPECT_EQ(Core::FormatText(c.format, c.arguments), c.expected) << c.format;
}

// Covers zero, inner and trailing zeros, and the largest 32-bit and 64-bit values, the last with
// 20 digits.
TEST(CoreStrings, DecimalTextWritesEveryDigit) {
    const struct {
        uint64_t value;
        const wchar_t* expected;
    } cases[] = {
        {0, L"0"},
        {7, L"7"},
        {10, L"10"},
        {1000200, L"1000200"},
        {4294967295u, L"4294967295"},
        {18446744073709551615ull, L"18446744073709551615"},
    };
    for (const auto& c : cases) EXPECT_EQ(Core::DecimalText(c.value), c.expected) << c.expected;
}
