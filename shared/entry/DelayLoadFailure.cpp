// What a program does when a delay-loaded system DLL (cmake/VelsDelayLoad.cmake) cannot be loaded.
//
// A delay load that fails (a damaged Windows installation) would otherwise raise an exception that
// nobody handles; the failure hook below says which file is at fault and ends the program instead.
#include "Core.Strings.h"
#include "StartFailure.h"
#include <windows.h>
#include <delayimp.h>
#include <string>

namespace {

std::wstring Widen(const char* text) {
    std::wstring wide;
    for (; text && *text; ++text) wide += static_cast<wchar_t>(static_cast<unsigned char>(*text));
    return wide;
}

FARPROC WINAPI DelayLoadFailed(unsigned notification, PDelayLoadInfo info) {
    const std::wstring dll = Widen(info ? info->szDll : nullptr);
    if (notification == dliFailLoadLib)
        FailStart(L"This program cannot run: the Windows system file " + dll + L" cannot be loaded.", ExitBrokenStart);
    if (notification == dliFailGetProc) {
        const std::wstring function = info->dlp.fImportByName ? Widen(info->dlp.szProcName)
                                                              : L"#" + Core::DecimalText(info->dlp.dwOrdinal);
        FailStart(L"This program cannot run: the Windows system file " + dll + L" has no function " + function + L".",
                  ExitBrokenStart);
    }
    return nullptr;
}

}  // namespace

// Read by the delay-load helper of mingw-w64's runtime.
PfnDliHook __pfnDliFailureHook2 = DelayLoadFailed;
