#pragma once
// What VelsPack needs from the system it runs on: its arguments in UTF-8, its own folder, console text.
#include <filesystem>
#include <string>
#include <vector>

namespace Pack {

// The folder VelsPack's executable lies in (where the stubs are looked for by default).
std::filesystem::path ProgramFolder();

// Writes UTF-8 text to standard output or standard error so that a console shows it.
void Print(const std::string& text, bool error);

}  // namespace Pack
