/*
 * Splits a command line into arguments and answers questions about them by position or by switch
 * name. SplitCommandLine does the splitting, TCommandLine stores the result with the program path
 * in slot 0, and its lookups read through Get so that they see the same form of each switch. The
 * free functions build a fresh TCommandLine for each question.
 */
#include "Vel.SysUtils.h"
#include "Core.Files.h"
#include "Core.Strings.h"
#include <windows.h>

namespace Vel {

namespace {

// NUL is not a blank: it is not skipped, so it ends the list.
bool IsBlank(wchar_t c) { return c >= 1 && c <= 0x20; }

}  // namespace

std::vector<std::wstring> SplitCommandLine(std::wstring_view line) {
    std::vector<std::wstring> args;
    size_t pos = 0;
    const size_t length = line.size();
    while (true) {
        // Blanks, and "" pairs standing at the start of an argument, separate arguments.
        while (true) {
            while (pos < length && IsBlank(line[pos])) ++pos;
            if (pos + 1 < length && line[pos] == L'"' && line[pos + 1] == L'"') {
                pos += 2;
                continue;
            }
            break;
        }
        std::wstring arg;
        // Quotes may open and close inside an argument and are dropped: -dir="C:\My Files"x gives
        // -dir=C:\My Filesx. A backslash does not escape a quote, and an unclosed quote runs to
        // the end of the line.
        while (pos < length && line[pos] != 0 && !IsBlank(line[pos])) {
            if (line[pos] == L'"') {
                ++pos;
                while (pos < length && line[pos] != L'"') arg.push_back(line[pos++]);
                if (pos < length) ++pos;
            } else {
                arg.push_back(line[pos++]);
            }
        }
        // An argument that comes out empty ends the list.
        if (arg.empty()) break;
        args.push_back(std::move(arg));
    }
    return args;
}

TCommandLine::TCommandLine(std::wstring_view rawLine, std::wstring programPath) {
    FArgs = SplitCommandLine(rawLine);
    // Slot 0 must exist for the assignment below, and it keeps Count from going negative.
    if (FArgs.empty()) FArgs.emplace_back();
    if (programPath.size() > MAX_PATH) programPath.resize(MAX_PATH);
    FArgs[0] = std::move(programPath);
}

std::wstring TCommandLine::Get(int index) const {
    if (index < 0 || index >= static_cast<int>(FArgs.size())) return {};
    std::wstring arg = FArgs[static_cast<size_t>(index)];
    if (!arg.empty() && arg[0] == L'/') arg[0] = L'-';
    return arg;
}

// Only the argument is lowered, so name must be passed in lower case and without its dash. The
// first match wins.
int TCommandLine::Find(std::wstring_view name) const {
    for (int i = 1; i <= Count(); ++i) {
        const std::wstring arg = Get(i);
        if (arg.size() < 2 || arg[0] != L'-') continue;
        if (Core::AsciiLower(std::wstring_view(arg).substr(1)) == name) return i;
    }
    return -1;
}

std::wstring TCommandLine::Joined() const {
    std::wstring result;
    for (int i = 1; i <= Count(); ++i) {
        const std::wstring arg = Get(i);
        if (arg.find(L' ') != std::wstring::npos)
            result += L'"' + arg + L'"';
        else
            result += arg;
        if (i != Count()) result += L' ';
    }
    return result;
}

TCommandLine ProcessCommandLine() { return TCommandLine(::GetCommandLineW(), Core::ModuleFileName()); }

std::wstring GetParameter(int index) { return ProcessCommandLine().Get(index); }
int FindParameter(std::wstring_view name) { return ProcessCommandLine().Find(name); }
bool HasParameter(std::wstring_view name) { return ProcessCommandLine().Has(name); }
std::wstring GetParameterValue(std::wstring_view name) { return ProcessCommandLine().Value(name); }
std::wstring GetParameters() { return ProcessCommandLine().Joined(); }

}  // namespace Vel
