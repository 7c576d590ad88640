// The entry point of the executables (the uninstaller, the installer stub's launcher), ahead of the C
// runtime's: DLLs come from System32 only, for the installer's program that the launcher loads too.
//
// Windows looks for a DLL in the program's own folder first, and the programs run from folders that
// others may write to (a download folder, the temporary folder). So the programs import directly only
// DLLs that Windows always takes from System32 (KnownDLLs); every other system library is delay-loaded
// (see cmake/VelsDelayLoad.cmake), and before the runtime starts, before any static constructor runs,
// the search for those is narrowed to System32:
// https://learn.microsoft.com/windows/win32/api/libloaderapi/nf-libloaderapi-setdefaultdlldirectories
#include <windows.h>

// The C runtime's entry for a GUI program (mingw-w64 crt2u.o): initialises the runtime and the static
// objects, then calls wWinMain.
extern "C" int WinMainCRTStartup();

extern "C" int VelsProgramEntry() {
    ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    return WinMainCRTStartup();
}

