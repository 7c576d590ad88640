#pragma once
// Console output for window programs started from a command shell.
//
// The programs are GUI-subsystem executables: they only write to a console when their parent is
// "cmd.exe" or "powershell.exe" (or when a caller forces it). Output goes to the standard output
// handle when the process holds a usable one (redirected output, or Wine's cmd handing down its
// Unix-side handles), otherwise to the attached console through "CONOUT$". A real console gets
// UTF-16 through WriteConsoleW; a file or pipe gets UTF-8. Every line ends with CR LF.
#include <string>

namespace Vel {

class sysconsole {
public:
    sysconsole() = delete;

    // True when the parent process's executable is "cmd.exe" or "powershell.exe" (any case), looked
    // up afresh on every call, or when the process took over its starter's console (below).
    static bool ConsoleCalled();
    // A program started from a console that hands its work to a child process of its own passes the
    // child its standard handles; the child calls this to count as started from that console. True
    // when this process holds a usable standard output handle, and then ConsoleCalled answers true.
    static bool TakeOverStarterConsole();
    // Full path of the parent process's executable; empty when it is gone or cannot be opened.
    static std::wstring GetParentProcessName();
    // Attaches to the parent's console when ConsoleCalled or force; true only when this call
    // connected (false when already connected).
    static bool Connect(bool force);
    // Forgets the connection and detaches from the console, connected or not.
    static void Disconnect();
    // Writes text as one line, connecting first when needed; writes nothing when there is no
    // console to be had. Throws Core::EInOutError when writing fails.
    static void QuickOutput(const std::wstring& text);
};

}  // namespace Vel
