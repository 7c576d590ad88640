#include "StartFailure.h"
#include "Vel.Console.h"
#include "Vel.SysUtils.h"

void FailStart(const std::wstring& message, UINT exitCode) {
    // The message box's own DLL is delay-loaded: when that is the one that fails, only the exit code is
    // left.
    static bool failing = false;
    if (failing) ::ExitProcess(exitCode);
    failing = true;
    try {
        if (Vel::sysconsole::ConsoleCalled())
            Vel::sysconsole::QuickOutput(message);
        else if (!Vel::HasParameter(L"silent"))
            ::MessageBoxW(nullptr, message.c_str(), L"Error", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    } catch (...) {
        // The message is lost; the exit code stays.
    }
    ::ExitProcess(exitCode);
}
