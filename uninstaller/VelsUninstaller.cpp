// Entry of VelsUninstaller.exe.
#include "InstallerShared.h"
#include "UninstallerStartup.h"
#include "Vel.Windows.h"
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    using namespace Uninstaller;
    Installer::ApplyTestElevationOverride();
    Installer::InitializeLanguageOrExit();

    Installer::RunWithLanguagePacks([] {
        IsElevated = Vel::IsAdministrator();
        LoadAppInfo();
        RelocateToTemp();
        HandleCommandLine();
        // The uninstaller window is not part of this build yet.
        Installer::FatalExit(L"The uninstaller window is not part of this build yet. Run the uninstaller with -silent.",
                             ExitNotFinished);
    });
    return ExitNotFinished;
}
