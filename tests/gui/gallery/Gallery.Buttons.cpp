// Section "Buttons": every button kind, checked and disabled, with icons, state texts, details, a
// toggle group by Tag and a drop-down button whose menu only logs that it was asked to open.
#include "Gallery.h"
#include "Wisp.Button.h"
#include <string>

namespace {

using namespace Wisp;

// Stands in for the popup menu: records where it was asked to open and the width it was given.
class LoggingMenu : public Ui::Component, public IFXPopupMenu {
public:
    using Ui::Component::Component;
    // The class info is built once, on the first call, and shared by every instance. It exposes
    // MinimumWidth as a named integer property that goes through the getter and setter, so code
    // that knows only a Ui::Component can set the width by name.
    static const Ui::ClassInfo& StaticClass() {
        static const Ui::ClassInfo info = Ui::ClassBuilder<LoggingMenu>(L"GalleryLoggingMenu", &Ui::Component::StaticClass())
                                              .Integer(L"MinimumWidth", &LoggingMenu::MinimumWidth, &LoggingMenu::SetMinimumWidth)
                                              .Build();
        return info;
    }
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }
    int MinimumWidth() const { return FMinimumWidth; }
    void SetMinimumWidth(int Value) { FMinimumWidth = Value; }
    // Opens no window; it only writes the point and the width last set. Asked to open at 20, 155
    // with a width of 170, a menu named LanguageMenu logs "LanguageMenu popup 20 155 width 170".
    void PopupAtPoint(POINT P) override {
        Gallery::Log(Name() + L" popup " + std::to_wstring(P.x) + L" " + std::to_wstring(P.y) + L" width " +
                     std::to_wstring(FMinimumWidth));
    }

private:
    // Stays 0 until something calls the setter, so "width 0" in the log means the menu was opened
    // without being given a width.
    int FMinimumWidth = 0;
};

// Columns are 185 apart and Add's default width is 170, which leaves a gap of 15; the last column
// ends at 575 + 170 = 745. Rows are 50 apart for a default height of 35, so that gap is 15 too.
constexpr int Column[] = {20, 205, 390, 575};
constexpr int Row[] = {20, 70, 120, 170, 220, 270, 320};

// The form owns the button while the page shows it. Both log handlers are plain assignments, so a
// caller that assigns OnClick or OnCheck on the returned button replaces the logging set up here.
FXButton* Add(Ui::Form* Form, FXWindowsControl* Page, const wchar_t* Name, const wchar_t* Text, FXButtonKind Kind, int X, int Y,
              int W = 170, int H = 35) {
    auto* b = new FXButton(Form);
    b->SetName(Name);
    b->SetText(Text);
    b->SetButtonKind(Kind);
    b->SetBounds(X, Y, W, H);
    b->SetParent(Page);
    // The handlers run long after this call returns, so each one captures its own copy of the
    // name.
    const std::wstring name = Name;
    b->OnClick = [name](Ui::Component*) { Gallery::Log(name + L" click"); };
    // The cast holds because this handler is attached only to an FXButton, which passes itself as
    // the sender.
    b->OnCheck = [name](Ui::Component* s) {
        Gallery::Log(name + L" check " + (static_cast<FXButton*>(s)->Checked() ? L"on" : L"off"));
    };
    return b;
}

// Two steps are needed: the first chooses the character, the second makes the Segoe glyph the icon
// type in use. Only the normal image is touched, not the one shown with the state text.
void Glyph(FXButton* B, wchar_t Code) {
    B->Image().SetSelectSegoe(std::wstring(1, Code));
    B->Image().SetTo(FXIconType::SegoeIcon, true);
}

void BuildButtons(Ui::Form* Form, FXWindowsControl* Page) {
    // Row 0: the plain kinds.
    Add(Form, Page, L"Btn_Normal", L"Normal", FXButtonKind::Normal, Column[0], Row[0]);
    Add(Form, Page, L"Btn_Accent", L"Accent", FXButtonKind::Accent, Column[1], Row[0]);
    Add(Form, Page, L"Btn_Flat", L"Flat", FXButtonKind::Flat, Column[2], Row[0]);
    auto* link = Add(Form, Page, L"Btn_Link", L"Open website", FXButtonKind::Link, Column[3], Row[0]);
    link->OnOpenLink = [](Ui::Component*) { Gallery::Log(L"Btn_Link openlink"); };

    // Row 1: a toggle group by Tag (one on at a time, as the install-type choice does it), a flat toggle.
    auto* allUsers = Add(Form, Page, L"Toggle_AllUsers", L"All users", FXButtonKind::Toggle, Column[0], Row[1]);
    auto* thisUser = Add(Form, Page, L"Toggle_ThisUser", L"This user", FXButtonKind::Toggle, Column[1], Row[1]);
    // The tags have to differ, since the number in the log line is what identifies the choice.
    allUsers->SetTag(1);
    thisUser->SetTag(2);
    // This replaces the OnCheck handler from Add, so these two log "group" and a number instead of
    // "check on" or "check off". Their click lines stay.
    for (FXButton* b : {allUsers, thisUser}) {
        // Clearing both and then setting the pressed one leaves exactly one on, even when the
        // button pressed was already on. It relies on SetChecked not raising OnCheck, as the
        // handler would otherwise call itself again.
        b->OnCheck = [allUsers, thisUser](Ui::Component* s) {
            allUsers->SetChecked(false);
            thisUser->SetChecked(false);
            auto* pressed = static_cast<FXButton*>(s);
            pressed->SetChecked(true);
            Gallery::Log(pressed->Name() + L" group " + std::to_wstring(pressed->GetCheckedTag()));
        };
    }
    Add(Form, Page, L"Btn_FlatToggle", L"Flat toggle", FXButtonKind::FlatToggle, Column[2], Row[1])->SetChecked(true);
    Add(Form, Page, L"Btn_FlatToggleOff", L"Flat toggle", FXButtonKind::FlatToggle, Column[3], Row[1]);

    // Row 2: drop-down buttons (one with a menu, one without), an icon button, an icon-only button.
    auto* menu = new LoggingMenu(Form);
    menu->SetName(L"LanguageMenu");
    auto* dropdown = Add(Form, Page, L"Btn_Dropdown", L"English", FXButtonKind::Dropdown, Column[0], Row[2]);
    dropdown->SetDropDown(menu);
    dropdown->OnDropDown = [](Ui::Component*) { Gallery::Log(L"Btn_Dropdown dropdown"); };
    auto* bare = Add(Form, Page, L"Btn_DropdownNoMenu", L"No menu", FXButtonKind::Dropdown, Column[1], Row[2]);
    // With no SetDropDown call there is no menu to write a popup line, so this event line is the
    // only trace of the drop-down part.
    bare->OnDropDown = [](Ui::Component*) { Gallery::Log(L"Btn_DropdownNoMenu dropdown"); };
    Glyph(Add(Form, Page, L"Btn_IconLeft", L"Copy", FXButtonKind::Normal, Column[2], Row[2]), 0xE8C8);
    // The empty caption goes with a 35 by 35 square, so the width and height are passed instead of
    // the defaults.
    auto* iconOnly = Add(Form, Page, L"Btn_IconOnly", L"", FXButtonKind::Accent, Column[3], Row[2], 35, 35);
    Glyph(iconOnly, 0xE8BB);
    // Shares the last column with the icon-only button: that one ends at 575 + 35 = 610, this one
    // runs from 620 to 745, the same right edge as a full-width button.
    auto* iconRight = Add(Form, Page, L"Btn_IconRight", L"Next", FXButtonKind::Accent, Column[3] + 45, Row[2], 125, 35);
    Glyph(iconRight, 0xE76C);
    iconRight->SetImageLayout(FXDrawLayout::Right);

    // Row 3: disabled kinds.
    Add(Form, Page, L"Btn_DisabledNormal", L"Disabled", FXButtonKind::Normal, Column[0], Row[3])->SetEnabled(false);
    Add(Form, Page, L"Btn_DisabledAccent", L"Disabled accent", FXButtonKind::Accent, Column[1], Row[3])->SetEnabled(false);
    auto* disabledToggle = Add(Form, Page, L"Btn_DisabledToggle", L"Disabled on", FXButtonKind::Toggle, Column[2], Row[3]);
    disabledToggle->SetChecked(true);
    disabledToggle->SetEnabled(false);
    Add(Form, Page, L"Btn_DisabledLink", L"Disabled link", FXButtonKind::Link, Column[3], Row[3])->SetEnabled(false);

    // Row 4: state texts: one second after each click, and on/off per click.
    auto* copy = Add(Form, Page, L"Btn_State", L"Copy details", FXButtonKind::Normal, Column[0], Row[4]);
    Glyph(copy, 0xE8C8);
    copy->SetStateText(L"Success");
    // The state image is separate from the normal one that Glyph sets, so the same two steps are
    // repeated for it.
    copy->StateImage().SetSelectSegoe(std::wstring(1, wchar_t(0xE73E)));
    copy->StateImage().SetTo(FXIconType::SegoeIcon, true);
    copy->SetAutoStateToggle(true);
    copy->SetStateDuration(1000);
    copy->OnStateTimeEnded = [](Ui::Component*) { Gallery::Log(L"Btn_State stateended"); };
    auto* sticky = Add(Form, Page, L"Btn_StateSticky", L"State off", FXButtonKind::Accent, Column[1], Row[4]);
    sticky->SetStateText(L"State on");
    sticky->SetAutoStateToggle(true);
    // Zero means no time limit: the state text stays until the next click turns it off.
    sticky->SetStateDuration(0);
    auto* shownState = Add(Form, Page, L"Btn_StateShown", L"Hidden", FXButtonKind::Normal, Column[2], Row[4]);
    shownState->SetStateText(L"Shown state");
    shownState->StateImage().SetSelectSegoe(std::wstring(1, wchar_t(0xE930)));
    shownState->StateImage().SetTo(FXIconType::SegoeIcon, true);
    shownState->SetStateDuration(0);
    // Turned on from code, so the state text shows from the start without a click, and the zero
    // duration keeps it there.
    shownState->SetStateEnabled(true);
    auto* repeat = Add(Form, Page, L"Btn_Repeat", L"Hold to repeat", FXButtonKind::Normal, Column[3], Row[4]);
    repeat->SetRepeatWhenPressed(true);

    // Row 5: details and the accent pill.
    Add(Form, Page, L"Btn_Underline", L"Underline", FXButtonKind::Normal, Column[0], Row[5])->SetDetail(FXDetailType::Underline);
    Add(Form, Page, L"Btn_Outline", L"Outline", FXButtonKind::Flat, Column[1], Row[5])->SetDetail(FXDetailType::Outline);
    Add(Form, Page, L"Btn_Pill", L"Selected page", FXButtonKind::Flat, Column[2], Row[5])->SetLeftAccentPill(true);
    auto* left = Add(Form, Page, L"Btn_TextLeft", L"Left text", FXButtonKind::Normal, Column[3], Row[5]);
    left->SetLayoutHorizontal(TLayout::Beginning);

    // Row 6: icon above the text, a long text wrapped beside an icon.
    auto* top = Add(Form, Page, L"Btn_IconTop", L"Settings", FXButtonKind::Normal, Column[0], Row[6], 170, 80);
    Glyph(top, 0xE734);
    top->SetImageLayout(FXDrawLayout::Top);
    // At 270 wide it runs from 205 to 475 and so covers the start of the third column at 390. That
    // is why the next button in this row goes to Column[3].
    auto* wrapped = Add(Form, Page, L"Btn_Wrapped", L"A long caption that wraps beside its icon", FXButtonKind::Normal,
                        Column[1], Row[6], 270, 80);
    Glyph(wrapped, 0xE735);
    Glyph(Add(Form, Page, L"Btn_Halt", L"Halt", FXButtonKind::Normal, Column[3], Row[6]), 0xECE4);
}

// The initialiser runs during static initialisation, which is how the section gets registered
// without a call from elsewhere. RegisterSection therefore must not depend on globals of other
// files being constructed already. The unnamed namespace lets each section file use the same name.
const bool Registered = Gallery::RegisterSection(L"Buttons", &BuildButtons);

}  // namespace
