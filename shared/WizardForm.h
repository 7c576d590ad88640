#pragma once
// The frame both wizard windows share: a themed form read from a layout resource, pages stacked in
// "Panels_Container" (each identified by its Tag, the page number), the sliding page change driven
// by the "PanelAnimate" animation, the running-program list and the language menu "PickLang" that
// restarts the program in another language.
#include "Ui.Application.h"
#include "Ui.Forms.h"
#include "Wisp.Forms.h"
#include <cstdint>
#include <functional>
#include <string>

namespace Wisp {
class FXIntAnim;
class FXPopupMenu;
class FXPopupComponent;
class FXLinearStringsList;
}  // namespace Wisp

namespace Installer {

class TWizardForm : public Wisp::FXForm {
public:
    explicit TWizardForm(Ui::Component* Owner);
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    // The page shown (0 before the first).
    uint8_t CurrentPage() const { return FCurrentPage; }
    // The page layout whose tag is Page, or null.
    Ui::Control* FindPage(uint8_t Page) const;

    // Published handlers.
    void PanelAnimateStart(Ui::Component* Sender);
    void PanelAnimateFinish(Ui::Component* Sender);
    void PickLangBeforePopup(Ui::Component* Sender, bool& CanPopup, POINT Point);

protected:
    // Reads the layout resource into this form and finds the frame's parts; call from the constructor
    // of the derived window.
    void LoadWizardLayout(const std::wstring& ResourceName);
    // Shows Page: hides every other page, makes it the current page, lets the window arrange its
    // buttons, and slides it in over the old one. Window updates are frozen meanwhile.
    void SwitchToPage(uint8_t Page);
    // The button bar of a page (visibility and captions); called by SwitchToPage.
    virtual void ArrangeButtons(uint8_t Page) = 0;
    // Enables or disables the navigation buttons around the slide.
    virtual void SetNavigationEnabled(bool Enabled) = 0;
    // Shows the logo ("applogo") and the cover picture ("cover"); a picture that cannot be read
    // leaves its place empty.
    void LoadPictures();
    // Fills the running-program list with one line.
    void ShowRunningProgram(const std::wstring& Name);
    // The window's control of this name and class; throws when the layout lacks it.
    template <typename T>
    T* Part(const wchar_t* Name) const {
        T* part = dynamic_cast<T*>(FindComponent(Name));
        if (!part) ThrowMissingPart(Name);
        return part;
    }

private:
    [[noreturn]] void ThrowMissingPart(const wchar_t* Name) const;
    void SlideIn(Ui::Control* NewPage, Ui::Control* OldPage);
    void AnnouncePage(Ui::Control& Page);
    void LanguageChosen(Ui::Component* Sender, Wisp::FXPopupComponent* Item, int Index);

    uint8_t FCurrentPage = 0;
    Ui::Control* FPages = nullptr;
    Wisp::FXIntAnim* FPanelAnimate = nullptr;
    Wisp::FXPopupMenu* FPickLang = nullptr;
    Ui::Control* FSlidingPage = nullptr;
    Ui::Control* FLeavingPage = nullptr;
    HWND FFocusBeforeSlide = nullptr;
};

// Sets up the toolkit, makes the main window with Create and runs it until it closes.
void RunWizard(const std::function<TWizardForm*(Ui::Application& App)>& Create);

}  // namespace Installer
