/*
 * Paints a form's title bar and turns mouse input on it into window commands. CaptionButtons
 * decides from the form's border icons and style which buttons exist; placement, hit testing and
 * painting all start from that list, so what is drawn and what reacts agree. WndProc keeps the
 * hovered and pressed button in FHover and FPressed and invalidates on a change, and Paint turns
 * the two fields into button colours. A completed click ends in PressButton, which posts a system
 * command to the form. Without an FXCustomForm as parent form the panel still paints, but shows no
 * buttons or caption.
 */
#include "Wisp.TitlebarPanel.h"
#include <windows.h>
#include <oleacc.h>
#include "Wisp.Forms.h"
#include "Wisp.Graphics.h"
#include "Wisp.ThemeManager.h"
#include "Ui.Application.h"
#include "Ui.Layout.h"
#include <windowsx.h>
#include <gdiplus.h>
#include <algorithm>

namespace Wisp {

namespace {
constexpr FXColor DisabledForeground = 8421504;  // #808080
constexpr FXColor CloseHoverBackground = 0x1C2BC4;  // #C42B1C, the usual red of a hovered close box
// The high byte is blue and the low byte red, so this value is #C6473C.
constexpr FXColor ClosePressedBackground = 0x3C47C6;
}  // namespace

FXTitleBarPanel::FXTitleBarPanel(Ui::Component* Owner) : Ui::CustomControl(Owner) {
    SetBounds(0, 0, 400, 32);
    // Fills FDrawColors at once, so Background() and a first paint have colours before any theme
    // update arrives.
    UpdateColors();
}

const Ui::ClassInfo& FXTitleBarPanel::StaticClass() {
    // Built on the first call and shared by later ones. CustomColors is exposed as a pointer to
    // the panel's own member, so edits made through it act on this panel.
    static const Ui::ClassInfo info =
        Ui::ClassBuilder<FXTitleBarPanel>(L"FXTitleBarPanel", &Ui::CustomControl::StaticClass())
            .Object(L"CustomColors", [](FXTitleBarPanel& p) { return &p.CustomColors(); })
            .Event(L"OnPaint", &FXTitleBarPanel::OnPaint)
            .Build();
    return info;
}

// Gives null when there is no parent form or it is of another type, so callers test the result
// before using it.
FXCustomForm* FXTitleBarPanel::Form() const { return dynamic_cast<FXCustomForm*>(ParentForm()); }

// Builds the colours in layers: the theme, then the custom set if it is switched on, then the grey
// text of a disabled panel. A disabled panel skips the custom set entirely and keeps the theme's
// accent and background.
void FXTitleBarPanel::UpdateColors() {
    FDrawColors.Assign(ThemeManager().SystemColor());
    if (Enabled() && FCustomColors.Enabled()) {
        FDrawColors.SetAccent(ExtractColor(FCustomColors, FXColorPart::Accent));
        FDrawColors.SetBackGround(ExtractColor(FCustomColors, FXColorPart::Background));
        FDrawColors.SetForeGround(ExtractColor(FCustomColors, FXColorPart::Foreground));
    }
    if (!Enabled()) FDrawColors.SetForeGround(DisabledForeground);
}

void FXTitleBarPanel::UpdateTheme(bool UpdateChildren) {
    UpdateColors();
    FDrawRect = RECT{0, 0, Width(), Height()};
    Invalidate();
    if (!UpdateChildren) return;
    // The loop runs over a local list, so a child that adds or removes controls while updating
    // does not invalidate the iteration.
    const std::vector<Ui::Control*> children = Controls();
    for (Ui::Control* c : children)
        if (auto* themed = dynamic_cast<IFXComponent*>(c)) themed->UpdateTheme(UpdateChildren);
}

void FXTitleBarPanel::Resize() {
    // FDrawRect is a cached client rectangle and has to follow the size; UpdateTheme refreshes it
    // too.
    FDrawRect = RECT{0, 0, Width(), Height()};
    Ui::CustomControl::Resize();
}

// The order of the pushes is the order on screen, left to right, with Close last. The list is
// worked out afresh on each call, so a changed border style takes effect without any cache to
// reset. A Dialog form with all icons set gets Close alone.
std::vector<FXCaptionButton> FXTitleBarPanel::CaptionButtons() const {
    std::vector<FXCaptionButton> buttons;
    FXCustomForm* form = Form();
    if (!form) return buttons;
    const FXBorderIcons icons = form->BorderIcons();
    if (!icons.Contains(FXBorderIcon::SystemMenu)) return buttons;
    const bool sizeable = form->IsResizable();
    // Like Windows: minimize and maximize come as a pair, a missing one shown disabled is left out.
    if (icons.Contains(FXBorderIcon::Minimize) && form->BorderStyle() != Ui::BorderStyle::Dialog &&
        form->BorderStyle() != Ui::BorderStyle::ToolWindow && form->BorderStyle() != Ui::BorderStyle::SizeToolWin)
        buttons.push_back(FXCaptionButton::Minimize);
    if (icons.Contains(FXBorderIcon::Maximize) && sizeable && form->BorderStyle() == Ui::BorderStyle::Sizeable)
        buttons.push_back(FXCaptionButton::Maximize);
    buttons.push_back(FXCaptionButton::Close);
    return buttons;
}

// Counts from the right edge, so the buttons stay attached to it when the panel is resized. With a
// width of 400, three buttons and a scale of 1, Close spans 354 to 400 and Minimize 262 to 308. A
// button that is not shown gives an empty rectangle, which no point can hit.
RECT FXTitleBarPanel::CaptionButtonRect(FXCaptionButton Button) const {
    const std::vector<FXCaptionButton> buttons = CaptionButtons();
    const auto it = std::find(buttons.begin(), buttons.end(), Button);
    if (it == buttons.end()) return RECT{};
    const int fromRight = static_cast<int>(buttons.end() - it);  // 1 for the rightmost
    const int right = Width() - (fromRight - 1) * Scaled(CaptionButtonWidth);
    return RECT{right - Scaled(CaptionButtonWidth), 0, right, Height()};
}

FXCaptionButton FXTitleBarPanel::CaptionButtonAt(POINT Client) const {
    for (FXCaptionButton b : CaptionButtons()) {
        const RECT r = CaptionButtonRect(b);
        if (::PtInRect(&r, Client)) return b;
    }
    return FXCaptionButton::None;
}

// Posts the command instead of sending it, so the mouse handler returns before the form closes or
// changes size. Going through WM_SYSCOMMAND gives the form the same message that a system caption
// button would.
void FXTitleBarPanel::PressButton(FXCaptionButton Button) {
    FXCustomForm* form = Form();
    if (!form || !form->HandleAllocated()) return;
    HWND window = form->Handle();
    switch (Button) {
        case FXCaptionButton::Close: ::PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0); break;
        case FXCaptionButton::Minimize: ::PostMessageW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0); break;
        // The zoom state is read at the moment of the click, so this one button both maximizes and
        // restores.
        case FXCaptionButton::Maximize:
            ::PostMessageW(window, WM_SYSCOMMAND, ::IsZoomed(window) ? SC_RESTORE : SC_MAXIMIZE, 0);
            break;
        case FXCaptionButton::None: break;
    }
}

LRESULT FXTitleBarPanel::WndProc(UINT Message, WPARAM wParam, LPARAM lParam) {
    switch (Message) {
        case WM_NCHITTEST: {
            // Hit test coordinates are screen based and negative on a monitor left of or above the
            // primary one, hence the signed macros.
            POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ::ScreenToClient(Handle(), &p);
            if (CaptionButtonAt(p) != FXCaptionButton::None) return HTCLIENT;
            // Everything else is caption: the form below answers it (drag, double-click, system menu).
            for (Ui::Control* child : Controls()) {
                if (!child->Visible()) continue;
                const RECT r = child->BoundsRect();
                if (::PtInRect(&r, p)) return HTCLIENT;
            }
            // Makes Windows ask the next window of this thread under the pointer, which lets the
            // form treat the point as its caption.
            return HTTRANSPARENT;
        }
        case WM_MOUSEMOVE: {
            const FXCaptionButton at = CaptionButtonAt(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            // A leave request is used up by one WM_MOUSELEAVE, so FTracking is cleared there and
            // the request is made again on the next move. If the call fails, the next move
            // retries.
            if (!FTracking) {
                TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, Handle(), 0};
                FTracking = ::TrackMouseEvent(&track) != FALSE;
            }
            if (at != FHover) {
                FHover = at;
                Invalidate();
            }
            break;
        }
        case WM_MOUSELEAVE:
            FTracking = false;
            if (FHover != FXCaptionButton::None) {
                FHover = FXCaptionButton::None;
                Invalidate();
            }
            break;
        case WM_LBUTTONDOWN:
            // The press is only remembered here; the command waits for the release. Capture keeps
            // the moves and the release coming even when the pointer leaves the panel.
            FPressed = CaptionButtonAt(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            if (FPressed != FXCaptionButton::None) {
                ::SetCapture(Handle());
                Invalidate();
                return 0;
            }
            break;
        case WM_LBUTTONUP:
            if (FPressed != FXCaptionButton::None) {
                const FXCaptionButton pressed = FPressed;
                // Must be cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back into
                // this procedure at once. The local copy keeps the button for the comparison
                // below.
                FPressed = FXCaptionButton::None;
                if (::GetCapture() == Handle()) ::ReleaseCapture();
                Invalidate();
                // Releasing elsewhere cancels the click, as with ordinary buttons.
                if (CaptionButtonAt(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) == pressed) PressButton(pressed);
                return 0;
            }
            break;
        case WM_CAPTURECHANGED:
            // Reached with a button still pressed when something else takes the capture; the press
            // is dropped without a command.
            if (FPressed != FXCaptionButton::None) {
                FPressed = FXCaptionButton::None;
                Invalidate();
            }
            break;
        default: break;
    }
    return Ui::CustomControl::WndProc(Message, wParam, lParam);
}

namespace {

// The glyph of a caption button, drawn for Scale (1 at 96 pixels per inch).
void DrawCaptionGlyph(Ui::Canvas& Canvas, FXCaptionButton Button, const RECT& Rect, FXColor Color, bool Zoomed, float Scale) {
    auto graphics = Canvas.CreateGraphics();
    const COLORREF rgb = Ui::ColorToRGB(Color);
    Gdiplus::Pen pen(Gdiplus::Color(255, GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)), Scale);
    const float cx = (Rect.left + Rect.right) / 2.0f, cy = (Rect.top + Rect.bottom) / 2.0f;
    // The glyph reaches 5 units to each side of the centre. For a button at 354 to 400 by 0 to 32
    // and Scale 1, the centre is (377, 16) and the cross runs from (372, 11) to (382, 21).
    const float half = 5.0f * Scale, step = 2.0f * Scale;
    switch (Button) {
        case FXCaptionButton::Close:
            graphics->DrawLine(&pen, cx - half, cy - half, cx + half, cy + half);
            graphics->DrawLine(&pen, cx - half, cy + half, cx + half, cy - half);
            break;
        case FXCaptionButton::Minimize: graphics->DrawLine(&pen, cx - half, cy + 0.5f, cx + half, cy + 0.5f); break;
        case FXCaptionButton::Maximize:
            if (Zoomed) {
                // Restore glyph: the front square is 8 units wide at Scale 1 and sits low and
                // left; the two lines show the top and right edges of a second square behind it,
                // shifted by step.
                graphics->DrawRectangle(&pen, cx - half, cy - half + step, 2 * half - step, 2 * half - step);
                graphics->DrawLine(&pen, cx - half + step, cy - half, cx + half, cy - half);
                graphics->DrawLine(&pen, cx + half, cy - half, cx + half, cy + half - step);
            } else {
                graphics->DrawRectangle(&pen, cx - half, cy - half, 2 * half, 2 * half);
            }
            break;
        case FXCaptionButton::None: break;
    }
}

}  // namespace

void FXTitleBarPanel::Paint(Ui::Canvas& Canvas) {
    FXCustomForm* form = Form();
    const int width = Width(), height = Height();
    // A bar this thin has no room for content, so it is filled directly and no buffer is made.
    if (width <= 0 || height <= 1 || (form && form->GetTitlebarHeight() <= 1)) {
        Canvas.FillRect(RECT{0, 0, width, height}, FDrawColors.BackGround());
        return;
    }
    // Everything is composed off screen and copied in one step at the end, so half-drawn states do
    // not flicker.
    Ui::Bitmap buffer(width, height);
    Ui::Canvas& c = buffer.Canvas();
    const FXTitleBarColors colors = form ? form->TitleBarColors() : ComputeTitleBarColors(FDrawColors.BackGround(), FDrawColors.ForeGround());
    const bool active = !form || form->WindowActive();
    c.FillRect(RECT{0, 0, width, height}, active ? colors.BackgroundColor : colors.InactiveBackgroundColor);

    int textLeft = Scaled(14);
    if (form && form->ShowTitleBarIcon()) {
        // The small icon at this scale, picked from the icon's own sizes rather than stretched.
        const int side = ::GetSystemMetricsForDpi(SM_CXSMICON, static_cast<UINT>(PixelsPerInch()));
        // LR_SHARED leaves the icon owned by the system, so it is not destroyed here; the same
        // holds for the fallback.
        HICON icon = static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, side, side, LR_SHARED));
        if (!icon) icon = ::LoadIconW(nullptr, IDI_APPLICATION);
        ::DrawIconEx(c.Handle(), Scaled(12), (height - side) / 2, icon, side, side, 0, nullptr, DI_NORMAL);
        textLeft = Scaled(12) + side + Scaled(12);
    }
    const std::vector<FXCaptionButton> buttons = CaptionButtons();
    const int buttonsLeft = width - static_cast<int>(buttons.size()) * Scaled(CaptionButtonWidth);
    if (form && !form->Caption().empty()) {
        c.Font().SetName(ThemeManager().FormFont());
        c.Font().SetHeight(Scaled(-12));
        FXColor text = active ? colors.ForegroundColor : colors.InactiveForegroundColor;
        if (!Enabled()) text = DisabledForeground;
        c.Font().SetColor(text);
        c.Brush().SetStyle(Ui::BrushStyle::Clear);
        // The right edge never falls left of textLeft, so a narrow panel gives an empty text area
        // rather than an inverted one. At width 400, scale 1 and three buttons, the text ends at
        // 254.
        RECT r{textLeft, 0, std::max(textLeft, buttonsLeft - Scaled(8)), height};
        c.TextRect(r, form->Caption(), DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    const bool zoomed = form && form->HandleAllocated() && ::IsZoomed(form->Handle());
    for (FXCaptionButton b : buttons) {
        const RECT r = CaptionButtonRect(b);
        FXColor back = active ? colors.ButtonBackgroundColor : colors.ButtonInactiveBackgroundColor;
        FXColor fore = active ? colors.ButtonForegroundColor : colors.ButtonInactiveForegroundColor;
        // The pressed look needs the pointer still on the button; dragging off shows the normal
        // colours, and no other button lights up while one is held.
        if (FPressed == b && FHover == b) {
            back = b == FXCaptionButton::Close ? ClosePressedBackground : colors.ButtonPressedBackgroundColor;
            fore = b == FXCaptionButton::Close ? Ui::clWhite : colors.ButtonPressedForegroundColor;
        } else if (FHover == b && FPressed == FXCaptionButton::None) {
            back = b == FXCaptionButton::Close ? CloseHoverBackground : colors.ButtonHoverBackgroundColor;
            fore = b == FXCaptionButton::Close ? Ui::clWhite : colors.ButtonHoverForegroundColor;
        }
        c.FillRect(r, back);
        DrawCaptionGlyph(c, b, r, fore, zoomed, PixelsPerInch() / static_cast<float>(Ui::DesignPixelsPerInch));
    }
    if (OnPaint) OnPaint(this);
    Canvas.CopyRect(RECT{0, 0, width, height}, c, RECT{0, 0, width, height});
}

std::wstring FXTitleBarPanel::DefaultAccessibleName() {
    FXCustomForm* form = Form();
    return form ? form->Text() : std::wstring();
}

long FXTitleBarPanel::DefaultAccessibleRole() { return ROLE_SYSTEM_TITLEBAR; }

void RegisterTitlebarPanelClasses() { Ui::RegisterClass<FXTitleBarPanel>(); }

}  // namespace Wisp
