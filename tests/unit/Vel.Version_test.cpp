/*
 * Pins down how four-part version numbers are read, compared, printed and cleared. The two parsing
 * tables send their texts both through Parse on an already filled object and through the Create
 * overload that takes text, so the two ways in must agree. Comparison tests run their pairs in
 * both directions and through the operators as well as CompareTo.
 */
#include "Vel.Version.h"
#include "Core.Errors.h"
#include <gtest/gtest.h>

using Vel::TVersion;

namespace {

TVersion V(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return TVersion::Create(a, b, c, d); }

::testing::AssertionResult HasParts(const TVersion& v, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    // Reads the four fields directly, so that the check does not lean on operator== or ToString,
    // which are themselves under test here.
    if (v.Major == a && v.Minor == b && v.Maintenance == c && v.Build == d) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << v.Major << '.' << v.Minor << '.' << v.Maintenance << '.' << v.Build;
}

// PrintToString quotes the text, so the empty string and leading blanks in the tables stay visible
// in a failure message.
std::string Show(const wchar_t* text) { return ::testing::PrintToString(std::wstring(text)); }

// For rejected texts the four numbers are the parts left in the object after the throw.
struct ParseCase {
    const wchar_t* text;
    uint32_t major, minor, maintenance, build;
};

TEST(VersionParse, AcceptedTexts) {
    // One separator is chosen for the whole text, so "-1.2" splits at the dot and its dash is read
    // as a sign: -1 is stored as 4294967295.
    const ParseCase cases[] = {
        {L"1.3", 1, 3, 0, 0},
        {L"1,3,5", 1, 3, 5, 0},
        {L"2-1", 2, 1, 0, 0},
        {L"7", 7, 0, 0, 0},
        {L"", 0, 0, 0, 0},
        {L"1.2.3.4", 1, 2, 3, 4},
        {L"1.2.3.4.5", 1, 2, 3, 4},      // fifth piece converted, not stored
        {L"1.2.3.4.5.x", 1, 2, 3, 4},    // pieces from the sixth on are not looked at
        {L"1.2.3.4.5.", 1, 2, 3, 4},
        {L"-1.2", 0xFFFFFFFFu, 2, 0, 0},  // negative: two's complement
        {L"2147483647.+5.007", 2147483647u, 5, 7, 0},
    };
    for (const auto& c : cases) {
        TVersion v = V(9, 9, 9, 9);  // Parse replaces whatever was there
        ASSERT_NO_THROW(v.Parse(c.text)) << Show(c.text);
        EXPECT_TRUE(HasParts(v, c.major, c.minor, c.maintenance, c.build)) << Show(c.text);
        EXPECT_TRUE(HasParts(TVersion::Create(c.text), c.major, c.minor, c.maintenance, c.build)) << Show(c.text);
    }
}

TEST(VersionParse, RejectedTextsKeepThePartsReadBeforeTheFailure) {
    const ParseCase cases[] = {
        {L"1.2-3", 1, 0, 0, 0},        // '.' chosen, so "2-3" is one piece
        {L"1,2-3", 1, 0, 0, 0},        // ',' chosen over '-'
        {L"1.2.3.4.x", 1, 2, 3, 4},    // fifth piece still converted
        {L" 1.2", 0, 0, 0, 0},
        {L"1. 2", 1, 0, 0, 0},
        {L"1..2", 1, 0, 0, 0},         // empty piece
        {L"1.2.", 1, 2, 0, 0},
        {L".", 0, 0, 0, 0},
        {L"-", 0, 0, 0, 0},
        {L"1.0x10", 1, 0, 0, 0},
        {L"4294967295", 0, 0, 0, 0},   // beyond signed 32 bits
        {L"abc", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        TVersion v = V(9, 9, 9, 9);
        EXPECT_THROW(v.Parse(c.text), Core::EConvertError) << Show(c.text);
        EXPECT_TRUE(HasParts(v, c.major, c.minor, c.maintenance, c.build)) << Show(c.text);
        EXPECT_THROW(TVersion::Create(c.text), Core::EConvertError) << Show(c.text);
    }
}

TEST(VersionCompare, PartByPartAsUnsignedNumbers) {
    struct Case {
        TVersion a, b;
        int expected;
    };
    const Case cases[] = {
        {V(1, 10, 0, 0), V(1, 9, 0, 0), 1},          // numbers, not text
        {V(2, 0, 0, 0), V(1, 99, 99, 99), 1},
        {V(1, 3, 0, 0), V(1, 3, 0, 0), 0},
        {V(1, 3, 0, 0), V(1, 3, 0, 1), -1},
        {V(1, 2, 4, 0), V(1, 2, 3, 9), 1},
        {V(0xFFFFFFFFu, 0, 0, 0), V(1, 0, 0, 0), 1},  // unsigned: "-1" is the largest
        {V(0, 0, 0, 0x80000000u), V(0, 0, 0, 0x7FFFFFFFu), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a.ToString() << " vs " << c.b.ToString());
        EXPECT_EQ(c.a.CompareTo(c.b), c.expected);
        // Swapping the operands must flip the sign exactly, which also pins the result to -1, 0 or
        // 1.
        EXPECT_EQ(c.b.CompareTo(c.a), -c.expected);
        EXPECT_EQ(c.a.NewerThan(c.b), c.expected == 1);
        EXPECT_EQ(c.a.OlderThan(c.b), c.expected == -1);
        EXPECT_EQ(c.a == c.b, c.expected == 0);
        EXPECT_EQ(c.a != c.b, c.expected != 0);
        EXPECT_EQ(c.a > c.b, c.expected == 1);
        EXPECT_EQ(c.a >= c.b, c.expected >= 0);
        EXPECT_EQ(c.a < c.b, c.expected == -1);
        EXPECT_EQ(c.a <= c.b, c.expected <= 0);
    }
}

TEST(VersionText, AllFourPartsWithTheSeparator) {
    EXPECT_EQ(V(1, 3, 0, 0).ToString(), L"1.3.0.0");
    EXPECT_EQ(V(1, 3, 0, 0).ToString(L','), L"1,3,0,0");
    EXPECT_EQ(TVersion::Empty().ToString(), L"0.0.0.0");
    EXPECT_EQ(V(4294967295u, 0, 12, 7).ToString(L'-'), L"4294967295-0-12-7");
    // This round trip needs parts within signed 32 bits; the 4294967295 printed above would be
    // refused by Create.
    EXPECT_EQ(TVersion::Create(V(10, 20, 30, 40).ToString()), V(10, 20, 30, 40));
}

TEST(VersionEmpty, ClearAndIsEmpty) {
    TVersion v = V(1, 2, 3, 4);
    EXPECT_FALSE(v.IsEmpty());
    v.Clear();
    EXPECT_TRUE(v.IsEmpty());
    EXPECT_TRUE(HasParts(v, 0, 0, 0, 0));
    // One nonzero part is enough, tried at both ends of the version.
    EXPECT_FALSE(V(0, 0, 0, 1).IsEmpty());
    EXPECT_FALSE(V(1, 0, 0, 0).IsEmpty());
    EXPECT_TRUE(TVersion::Empty().IsEmpty());
    EXPECT_TRUE(TVersion().IsEmpty());
}

}  // namespace
