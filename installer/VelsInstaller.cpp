// The installer's program: VelsInstallerProgram.dll, which the installer stub unpacks and runs
// (launcher/).
#include "LaunchedProgram.h"
#include "InstallerConfig.h"
#include "InstallerShared.h"
#include "RunLog.h"
#include "InstallerWindow.h"
#include "InstallerStartup.h"
#include "Vel.Instances.h"
#include "Vel.SysUtils.h"
#include "Vel.Windows.h"
#include <windows.h>

extern "C" __declspec(dllexport) int VelsRunProgram() {
    using namespace Installer;
    // Decided once: nothing after this looks at "-silent" or "-start" again.
    RunMode = ReadRunMode(Vel::ProcessCommandLine());
    ApplyTestElevationOverride();
    OpenRunLogFromCommandLine();
    Installer::InitializeLanguageOrExit();

    RunWithLanguagePacks([] {
        IsElevated = Vel::IsAdministrator();
        ForceMode = Vel::HasParameter(L"force");

        Vel::InitSingleInstance(false, true);
        if (Vel::HasOtherInstance() && !ForceMode)
            FatalExit(L"Another instance of the installer is already running", ExitOtherInstance);

        LoadPackageConfig();
        CheckPreviousInstall();

        // A silent run ends the process in here; otherwise the window opens on the start page.
        HandleCommandLine();
        RunWizard([](Ui::Application& app) -> TWizardForm* { return app.CreateForm<TInstaller>(); });
    });
    LogExit(InstallerExitCode());
    return InstallerExitCode();
}
