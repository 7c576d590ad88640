#include "Vel.SysUtils.h"
#include "Core.Files.h"
#include <gtest/gtest.h>
#include <windows.h>

using Vel::SplitCommandLine;
using Vel::TCommandLine;

namespace {

struct SplitCase {
    const wchar_t* line;
    std::vector<std::wstring> tokens;
};

TEST(CommandLineSplit, FollowsTheSplittingRules) {
    const SplitCase cases[] = {
        {L"prog a b", {L"prog", L"a", L"b"}},
        {L"prog \t a\x01" L"b", {L"prog", L"a", L"b"}},                 // every char up to U+0020 separates
        {L"prog \"C:\\Program Files\\X\" y", {L"prog", L"C:\\Program Files\\X", L"y"}},
        {L"prog ab\"c d\"e", {L"prog", L"abc de"}},                      // quotes dropped mid-argument
        {L"prog \"\" a", {L"prog", L"a"}},                               // a lone "" pair is no argument
        {L"prog \"\"\"\" a", {L"prog", L"a"}},
        {L"prog a \"", {L"prog", L"a"}},                                 // an empty argument ends the list
        {L"prog a \"\"x", {L"prog", L"a", L"x"}},                        // leading "" skipped as blank
        {L"prog \"open", {L"prog", L"open"}},                            // quote runs to the end of the line
        {L"prog C:\\dir\\ \\\"x", {L"prog", L"C:\\dir\\", L"\\x"}},    // backslash is ordinary
        {L"\"C:\\My Apps\\prog.exe\" -silent", {L"C:\\My Apps\\prog.exe", L"-silent"}},
        {L"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.tokens) << c.line;
}

TEST(CommandLine, ArgumentZeroIsTheProgramPathAndPositionsBeyondAreEmpty) {
    TCommandLine line(L"whatever.exe -a b", L"C:\\Setup\\Setup.exe");
    EXPECT_EQ(line.Count(), 2);
    EXPECT_EQ(line.Get(0), L"C:\\Setup\\Setup.exe");
    EXPECT_EQ(line.Get(2), L"b");
    EXPECT_EQ(line.Get(3), L"");
    EXPECT_EQ(line.Get(-1), L"");
}

TEST(CommandLine, SwitchNamesAreAsciiLoweredAndSlashesBecomeDashes) {
    TCommandLine line(L"p /Silent -SILENT --force - / silent -language de -start -language fr -installpath /data",
                      L"p.exe");
    EXPECT_EQ(line.Find(L"silent"), 1);              // first occurrence wins
    EXPECT_EQ(line.Find(L"-force"), 3);              // only one dash is removed
    EXPECT_FALSE(line.Has(L"force"));
    EXPECT_FALSE(line.Has(L"Silent"));               // the name itself is never lowered
    EXPECT_FALSE(line.Has(L""));                     // lone "-" and "/" are no switches
    EXPECT_EQ(line.Value(L"language"), L"de");
    EXPECT_EQ(line.Value(L"installpath"), L"-data");  // values pass the slash rule too
    EXPECT_EQ(line.Get(1), L"-Silent");
}

TEST(CommandLine, ValueOfTheLastOrAMissingSwitch) {
    TCommandLine line(L"p -language -start -option-2", L"C:\\p.exe");
    EXPECT_EQ(line.Value(L"language"), L"-start");   // whatever follows is the value
    EXPECT_EQ(line.Value(L"option-2"), L"");         // last argument: empty value
    EXPECT_EQ(line.Value(L"absent"), L"C:\\p.exe");  // absent switch: argument 0
}

TEST(CommandLine, JoinedQuotesOnlyArgumentsWithSpaces) {
    struct { const wchar_t* line; const wchar_t* joined; } cases[] = {
        {L"p -a \"C:\\Program Files\\X\" /b", L"-a \"C:\\Program Files\\X\" -b"},
        {L"p \"tab\there\"", L"tab\there"},
        {L"p say\"x y\"", L"\"sayx y\""},
        {L"p", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(TCommandLine(c.line, L"p.exe").Joined(), c.joined) << c.line;
}

TEST(CommandLine, ProcessCommandLineReadsTheRealOne) {
    // The test runner's own command line: argument 0 is this executable's full path.
    EXPECT_EQ(Vel::GetParameter(0), Core::ModuleFileName().substr(0, MAX_PATH));
    EXPECT_EQ(Vel::FindParameter(L"no-such-switch-here"), -1);
    EXPECT_TRUE(Vel::HasParameter(L"-gtest_color=no"));  // ctest passes --gtest_color=no
}

}  // namespace
