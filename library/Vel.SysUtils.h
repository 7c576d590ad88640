#pragma once
// Command-line parameters: arguments by position, switches by name, the value after a switch,
// and the argument list rebuilt as one line for a restart with the same arguments.
//
// A switch is an argument of two or more characters starting with '-' (or '/', which every read
// turns into '-'); its name is the rest with ASCII letters lowered. The free functions read the
// process's command line afresh on every call; TCommandLine does the same work on a given line.
#include <string>
#include <string_view>
#include <vector>

namespace Vel {

class TCommandLine {
public:
    // Splits a raw command line; its first token is the program and is replaced by ProgramPath.
    TCommandLine(std::wstring_view rawLine, std::wstring programPath);

    int Count() const { return static_cast<int>(FArgs.size()) - 1; }  // N, not counting argument 0
    std::wstring Get(int index) const;
    int Find(std::wstring_view name) const;
    bool Has(std::wstring_view name) const { return Find(name) != -1; }
    std::wstring Value(std::wstring_view name) const { return Get(Find(name) + 1); }
    std::wstring Joined() const;

private:
    std::vector<std::wstring> FArgs;  // [0] is the program path
};

// The argument tokens of a raw command line, program token included, by the splitting rules.
std::vector<std::wstring> SplitCommandLine(std::wstring_view rawLine);

// The running process's command line.
TCommandLine ProcessCommandLine();

std::wstring GetParameter(int index);
int FindParameter(std::wstring_view name);
bool HasParameter(std::wstring_view name);
std::wstring GetParameterValue(std::wstring_view name);
std::wstring GetParameters();

}  // namespace Vel
