#pragma once
// How the installer stub's launcher (launcher/) runs the program it unpacked: a DLL that exports one
// function, called once, in the process that loaded it.
namespace LaunchedProgram {

// The export's name.
inline constexpr char RunName[] = "VelsRunProgram";

// Runs the program; the process's exit code.
using RunFunction = int (*)();

}  // namespace LaunchedProgram
