// Entry of VelsInstaller.exe.
#include "InstallerConfig.h"
#include "InstallerStartup.h"
#include "Vel.Instances.h"
#include "Vel.SysUtils.h"
#include "Vel.Windows.h"
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    using namespace Installer;
    ApplyTestElevationOverride();
    Installer::InitializeLanguageOrExit();

    RunWithLanguagePacks([] {
        IsElevated = Vel::IsAdministrator();
        ForceMode = Vel::HasParameter(L"force");

        Vel::InitSingleInstance(false, true);
        if (Vel::HasOtherInstance() && !ForceMode)
            FatalExit(L"Another instance of the installer is already running", ExitOtherInstance);

        LoadPackageConfig();
        CheckPreviousInstall();

        const TRunMode mode = HandleCommandLine();
        (void)mode;
        // The wizard window is not part of this build yet.
        FatalExit(L"The installer window is not part of this build yet. Run the installer with -silent.", ExitNotFinished);
    });
    return ExitNotFinished;
}
