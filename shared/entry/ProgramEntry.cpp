// The entry point of both programs, ahead of the C runtime's: DLLs come from System32 only.
//
// Windows looks for a DLL in the program's own folder first, and both programs run from folders that
// others may write to (a download folder, the temporary folder). So the programs import directly only
// DLLs that Windows always takes from System32 (KnownDLLs); every other system library is delay-loaded
// (see cmake/VelsDelayLoad.cmake), and before the runtime starts, before any static constructor runs,
// the search for those is narrowed to System32:
// https://learn.microsoft.com/windows/win32/api/libloaderapi/nf-libloaderapi-setdefaultdlldirectories
//
// A delay load that fails (a damaged Windows installation) would otherwise raise an exception that
// nobody handles; the failure hook below says which file is at fault and ends the program instead.
#include "Vel.Console.h"
#include "Vel.SysUtils.h"
#include <windows.h>
#include <delayimp.h>
#include <string>

// The C runtime's entry for a GUI program (mingw-w64 crt2u.o): initialises the runtime and the static
// objects, then calls wWinMain.
extern "C" int WinMainCRTStartup();

extern "C" int VelsProgramEntry() {
    ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    return WinMainCRTStartup();
}

namespace {

// Exit code of a program that cannot run as built (the same as for damaged resources of its own).
constexpr UINT ExitBrokenSystemFile = 2;

std::wstring Widen(const char* text) {
    std::wstring wide;
    for (; text && *text; ++text) wide += static_cast<wchar_t>(static_cast<unsigned char>(*text));
    return wide;
}

// Says what is missing the simplest way there is (the program's own dialogs may need the very DLL that
// failed): a console line when started from a console, a system message box otherwise, nothing in a
// silent run. Then ends the process.
[[noreturn]] void FailStart(const std::wstring& message) {
    // The message box's own DLL is delay-loaded too: when that is the one that fails, only the exit code
    // is left.
    static bool failing = false;
    if (failing) ::ExitProcess(ExitBrokenSystemFile);
    failing = true;
    try {
        if (Vel::sysconsole::ConsoleCalled())
            Vel::sysconsole::QuickOutput(message);
        else if (!Vel::HasParameter(L"silent"))
            ::MessageBoxW(nullptr, message.c_str(), L"Error", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    } catch (...) {
        // The message is lost; the exit code stays.
    }
    ::ExitProcess(ExitBrokenSystemFile);
}

FARPROC WINAPI DelayLoadFailed(unsigned notification, PDelayLoadInfo info) {
    const std::wstring dll = Widen(info ? info->szDll : nullptr);
    if (notification == dliFailLoadLib)
        FailStart(L"This program cannot run: the Windows system file " + dll + L" cannot be loaded.");
    if (notification == dliFailGetProc) {
        const std::wstring function = info->dlp.fImportByName ? Widen(info->dlp.szProcName)
                                                              : L"#" + std::to_wstring(info->dlp.dwOrdinal);
        FailStart(L"This program cannot run: the Windows system file " + dll + L" has no function " + function + L".");
    }
    return nullptr;
}

}  // namespace

// Read by the delay-load helper of mingw-w64's runtime.
PfnDliHook __pfnDliFailureHook2 = DelayLoadFailed;
