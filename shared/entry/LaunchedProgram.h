#pragma once
// How the installer stub's launcher (launcher/) runs the program it unpacked: a DLL that exports one
// function, called once, in the process that loaded it, which the program then ends.
namespace LaunchedProgram {

// The export's name.
inline constexpr char RunName[] = "VelsRunProgram";

enum Flags : unsigned {
    // The launcher was started from a console and passed this process its standard handles (see
    // Vel::sysconsole::TakeOverStarterConsole).
    StarterConsole = 1,
};

// Runs the program; its exit code.
using RunFunction = int (*)(unsigned flags);

}  // namespace LaunchedProgram
