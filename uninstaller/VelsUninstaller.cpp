// Entry of VelsUninstaller.exe.
#include "InstallerShared.h"
#include "RunLog.h"
#include "UninstallerStartup.h"
#include "UninstallerWindow.h"
#include "Vel.Windows.h"
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    using namespace Uninstaller;
    // Decided once: nothing after this looks at "-silent" or "-start" again.
    Installer::RunMode = Installer::ReadRunMode(Vel::ProcessCommandLine());
    Installer::ApplyTestElevationOverride();
    Installer::OpenRunLogFromCommandLine();
    Installer::InitializeLanguageOrExit();

    Installer::RunWithLanguagePacks([] {
        IsElevated = Vel::IsAdministrator();
        LoadAppInfo();
        RelocateToTemp();
        // A silent run ends the process in here; otherwise the window opens on the start page.
        HandleCommandLine();
        Installer::RunWizard([](Ui::Application& app) -> Installer::TWizardForm* {
            return app.CreateForm<TUninstaller>();
        });
    });
    Installer::LogExit(UninstallerExitCode());
    return UninstallerExitCode();
}
