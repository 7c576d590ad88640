// Gallery section "Text": labels (wrapped, right-anchored, accent), edit fields (plain with a hint,
// numbers only, password, read-only), a layout in the content colour, a panel with an accent bar,
// a free scroll bar and a scroll layout holding more than it shows.
#include "Gallery.h"
#include "Ui.Timers.h"
#include "Wisp.Checkbox.h"
#include "Wisp.Edit.h"
#include "Wisp.Layouts.h"
#include "Wisp.Panels.h"
#include "Wisp.Scrollbar.h"
#include "Wisp.TextBox.h"
#include "Wisp.ThemeManager.h"
#include <memory>
#include <string>

namespace {

using namespace Wisp;

// Builds one gallery page of labels, edit fields, layouts and scrolling controls, and registers
// the builder as "Text" so that wWinMain can pick it with --section. BuildText creates its
// controls through Place, directly or by way of Label and Edit, which gives each one the form as
// owner, a name, bounds and a parent. CollectRects later walks the form's components and writes
// the rectangles under those names, so a renamed control changes the output. Handlers turn events
// into lines through Gallery::Log, and a timer does the same for the scroll layout's position.
template <typename T>
T* Place(Ui::Form* form, Ui::Control* parent, const wchar_t* name, int left, int top, int width, int height) {
    auto* c = new T(form);
    c->SetName(name);
    c->SetBounds(left, top, width, height);
    c->SetParent(parent);
    return c;
}

FXTextBox* Label(Ui::Form* form, Ui::Control* parent, const wchar_t* name, const std::wstring& text, int left, int top) {
    auto* t = Place<FXTextBox>(form, parent, name, left, top, 180, 30);
    t->SetText(text);
    return t;
}

FXEdit* Edit(Ui::Form* form, Ui::Control* parent, const wchar_t* name, int left, int top, int width) {
    auto* e = Place<FXEdit>(form, parent, name, left, top, width, 36);
    // Runs before the handlers are attached, so this call cannot log a change. Texts that
    // BuildText sets afterwards come after them.
    e->SetText(L"");
    e->OnChange = [e](Ui::Component*) { Gallery::Log(e->Name() + L" change " + e->Text()); };
    e->OnEnterPressed = [e](Ui::Component*) { Gallery::Log(e->Name() + L" enter " + e->Text()); };
    e->OnExit = [e](Ui::Component*) { Gallery::Log(e->Name() + L" exit " + e->Text()); };
    return e;
}

void BuildText(Ui::Form* form, FXWindowsControl* page) {
    auto* title = Label(form, page, L"TitleText", L"Text, edits and layouts", 20, 12);
    title->Font().SetHeight(ThemeManager().LargeFontHeight());

    auto* wrap = Place<FXTextBox>(form, page, L"WrapText", 20, 56, 330, 30);
    // The height of 30 given above is only a start. From top 56 the label can grow by wrapping to
    // 92 before it meets RightText at 148.
    wrap->SetWordWrap(true);
    wrap->SetLayoutVertical(TLayout::Beginning);
    wrap->SetText(L"A label with WordWrap grows downwards to hold every word of its text, "
                  L"breaking lines between whole words only.");
    // Ends at 210 + 140 = 350, the same right edge as the 330 wide controls that start at 20.
    auto* right = Place<FXTextBox>(form, page, L"RightText", 210, 148, 140, 30);
    right->SetLayoutHorizontal(TLayout::Ending);
    right->SetText(L"Anchored at the right edge");
    auto* accent = Label(form, page, L"AccentText", L"Accent coloured text", 20, 178);
    accent->SetUseAccentAsForeground(true);

    auto* name = Edit(form, page, L"NameEdit", 20, 214, 330);
    name->SetTextHint(L"Type a name here");
    auto* number = Edit(form, page, L"NumberEdit", 20, 262, 160);
    number->SetNumbersOnly(true);
    number->SetText(L"42");
    auto* password = Edit(form, page, L"PasswordEdit", 190, 262, 160);
    password->SetPasswordChar(L"\x2022");
    password->SetText(L"secret");
    auto* readOnly = Edit(form, page, L"ReadOnlyEdit", 20, 310, 330);
    readOnly->SetReadOnly(true);
    readOnly->SetText(L"Read-only: select and copy only");
    readOnly->SetDetail(FXDetailType::Outline);

    auto* card = Place<FXLayout>(form, page, L"CardLayout", 20, 360, 330, 70);
    card->SetBackgroundColor(FXBackgroundColor::Content);
    // Positions count from the parent: (12, 20) in the card is (32, 380) on the page.
    auto* inCard = Label(form, card, L"CardText", L"A layout in the content colour", 12, 20);
    (void)inCard;

    auto* panel = Place<FXPanel>(form, page, L"AccentPanel", 20, 440, 330, 60);
    panel->SetAccentLine(true);
    auto* inPanel = Label(form, panel, L"PanelText", L"A panel with an accent bar", 30, 15);
    (void)inPanel;

    auto* bar = Place<FXScrollbar>(form, page, L"FreeScrollbar", 390, 20, 350, 14);
    bar->SetOrientation(FXOrientation::Horizontal);
    // Repeats the bounds from Place after the orientation is chosen, so the bar ends up 350 by 14
    // whatever SetOrientation does to its size.
    bar->SetBounds(390, 20, 350, 14);
    bar->SetPageSize(20);
    bar->OnChange = [bar](Ui::Component*) { Gallery::Log(L"FreeScrollbar change " + std::to_wstring(bar->Value())); };

    auto* scroll = Place<FXScrollLayout>(form, page, L"ScrollBox", 390, 56, 350, 240);
    scroll->SetBackgroundColor(FXBackgroundColor::Content);
    // Rows are 44 apart and 34 high. The tenth starts at 10 + 9 * 44 = 406, and ScrollEnd runs
    // from 450 to 480, twice the layout's height of 240, so there is something to scroll.
    for (int i = 0; i < 10; ++i) {
        const std::wstring n = std::to_wstring(i + 1);
        auto* check = Place<FXCheckBox>(form, scroll, (L"ScrollItem" + n).c_str(), 12, 10 + i * 44, 300, 34);
        check->SetText(L"Option " + n + L" in the list");
        check->OnChange = [check](Ui::Component*) { Gallery::Log(check->Name() + L" change"); };
    }
    auto* bottom = Place<FXTextBox>(form, scroll, L"ScrollEnd", 12, 10 + 10 * 44, 300, 30);
    bottom->SetText(L"The end of the list");
    // The layout has no event for its position: report it when it changes.
    auto* watch = new Ui::Timer(form);
    watch->SetInterval(100);
    // Shared, because the timer handler runs long after BuildText has returned and a captured
    // reference to a local would dangle.
    auto last = std::make_shared<int>(0);
    // Compares once per tick: several moves within 100 ms give one line with the last position,
    // and a move that returns to the old position gives none.
    watch->OnTimer = [scroll, last](Ui::Component*) {
        if (scroll->ValueY() == *last) return;
        *last = scroll->ValueY();
        Gallery::Log(L"ScrollBox value " + std::to_wstring(*last));
    };
    watch->SetEnabled(true);
    // Logged once during the build, before wWinMain shows the form.
    Gallery::Log(L"ScrollBox range " + std::to_wstring(scroll->RangeY()));

    auto* note = Place<FXTextBox>(form, page, L"ScrollNote", 390, 306, 350, 30);
    note->SetWordWrap(true);
    note->SetLayoutVertical(TLayout::Beginning);
    note->SetText(L"The wheel scrolls the list above; the bar expands while the pointer is on it.");
}

// Runs during static initialization, before wWinMain looks the section up. The list is a
// function-local static, so it exists whichever file registers first.
const bool Registered = Gallery::RegisterSection(L"Text", &BuildText);

}  // namespace
