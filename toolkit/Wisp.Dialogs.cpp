/*
 * Builds message dialogs in layers and runs them modally. Run resolves a parent form, builds the
 * form, shows it, then destroys it, so a dialog object can be run again. The base BuildForm asks
 * ContentSize for the client size before any control exists, so texts and buttons must be set
 * before Run. Each derived BuildForm calls its base first, then places its own controls in the
 * area still free in FRemainingContents. A click is stored as an index and a tag in the dialog
 * object, not in the form, so the Execute methods can read the answer after the form is gone.
 */
#include "Wisp.Dialogs.h"
#include <windows.h>
#include <oleacc.h>
#include "Wisp.Button.h"
#include "Wisp.Graphics.h"
#include "Wisp.IconGlyphs.h"
#include "Wisp.Panels.h"
#include "Wisp.StandardIcons.h"
#include "Wisp.TextBox.h"
#include "Wisp.ThemeManager.h"
#include "Wisp.TitlebarPanel.h"
#include "Core.Handles.h"
#include "Ui.Application.h"
#include "Ui.Layout.h"
#include <windowsx.h>
#include <algorithm>
#include <cmath>

namespace Wisp {

namespace {

constexpr int DialogTitleBarHeight = 35;
// Caps only the widening done for title and text in HeaderSize; a wide row of buttons can still
// make the dialog wider.
constexpr int MaxDialogWidth = 1000;

// Text measured as the text boxes draw it, on a screen-compatible canvas.
class MeasureCanvas {
public:
    // The bitmap is never drawn to for output; one pixel is enough to obtain a canvas for
    // measuring.
    MeasureCanvas() : FBitmap(1, 1) {}
    // There is one canvas per object, so a second call also changes the font seen through a
    // reference from the first. Finish measuring with one font before asking for the next.
    Ui::Canvas& Canvas(const Ui::Font& Font) {
        Ui::Canvas& c = FBitmap.Canvas();
        c.Font().Assign(Font);
        return c;
    }

private:
    Ui::Bitmap FBitmap;
};

// Width is the wrapping limit; the 100000 high rectangle merely leaves room for the lines to run
// down.
int WrappedTextHeight(Ui::Canvas& Canvas, const std::wstring& Text, int Width) {
    const RECT r = MeasureTextRect(Canvas, RECT{0, 0, Width, 100000}, Text, FXTextFlags{FXTextFlag::WordWrap, FXTextFlag::Top});
    return RectHeight(r);
}

}  // namespace

const Ui::EnumInfo& EnumInfoOf(FXDialogKind) {
    static const Ui::EnumInfo info(L"FXDialogKind", {L"None", L"Information", L"Error", L"Question", L"Success", L"Warning", L"Star"});
    return info;
}
const Ui::EnumInfo& EnumInfoOf(FXDialogFlag) {
    static const Ui::EnumInfo info(L"FXDialogFlag", {L"ParentCenter", L"ParentSmoke", L"AllowMove", L"MoveParent", L"ScreenCenter",
                                                     L"GetParentActive", L"GetParentMain"});
    return info;
}
const Ui::EnumInfo& EnumInfoOf(TMsgDlgBtn) {
    static const Ui::EnumInfo info(L"TMsgDlgBtn", {L"Yes", L"No", L"OK", L"Cancel", L"Abort", L"Retry", L"Ignore", L"All",
                                                   L"NoToAll", L"YesToAll", L"Help", L"Close"});
    return info;
}

// FXModalDialog::Execute looks captions up by the numeric value of the button, so the order of a
// table of this type has to follow TMsgDlgBtn.
const TButtonLabelsArray& DefaultButtonLabels() {
    static const TButtonLabelsArray labels{L"Yes",   L"No",  L"Ok",        L"Cancel",     L"Abort", L"Retry",
                                           L"Ignore", L"All", L"No to All", L"Yes to All", L"Help",  L"Close"};
    return labels;
}

// Results 1 to 9 coincide with the Win32 IDOK to IDHELP codes. They differ from the enumerator
// values, so a button must go through this function before it is compared with a dialog's result.
// A value outside the enumeration gives mrNone.
Ui::ModalResult ModalResultOf(TMsgDlgBtn Button) {
    switch (Button) {
        case TMsgDlgBtn::Yes: return 6;
        case TMsgDlgBtn::No: return 7;
        case TMsgDlgBtn::OK: return 1;
        case TMsgDlgBtn::Cancel: return 2;
        case TMsgDlgBtn::Abort: return 3;
        case TMsgDlgBtn::Retry: return 4;
        case TMsgDlgBtn::Ignore: return 5;
        case TMsgDlgBtn::All: return 12;
        case TMsgDlgBtn::NoToAll: return 13;
        case TMsgDlgBtn::YesToAll: return 14;
        case TMsgDlgBtn::Help: return 9;
        case TMsgDlgBtn::Close: return 8;
    }
    return Ui::mrNone;
}

// --- The dialog's form

FXDialogComponentForm::FXDialogComponentForm(Ui::Component* Owner, FXBaseDialog* Dialog)
    : FXDialogForm(Owner), FDialog(Dialog) {}

const Ui::ClassInfo& FXDialogComponentForm::StaticClass() {
    static const Ui::ClassInfo info =
        Ui::ClassBuilder<FXDialogComponentForm>(L"FXDialogComponentForm", &FXDialogForm::StaticClass()).Build();
    return info;
}

LRESULT FXDialogComponentForm::WndProc(UINT Message, WPARAM wParam, LPARAM lParam) {
    // The message carries client coordinates but WM_NCLBUTTONDOWN expects screen ones, hence the
    // conversion. The capture is released first so that the system's move loop can take the mouse.
    // The base class does not get this message.
    if (Message == WM_LBUTTONDOWN) {
        // A press on the dialog itself drags it, as the title bar would.
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ::ClientToScreen(Handle(), &p);
        ::ReleaseCapture();
        ::SendMessageW(Handle(), WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(p.x, p.y));
        return 0;
    }
    // The base handles the message first, so accessibility clients are notified after its own
    // work. A nonzero wParam means the window is being shown; the start event on showing is paired
    // with the end event on hiding.
    if (Message == WM_SHOWWINDOW) {
        const LRESULT result = FXDialogForm::WndProc(Message, wParam, lParam);
        if (wParam) {
            ::NotifyWinEvent(EVENT_SYSTEM_DIALOGSTART, Handle(), OBJID_WINDOW, CHILDID_SELF);
            if (FDialog && FDialog->IsAlert()) ::NotifyWinEvent(EVENT_SYSTEM_ALERT, Handle(), OBJID_CLIENT, CHILDID_SELF);
        } else {
            ::NotifyWinEvent(EVENT_SYSTEM_DIALOGEND, Handle(), OBJID_WINDOW, CHILDID_SELF);
        }
        return result;
    }
    return FXDialogForm::WndProc(Message, wParam, lParam);
}

// The caption wins; a dialog without a caption is announced by the title the dialog object
// supplies.
std::wstring FXDialogComponentForm::DefaultAccessibleName() {
    if (!Text().empty()) return Text();
    return FDialog ? FDialog->AccessibleTitle() : std::wstring();
}

long FXDialogComponentForm::DefaultAccessibleRole() { return ROLE_SYSTEM_DIALOG; }

// --- FXBaseDialog

FXBaseDialog::FXBaseDialog() = default;

FXBaseDialog::~FXBaseDialog() { FreeForm(); }

// AfterShow runs while the form still exists, so it can read the controls. Both exits free the
// form and clear FActualParent, so no pointer to a parent is kept between runs; an exception is
// passed on to the caller after that cleanup.
void FXBaseDialog::Run() {
    ResolveParent();
    try {
        BuildForm();
        ShowForm();
        AfterShow();
    } catch (...) {
        FreeForm();
        FActualParent = nullptr;
        throw;
    }
    FreeForm();
    FActualParent = nullptr;
}

// An explicit Parent is taken as it is, without the visibility test. GetParentActive goes before
// GetParentMain, and there is no fallback between them: with both flags set and no visible active
// form, the result is null even if the main form is visible.
void FXBaseDialog::ResolveParent() {
    auto shown = [](Ui::Form* f) { return f && f->HandleAllocated() && ::IsWindowVisible(f->Handle()) ? f : nullptr; };
    if (Parent) FActualParent = Parent;
    else if (Flags.Contains(FXDialogFlag::GetParentActive)) FActualParent = shown(Ui::App().ActiveForm());
    else if (Flags.Contains(FXDialogFlag::GetParentMain)) FActualParent = shown(Ui::App().MainForm());
    else FActualParent = nullptr;
}

// The starting size: 400 wide and no height. Derived classes enlarge it for their own content.
SIZE FXBaseDialog::ContentSize() { return SIZE{400, 0}; }

RECT FXBaseDialog::ContentRect() { return FActualContents; }

void FXBaseDialog::BuildForm() {
    // Drops a form left over from an earlier build before FForm is overwritten.
    FreeForm();
    FForm = Ui::MakeForm<FXDialogComponentForm>(FActualParent, this);
    FForm->SetName(L"DialogForm");
    FForm->SetCaption(TitlebarText);
    FForm->SetBackgroundColor(FXBackgroundColor::Content);
    FForm->SetShowTitleBarIcon(TitlebarIcon);
    FForm->SetCustomTitleBarHeight(DialogTitleBarHeight);
    FForm->SetBorderIcons(TitlebarClose ? FXBorderIcons{FXBorderIcon::SystemMenu} : FXBorderIcons{});
    FForm->SetBorderStyle(Ui::BorderStyle::Single);
    FForm->SetAutoMoveParent(Flags.Contains(FXDialogFlag::MoveParent));
    FForm->SetAutoSmoke(Flags.Contains(FXDialogFlag::ParentSmoke));
    FForm->SetAutoCenter(Flags.Contains(FXDialogFlag::ParentCenter));
    // ParentCenter takes precedence over ScreenCenter. If centring on a parent was asked for but
    // no parent was found, the next check uses the screen instead.
    if (!Flags.Contains(FXDialogFlag::ParentCenter) && Flags.Contains(FXDialogFlag::ScreenCenter))
        FForm->SetPosition(Ui::FormPosition::ScreenCenter);
    if (!FActualParent && FForm->AutoCenter()) FForm->SetPosition(Ui::FormPosition::ScreenCenter);

    const SIZE content = ContentSize();
    // With padding 20 by 20, content 400 by 150 and a title bar of 35, the client area becomes 440
    // by 225 and FActualContents runs from (20, 55) to (420, 205).
    FActualClient = RECT{ContentPadding.x, ContentPadding.y, ContentPadding.x + content.cx, ContentPadding.y + content.cy};
    FForm->SetClientWidth(2 * ContentPadding.x + content.cx);
    FForm->SetClientHeight(content.cy + 2 * ContentPadding.y + FForm->GetTitlebarHeight());
    // No system frame around the client area: only the title bar shifts the content.
    FActualContents = FActualClient;
    ::OffsetRect(&FActualContents, 0, FForm->GetTitlebarHeight());
    // Header controls move the top of this rectangle down as they are placed. It starts from
    // ContentRect, not FActualContents, so that a derived class can reserve space at the side.
    FRemainingContents = ContentRect();
}

void FXBaseDialog::ShowForm() { FForm->ShowModal(); }

// Can be called repeatedly: deleting null does nothing, and the pointer is reset after each
// delete.
void FXBaseDialog::FreeForm() {
    delete FForm;
    FForm = nullptr;
}

// --- FXButtonedDialog

void FXButtonedDialog::AddButton(const std::wstring& Text, const std::wstring& FontIcon, bool Highlighted, std::int32_t Tag) {
    FButtons.push_back(FXDialogButtonInfo{Text, FontIcon, Highlighted, Tag});
}

// An index out of range is ignored. Later buttons move down by one while ButtonDefault and
// ButtonCancel keep their numbers, so set those afterwards.
void FXButtonedDialog::RemoveButton(int Index) {
    if (Index < 0 || Index >= ButtonCount()) return;
    FButtons.erase(FButtons.begin() + Index);
}

// ButtonWidth is the minimum, and the exact width when dynamic sizing is off. For a caption 60
// wide and a line height of 17, a plain button needs 60 + 20 = 80, one with an icon 60 + 21 + 25 =
// 106.
std::vector<int> FXButtonedDialog::ButtonWidths() {
    std::vector<int> widths;
    MeasureCanvas measure;
    Ui::Font font;
    font.SetName(ThemeManager().FormFont());
    font.SetHeight(-13);
    for (const FXDialogButtonInfo& b : FButtons) {
        int w = ButtonWidth;
        if (ButtonDynamicSizing) {
            Ui::Canvas& c = measure.Canvas(font);
            const int text = c.TextWidth(b.Text);
            const int needed = b.FontIcon.empty() ? text + 20 : text + static_cast<int>(std::lround(1.25 * c.TextHeight(L"Aa."))) + 25;
            w = std::max(ButtonWidth, needed);
        }
        widths.push_back(w);
    }
    return widths;
}

// Counts one spacing per button, matching the right margin each button gets in BuildForm: three
// buttons of 100 with spacing 10 make 330.
int FXButtonedDialog::TotalButtonWidth() {
    int total = 0;
    for (int w : ButtonWidths()) total += w + ButtonSpacing;
    return total;
}

SIZE FXButtonedDialog::ContentSize() {
    SIZE s = FXBaseDialog::ContentSize();
    if (!FButtons.empty()) {
        s.cx = std::max<LONG>(s.cx, TotalButtonWidth());
        s.cy = std::max<LONG>(s.cy, 2 * ButtonSpacing + ButtonHeight);
    }
    // The header is measured only after the buttons have settled the width, because its height
    // depends on where the text wraps. It may in turn ask for more width.
    const SIZE header = HeaderSize(s.cx);
    s.cy += header.cy;
    s.cx = std::max(s.cx, header.cx);
    return s;
}

// mrClose only ends the modal loop and is the same for each button; callers learn the choice from
// the stored index and tag. An index out of range makes at() throw.
void FXButtonedDialog::ButtonClicked(int Index) {
    FClickedButton = Index;
    FClickedTag = FButtons.at(static_cast<size_t>(Index)).Tag;
    if (FForm) FForm->SetModalResult(Ui::mrClose);
}

void FXButtonedDialog::BuildForm() {
    // Reset before showing, so a dialog closed without a button reports -1. The tag alone cannot
    // tell, since 0 is also the tag of the first button kind in FXModalDialog.
    FClickedButton = -1;
    FClickedTag = 0;
    FXBaseDialog::BuildForm();
    FButtonsPanel = nullptr;
    if (FButtons.empty()) return;
    auto* panel = new FXPanel(FForm);
    panel->SetName(L"ButtonsPanel");
    panel->SetParent(FForm);
    panel->SetAlign(Ui::Align::Bottom);
    panel->SetHeight(ButtonSpacing * 2 + ButtonHeight);
    const std::vector<int> widths = ButtonWidths();
    int right = 0;
    // Centring is done by padding the right side: a client width of 440 and buttons totalling 220
    // give 110. The limit at 0 covers a row wider than the form.
    if (ButtonAlignment == TLayout::Center) right = std::max(0, (FForm->ClientWidth() - TotalButtonWidth()) / 2);
    panel->Padding().SetBounds(ButtonSpacing, ButtonSpacing, right, ButtonSpacing);
    FButtonsPanel = panel;
    const bool fromRight = ButtonAlignment != TLayout::Beginning;
    for (int i = 0; i < ButtonCount(); ++i) {
        const FXDialogButtonInfo& info = FButtons[static_cast<size_t>(i)];
        auto* button = new FXButton(FForm);
        button->SetName(L"DialogButton" + std::to_wstring(i));
        button->SetText(info.Text);
        if (!info.FontIcon.empty()) {
            button->Image().SetSelectSegoe(info.FontIcon);
            button->Image().SetIconType(FXIconType::SegoeIcon);
        }
        if (info.Highlight) button->SetButtonKind(FXButtonKind::Accent);
        button->SetDefault(i == ButtonDefault);
        button->SetCancel(i == ButtonCancel);
        // This is the position in FButtons, not the caller's tag; ButtonClicked looks that one up
        // from the index.
        button->SetTag(i);
        // Each new button starts beyond those already aligned on the far side, so the first one
        // ends up rightmost (right alignment) or leftmost (left alignment).
        button->SetBounds(fromRight ? -1000 * (i + 1) : 100000 + 1000 * i, 0, widths[static_cast<size_t>(i)], ButtonHeight);
        button->Margins().SetBounds(0, 0, ButtonSpacing, 0);
        button->SetAlignWithMargins(true);
        button->SetAlign(fromRight ? Ui::Align::Right : Ui::Align::Left);
        button->SetParent(panel);
        // The handler keeps a pointer to the dialog, so the form must not outlive it; the
        // destructor of FXBaseDialog frees the form.
        button->OnClick = [this, i](Ui::Component*) { ButtonClicked(i); };
    }
}

// --- FXHeaderedDialog

FXHeaderedDialog::FXHeaderedDialog() {
    // HeaderSize measures with these same fonts that BuildForm gives to the controls. Using others
    // in one place would make the reserved height wrong.
    FTitleFont.SetName(L"Segoe UI Bold");
    FTitleFont.SetSize(14);
    FTitleFont.SetStyle(Ui::FontStyles{Ui::FontStyle::Bold});
    FTextFont.SetName(L"Segoe UI");
    FTextFont.SetSize(11);
}

SIZE FXHeaderedDialog::HeaderSize(int Width) {
    SIZE s{Width, 0};
    if (Title.empty() && Text.empty()) return s;
    MeasureCanvas measure;
    if (!Title.empty()) {
        Ui::Canvas& c = measure.Canvas(FTitleFont);
        s.cy += c.TextHeight(L"Abc.") + 8;
        const int titleWidth = c.TextWidth(Title);
        if (titleWidth > s.cx) s.cx = std::min(titleWidth, MaxDialogWidth);
    }
    if (!Text.empty()) {
        Ui::Canvas& c = measure.Canvas(FTextFont);
        int w = s.cx;
        int t = WrappedTextHeight(c, Text, w);
        // Wider until the text is at most a third as high as it is wide.
        while (w < MaxDialogWidth && t > w / 3) {
            w += 50;
            t = WrappedTextHeight(c, Text, std::min(w, MaxDialogWidth));
        }
        s.cx = std::min(w, MaxDialogWidth);
        s.cy += t;
    }
    // The gap below the header; together with the 8 under the title it must match what BuildForm
    // adds to area.top.
    s.cy += 25;
    return s;
}

void FXHeaderedDialog::BuildForm() {
    FXButtonedDialog::BuildForm();
    // A reference, so the advance of top stays visible to derived classes after this method
    // returns.
    RECT& area = FRemainingContents;
    if (!Title.empty()) {
        auto* title = new FXTextBox(FForm);
        title->SetName(L"DialogTitle");
        title->Font().Assign(FTitleFont);
        title->SetLayoutVertical(TLayout::Beginning);
        title->SetAutoSize(true);
        title->SetText(Title);
        title->SetBounds(area.left, area.top, RectWidth(area), 30);
        title->SetParent(FForm);
        // The height is read on the next line, so the size has to be brought up to date once font,
        // text, bounds and parent are set.
        title->UpdateAutoSize();
        area.top += title->Height() + 8;
    }
    if (!Text.empty()) {
        MeasureCanvas measure;
        // Measured again because the final width can differ from the one HeaderSize settled on,
        // for instance when a row of buttons is wider.
        const int height = WrappedTextHeight(measure.Canvas(FTextFont), Text, RectWidth(area));
        auto* text = new FXTextBox(FForm);
        text->SetName(L"DialogText");
        text->Font().Assign(FTextFont);
        text->SetAutoSize(false);
        text->SetWordWrap(true);
        text->SetLayoutVertical(TLayout::Beginning);
        text->SetText(Text);
        text->SetBounds(area.left, area.top, RectWidth(area), height);
        text->SetParent(FForm);
        area.top += height;
    }
    area.top += 25;
}

// --- FXModalDialog

Ui::ModalResult FXModalDialog::Execute() {
    // The list is rebuilt from Buttons at each call, so repeated calls do not pile up buttons, and
    // any added by hand are dropped.
    ClearButtons();
    TMsgDlgButtons highlighted = ButtonsHighlighted;
    if (highlighted.Empty()) {
        // Without an explicit choice the first affirmative button present is highlighted: for OK
        // and Cancel that is OK.
        for (TMsgDlgBtn b : {TMsgDlgBtn::Yes, TMsgDlgBtn::OK, TMsgDlgBtn::Retry, TMsgDlgBtn::All, TMsgDlgBtn::YesToAll})
            if (Buttons.Contains(b)) {
                highlighted = TMsgDlgButtons{b};
                break;
            }
    }
    ButtonDefault = ButtonCancel = -1;
    int no = -1, close = -1, cancel = -1;
    for (int i = 0; i < 12; ++i) {
        const auto b = static_cast<TMsgDlgBtn>(i);
        if (!Buttons.Contains(b)) continue;
        const bool lit = highlighted.Contains(b);
        // ButtonCount() is read before AddButton, so it is the index this button is about to get.
        // For Yes and No, Yes becomes index 0 and the default, No index 1.
        if (lit && ButtonDefault < 0) ButtonDefault = ButtonCount();
        if (b == TMsgDlgBtn::Cancel) cancel = ButtonCount();
        if (b == TMsgDlgBtn::Close) close = ButtonCount();
        if (b == TMsgDlgBtn::No) no = ButtonCount();
        AddButton(ButtonLabels[static_cast<size_t>(i)], L"", lit, i);
    }
    // Escape answers the most cautious button there is; a lone button answers both keys.
    ButtonCancel = cancel >= 0 ? cancel : close >= 0 ? close : no >= 0 ? no : (ButtonCount() == 1 ? 0 : -1);
    if (ButtonDefault < 0 && ButtonCount() == 1) ButtonDefault = 0;
    Run();
    // Has to come before the tag is used: with nothing clicked the tag is 0, which would otherwise
    // read as the first button kind.
    if (ClickedButton() < 0) return Ui::mrNone;
    return ModalResultOf(static_cast<TMsgDlgBtn>(ClickedTag()));
}

// --- FXIconDialog

int FXIconDialog::Execute() {
    // Returns the position of the button in the order of the AddButton calls, or -1 if the dialog
    // closed without one.
    Run();
    return ClickedButton();
}

// The text is measured first and the icon column added beside it, so the text keeps its width: 500
// with an icon of 48 becomes 558. ContentRect shifts the left edge by the same IconSize + 10;
// change both together.
SIZE FXIconDialog::HeaderSize(int Width) {
    if (Kind == FXDialogKind::None) return FXHeaderedDialog::HeaderSize(Width);
    SIZE s = FXHeaderedDialog::HeaderSize(Width);
    s.cx += IconSize + 10;
    s.cy = std::max<LONG>(s.cy, IconSize + 10);
    return s;
}

RECT FXIconDialog::ContentRect() {
    RECT r = FXHeaderedDialog::ContentRect();
    if (Kind != FXDialogKind::None) r.left += IconSize + 10;
    return r;
}

void FXIconDialog::BuildForm() {
    FXHeaderedDialog::BuildForm();
    if (Kind == FXDialogKind::None) return;
    auto* icon = new FXStandardIcon(FForm);
    icon->SetName(L"DialogIcon");
    switch (Kind) {
        case FXDialogKind::Information: icon->SetSelectedIcon(FXStandardIconType::Information); break;
        case FXDialogKind::Error: icon->SetSelectedIcon(FXStandardIconType::Error); break;
        case FXDialogKind::Question: icon->SetSelectedIcon(FXStandardIconType::Question); break;
        case FXDialogKind::Success: icon->SetSelectedIcon(FXStandardIconType::Checkmark); break;
        case FXDialogKind::Warning: icon->SetSelectedIcon(FXStandardIconType::Warning); break;
        case FXDialogKind::Star: icon->SetSelectedIcon(FXStandardIconType::Star); break;
        case FXDialogKind::None: break;
    }
    const RECT content = ContentRect();
    // Undoes the shift made in ContentRect, which puts the icon at the left edge of the full
    // content area: with an edge at 20 and an icon of 48, 78 - 48 - 10 = 20.
    icon->SetBounds(content.left - IconSize - 10, FActualContents.top, IconSize, IconSize);
    icon->SetParent(FForm);
}

// --- Convenience

Ui::ModalResult ShowModalDialog(const std::wstring& Title, const std::wstring& Text, TMsgDlgButtons Buttons, Ui::Form* Parent) {
    // A parent passed in is used unchecked, otherwise the active form if it is visible. With
    // neither, GetParentActive is removed so that ResolveParent does not look for one again.
    FXModalDialog dialog;
    dialog.Title = Title;
    dialog.Text = Text;
    dialog.Buttons = Buttons;
    if (!Parent) {
        Ui::Form* active = Ui::App().ActiveForm();
        if (active && active->HandleAllocated() && ::IsWindowVisible(active->Handle())) Parent = active;
    }
    dialog.Parent = Parent;
    if (!Parent) {
        dialog.Flags.Exclude(FXDialogFlag::GetParentActive);
        dialog.Flags.Include(FXDialogFlag::ScreenCenter);
    }
    return dialog.Execute();
}

// --- The theme manager's application-error dialogs

namespace {

// The application-error dialog: the error icon, the message and the given buttons; Escape and the
// close box choose none of them.
int ThemedErrorDialog(const std::wstring& title, const std::wstring& text, const std::vector<FXDialogButton>& buttons) {
    // One button is added per entry in the same order, so the returned index is also an index into
    // buttons, or -1 for none.
    FXIconDialog dialog;
    dialog.Kind = FXDialogKind::Error;
    dialog.Title = title;
    dialog.Text = text;
    dialog.ButtonDynamicSizing = true;
    for (const FXDialogButton& b : buttons) {
        // A glyph that cannot be drawn here would leave an empty gap before the caption.
        const bool glyph = b.Glyph && (IconFontAvailable() || HasGlyphFallback(b.Glyph));
        dialog.AddButton(b.Caption, glyph ? std::wstring(1, b.Glyph) : std::wstring(), b.Highlighted);
    }
    // If several entries are highlighted, the first becomes the default button.
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].Highlighted) {
            dialog.ButtonDefault = static_cast<int>(i);
            break;
        }
    return dialog.Execute();
}

bool ThemedConfirm(const std::wstring& title, const std::wstring& text) {
    // Anything but Yes counts as a refusal, including closing the dialog without a button, which
    // yields mrNone.
    return ShowModalDialog(title, text, TMsgDlgButtons{TMsgDlgBtn::Yes, TMsgDlgBtn::No}) == ModalResultOf(TMsgDlgBtn::Yes);
}

}  // namespace

// Both functions have internal linkage, so other source files can reach them only through the
// pointers handed over here.
void RegisterExceptionDialogs() { SetDefaultExceptionDialogs(ThemedErrorDialog, ThemedConfirm); }

}  // namespace Wisp
