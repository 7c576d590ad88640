/*
 * Declares the wizard form whose handlers are bound by name in StaticClass and whose removal run
 * advances one timer tick at a time.
 */
#pragma once
// The uninstaller's wizard window: welcome, running program, uninstalling, success, error.
#include "UninstallerPages.h"
#include "WizardForm.h"
#include "Wisp.Types.h"
#include <cstdint>

namespace Wisp {
class FXButton;
}
namespace Ui {
class Timer;
}

namespace Uninstaller {

class TUninstaller : public Installer::TWizardForm {
public:
    explicit TUninstaller(Ui::Component* Owner);
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    void FormCreate(Ui::Component* Sender);
    void FormCloseQuery(Ui::Component* Sender, bool& CanClose);
    void ThemeChange(Ui::Component* Sender, Wisp::FXThemeType Theme);
    void NavClicker(Ui::Component* Sender);
    void Navigation_TerminateClick(Ui::Component* Sender);
    void UninstallTickTimer(Ui::Component* Sender);

    void ShowPage(uint8_t Page);
    // Ends the run: shows the result if the window is visible, and closes it when AfterUninstall
    // is 1.
    void EndUninstallRun();

protected:
    void ArrangeButtons(uint8_t Page) override;
    void SetNavigationEnabled(bool Enabled) override;

private:
    // Not a pure lookup: leaving a result page sets AfterUninstall and runs AfterUninstallAction.
    uint8_t NextPage(uint8_t Page);

    int FUninstallStep = 0;
    Wisp::FXButton* FNext = nullptr;
    Wisp::FXButton* FLanguage = nullptr;
    // Enabled by ShowPage for PageUninstall, disabled by EndUninstallRun.
    Ui::Timer* FUninstallTick = nullptr;
};

}  // namespace Uninstaller
