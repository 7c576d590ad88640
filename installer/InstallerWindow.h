#pragma once
// The installer's wizard window: nine pages from choosing the install kind to the result.
#include "WizardForm.h"
#include "Wisp.Types.h"
#include <cstdint>

namespace Wisp {
class FXButton;
class FXCheckBox;
class FXEdit;
class FXProgress;
class FXRadioButton;
class FXTextBox;
}  // namespace Wisp
namespace Ui {
class RichEdit;
class Timer;
}  // namespace Ui

namespace Installer {

class TInstaller : public TWizardForm {
public:
    explicit TInstaller(Ui::Component* Owner);
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    // Published handlers.
    void FormCreate(Ui::Component* Sender);
    void FormCloseQuery(Ui::Component* Sender, bool& CanClose);
    void ThemeChange(Ui::Component* Sender, Wisp::FXThemeType Theme);
    void NavClicker(Ui::Component* Sender);
    void InstallType_AllUserCheck(Ui::Component* Sender);
    void Navigation_TerminateClick(Ui::Component* Sender);
    void Navigation_RunClick(Ui::Component* Sender);
    void Option_BrowseClick(Ui::Component* Sender);
    void FXButton1Click(Ui::Component* Sender);
    void Navigation_InfoClick(Ui::Component* Sender);
    void InstallTickTimer(Ui::Component* Sender);

    void ShowPage(uint8_t Page);
    void GoNext();
    void GoBack();
    // Ends the installation run: the result page, then the action after the installation.
    void EndInstallRun();

protected:
    void ArrangeButtons(uint8_t Page) override;
    void SetNavigationEnabled(bool Enabled) override;

private:
    uint8_t NextPage(uint8_t Page);
    void LoadSettingsPage();
    // The licence text, put in when its page is first shown (its windows are made then).
    void LoadLicence();
    // False when the folder was rejected (after its dialog).
    bool SaveSettingsPage();
    void StartInstall();

    int FInstallStep = 0;
    bool FLicenceLoaded = false;
    Wisp::FXButton* FNext = nullptr;
    Wisp::FXButton* FPrevious = nullptr;
    Wisp::FXButton* FLanguage = nullptr;
    Ui::Timer* FInstallTick = nullptr;
};

// The text colour of the rich-text boxes: white on the dark theme, black on the light one.
extern Ui::TColor RichTextColor;

}  // namespace Installer
