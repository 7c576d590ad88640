// Gallery section "Checks": check boxes in every state and layout, two radio groups, and progress
// bars (normal, paused, error, indeterminate, vertical) whose value is set by clicking the labels
// "Set 0", "Set 50" and "Set 100".
#include "Gallery.h"
#include "Wisp.Checkbox.h"
#include "Wisp.Layouts.h"
#include "Wisp.Progress.h"
#include "Wisp.RadioButton.h"
#include "Wisp.TextBox.h"
#include <string>

namespace {

using namespace Wisp;

// T needs a constructor taking the form as owner, plus SetName, SetBounds and SetParent. The form
// owns the control and the parent shows it, so left and top are relative to the parent. The typed
// pointer is returned for further setup.
template <typename T>
T* Place(Ui::Form* form, Ui::Control* parent, const wchar_t* name, int left, int top, int width, int height) {
    auto* c = new T(form);
    c->SetName(name);
    c->SetBounds(left, top, width, height);
    c->SetParent(parent);
    return c;
}

// The switch has no default, so a compiler can warn when an enumerator is added without a name
// here. A value outside the enumeration falls through to "?".
const wchar_t* StateName(FXCheckBoxState s) {
    switch (s) {
    case FXCheckBoxState::Checked: return L"Checked";
    case FXCheckBoxState::Unchecked: return L"Unchecked";
    case FXCheckBoxState::Grayed: return L"Grayed";
    }
    return L"?";
}

// The handler reads the state when it runs, so the log shows the state after the change. Capturing
// the raw pointer is fine because only the box itself raises the event.
FXCheckBox* Check(Ui::Form* form, Ui::Control* parent, const wchar_t* name, const wchar_t* text, int left, int top) {
    auto* c = Place<FXCheckBox>(form, parent, name, left, top, 330, 34);
    c->SetText(text);
    c->OnChange = [c](Ui::Component*) { Gallery::Log(c->Name() + L" change " + StateName(c->State())); };
    return c;
}

// The left edge is fixed at 8 inside the parent, so callers pass a group layout rather than the
// page and choose only the top.
FXRadioButton* Radio(Ui::Form* form, Ui::Control* parent, const wchar_t* name, const wchar_t* text, int top) {
    auto* r = Place<FXRadioButton>(form, parent, name, 8, top, 300, 34);
    r->SetText(text);
    r->OnCheck = [r](Ui::Component*) { Gallery::Log(r->Name() + L" check"); };
    return r;
}

void BuildChecks(Ui::Form* form, FXWindowsControl* page) {
    Check(form, page, L"CheckPlain", L"Create a desktop shortcut", 20, 12);
    auto* checked = Check(form, page, L"CheckChecked", L"Start when the installation ends", 20, 50);
    checked->SetChecked(true);
    auto* grayed = Check(form, page, L"CheckGrayed", L"Three states (AllowGrayed)", 20, 88);
    grayed->SetAllowGrayed(true);
    // The third state is allowed first; the box then starts as Checked, so Grayed is reached only
    // by clicking.
    grayed->SetState(FXCheckBoxState::Checked);
    auto* still = Check(form, page, L"CheckStill", L"Without animation", 20, 126);
    still->SetAnimationEnabled(false);
    still->SetChecked(true);
    auto* disabled = Check(form, page, L"CheckDisabled", L"Disabled and checked", 20, 164);
    disabled->SetChecked(true);
    disabled->SetEnabled(false);
    auto* right = Check(form, page, L"CheckRight", L"Box on the right", 20, 202);
    right->SetLayout(FXDrawLayout::Right);
    auto* wrapped = Check(form, page, L"CheckWrapped",
                          L"A longer caption that wraps onto a second line because the box is narrow", 20, 240);
    // Check gives every box a height of 34, too little for two lines, so the bounds are set again
    // with the same corner and a height of 80.
    wrapped->SetBounds(20, 240, 330, 80);

    // Each radio group has its own parent, which lets RadioA1 and RadioB2 be on at the same time.
    // The radios are 40 apart and 34 high, so the third ends at 86 + 34 = 120, inside the height
    // of 124.
    auto* groupA = Place<FXLayout>(form, page, L"GroupA", 380, 12, 360, 124);
    groupA->SetBackgroundColor(FXBackgroundColor::Content);
    auto* a1 = Radio(form, groupA, L"RadioA1", L"I accept the agreement", 6);
    Radio(form, groupA, L"RadioA2", L"I do not accept the agreement", 46);
    Radio(form, groupA, L"RadioA3", L"Ask me later", 86);
    a1->SetChecked(true);
    auto* groupB = Place<FXLayout>(form, page, L"GroupB", 380, 146, 360, 86);
    groupB->SetTransparent(true);
    Radio(form, groupB, L"RadioB1", L"For all users", 6);
    auto* b2 = Radio(form, groupB, L"RadioB2", L"Only for me", 46);
    b2->SetChecked(true);

    auto* main = Place<FXProgress>(form, page, L"ProgressMain", 380, 250, 300, 20);
    main->SetValue(30);
    // Builds one clickable label per preset. The click handler copies the bar pointer and the
    // value, so it does not depend on this local lambda after the build function returns.
    auto setter = [form, page, main](const wchar_t* name, const wchar_t* text, int left, float value) {
        auto* t = Place<FXTextBox>(form, page, name, left, 276, 90, 30);
        t->SetText(text);
        t->SetUseAccentAsForeground(true);
        t->SetCursor(Ui::Cursor::Hand);
        t->OnClick = [main, value](Ui::Component*) {
            main->SetValue(value);
            // The value is read back from the bar, so the log shows what the bar holds rather than
            // what was asked for. The cast drops any fraction.
            Gallery::Log(L"ProgressMain value " + std::to_wstring(static_cast<int>(main->Value())));
        };
    };
    setter(L"Set0", L"Set 0", 380, 0);
    setter(L"Set50", L"Set 50", 480, 50);
    setter(L"Set100", L"Set 100", 580, 100);

    auto* paused = Place<FXProgress>(form, page, L"ProgressPaused", 380, 320, 300, 20);
    paused->SetValue(60);
    paused->SetProgressKind(FXProgressKind::Paused);
    auto* error = Place<FXProgress>(form, page, L"ProgressError", 380, 350, 300, 20);
    error->SetValue(80);
    error->SetProgressKind(FXProgressKind::Error);
    auto* busy = Place<FXProgress>(form, page, L"ProgressBusy", 380, 380, 300, 20);
    busy->SetProgressKind(FXProgressKind::Intermediate);
    auto* toggle = Place<FXTextBox>(form, page, L"ToggleBusy", 380, 404, 200, 30);
    toggle->SetText(L"Stop or start the run");
    toggle->SetUseAccentAsForeground(true);
    toggle->OnClick = [busy](Ui::Component*) {
        // Read before the kind is changed, so the log names what the click did: the first click
        // finds the bar running, sets Normal and logs "stopped"; the next one logs "started".
        const bool running = busy->ProgressKind() == FXProgressKind::Intermediate;
        busy->SetProgressKind(running ? FXProgressKind::Normal : FXProgressKind::Intermediate);
        Gallery::Log(std::wstring(L"ProgressBusy ") + (running ? L"stopped" : L"started"));
    };
    auto* vertical = Place<FXProgress>(form, page, L"ProgressVertical", 710, 250, 20, 200);
    vertical->SetOrientation(FXOrientation::Vertical);
    // The bounds are repeated after the orientation change, so the bar ends up 20 wide and 200
    // high whatever that change does to its size.
    vertical->SetBounds(710, 250, 20, 200);
    vertical->SetValue(70);
}

// Runs at static initialisation and hands over only the function pointer; no control is created
// until the gallery calls BuildChecks with a form and a page.
const bool Registered = Gallery::RegisterSection(L"Checks", &BuildChecks);

}  // namespace
