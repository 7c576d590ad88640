/*
 * Shows hint popups for controls and decides when they appear and go. InstallToolkitHints hooks
 * the thread's message queue; HintHook notes which control the pointer enters and starts a timer,
 * and HintTimer creates the tooltip, sizes it with CalcHintRect and shows it with ActivateHint.
 * The same timer procedure then watches the pointer until the hint has to go. GHints holds this
 * state per thread, while the dark or light choice in GDark is shared by the process.
 */
#include "Wisp.ToolTip.h"
#include "Wisp.Colors.h"
#include "Wisp.Graphics.h"
#include "Wisp.ThemeManager.h"
#include "Ui.Application.h"
#include "Ui.Controls.h"
#include "Ui.Graphics.h"
#include <algorithm>

namespace Wisp {

namespace {

constexpr UINT HintPause = 500;      // ms of rest before a hint shows
constexpr UINT HintWatch = 150;      // ms between checks that the pointer is still there
constexpr UINT HintHidePause = 6000;  // a hint goes away by itself after this
constexpr int InnerMarginX = 4;       // so the text does not touch the border
constexpr int InnerMarginY = 2;

// Read when a hint is created, so a hint already on screen keeps its colours.
bool GDark = false;

// The drop shadow is a property of the window class, not of a single window, so the two looks need
// two classes.
ATOM RegisterTooltipClass(bool Shadow, WNDPROC Proc) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = Shadow ? CS_DROPSHADOW : 0;
    wc.lpfnWndProc = Proc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = Shadow ? L"VelsTooltipShadow" : L"VelsTooltip";
    return ::RegisterClassExW(&wc);
}

// Measuring and painting both use this font; if they differed, text could overflow the rectangle
// computed for it.
Ui::Font& TooltipFont() {
    static Ui::Font* font = [] {
        auto* f = new Ui::Font();  // lives as long as the process: hints may show until the end
        f->SetName(L"Segoe UI");
        f->SetSize(8);
        return f;
    }();
    return *font;
}

}  // namespace

// --- The hint window

FXCustomTooltip::FXCustomTooltip() = default;

// The window's user data points at this object, so the window must be gone before the object is.
FXCustomTooltip::~FXCustomTooltip() { ReleaseHandle(); }

HFONT FXCustomTooltip::HintFont() { return TooltipFont().Handle(); }

// MaxWidth limits the text alone; the frame is added afterwards. With border metrics of 1 and a
// BorderThickness of 2 that adds 14 across and 10 down. Short text shrinks the width, and a single
// word wider than MaxWidth stretches it.
RECT FXCustomTooltip::CalcHintRect(int MaxWidth, const std::wstring& Text) {
    HDC dc = ::GetDC(nullptr);
    RECT r{0, 0, std::max(1, MaxWidth), 0};
    if (dc) {
        HGDIOBJ old = ::SelectObject(dc, HintFont());
        ::DrawTextW(dc, Text.c_str(), static_cast<int>(Text.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        ::SelectObject(dc, old);
        ::ReleaseDC(nullptr, dc);
    }
    r.right += (::GetSystemMetrics(SM_CXBORDER) + BorderThickness + InnerMarginX) * 2;
    r.bottom += (::GetSystemMetrics(SM_CYBORDER) + BorderThickness + InnerMarginY) * 2;
    return r;
}

LRESULT CALLBACK FXCustomTooltip::Proc(HWND Window, UINT Message, WPARAM wParam, LPARAM lParam) {
    // Null until WM_NCCREATE has stored the pointer passed to CreateWindowExW, so messages that
    // arrive earlier go to the default handling.
    auto* self = reinterpret_cast<FXCustomTooltip*>(::GetWindowLongPtrW(Window, GWLP_USERDATA));
    try {
        switch (Message) {
            case WM_NCCREATE:
                ::SetWindowLongPtrW(Window, GWLP_USERDATA,
                                    reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
                break;
            // Paint covers the whole client area, so erasing first would only cause flicker.
            case WM_ERASEBKGND: return 1;
            case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
            // Lets the mouse through to this thread's windows beneath, so the popup does not
            // itself count as the window under the pointer.
            case WM_NCHITTEST: return HTTRANSPARENT;
            case WM_PAINT:
                if (self) {
                    PAINTSTRUCT ps;
                    HDC dc = ::BeginPaint(Window, &ps);
                    RECT client{};
                    ::GetClientRect(Window, &client);
                    self->Paint(dc, client);
                    ::EndPaint(Window, &ps);
                    return 0;
                }
                break;
            default: break;
        }
    } catch (...) {
        // Exceptions stop here because they must not unwind through the system code that called
        // this procedure.
        Ui::App().HandleException(nullptr);
    }
    return ::DefWindowProcW(Window, Message, wParam, lParam);
}

void FXCustomTooltip::Paint(HDC DC, const RECT& Client) {
    Ui::Bitmap frame(RectWidth(Client), RectHeight(Client));
    if (frame.Empty()) return;
    Ui::Canvas& canvas = frame.Canvas();
    canvas.FillRect(Client, BackColor);
    DrawBorder(canvas, Client, BorderColor, BorderThickness, 5);
    // Mirrors the frame added in CalcHintRect: 3 plus a margin of 4 gives 7 on the left, half of
    // the 14 added there. Change both together.
    const int inset = BorderThickness + ::GetSystemMetrics(SM_CXBORDER);
    RECT text{Client.left + inset + InnerMarginX, Client.top + inset + InnerMarginY, Client.right - inset - InnerMarginX,
              Client.bottom - inset - InnerMarginY};
    canvas.Font().Assign(TooltipFont());
    canvas.Font().SetColor(ContrastTextColor(BackColor));
    canvas.Brush().SetStyle(Ui::BrushStyle::Clear);
    // Word-wrapped text centred vertically: measure, then place.
    RECT measured = text;
    // DT_CALCRECT overwrites the rectangle it is given, so a copy is measured and text keeps the
    // full area.
    canvas.TextRect(measured, FText, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    // A text area 30 high with 26 of text moves down by 2; text that is too tall starts at the
    // top.
    const int offset = std::max(0, (RectHeight(text) - RectHeight(measured)) / 2);
    text.top += offset;
    canvas.TextRect(text, FText, DT_WORDBREAK | DT_END_ELLIPSIS | DT_NOPREFIX);
    ::BitBlt(DC, 0, 0, frame.Width(), frame.Height(), frame.DC(), 0, 0, SRCCOPY);
}

// Creates the window on first use and afterwards only moves and repaints it. ShowShadow therefore
// counts at creation, and a later change needs ReleaseHandle first. If registration or creation
// fails, nothing is shown and Handle() stays null.
void FXCustomTooltip::ActivateHint(const RECT& Rect, const std::wstring& Text) {
    FText = Text;
    if (!FWindow) {
        static const ATOM shadowClass = RegisterTooltipClass(true, Proc);
        static const ATOM plainClass = RegisterTooltipClass(false, Proc);
        if (!(ShowShadow ? shadowClass : plainClass)) return;
        FWindow = ::CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE,
                                    ShowShadow ? L"VelsTooltipShadow" : L"VelsTooltip", L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                    nullptr, ::GetModuleHandleW(nullptr), this);
        if (!FWindow) return;
    }
    ::SetWindowPos(FWindow, HWND_TOPMOST, Rect.left, Rect.top, RectWidth(Rect), RectHeight(Rect),
                   SWP_NOACTIVATE | SWP_SHOWWINDOW);
    ::InvalidateRect(FWindow, nullptr, FALSE);
    ::UpdateWindow(FWindow);
}

// May be called repeatedly; clearing FWindow makes the next ActivateHint create a new window.
void FXCustomTooltip::ReleaseHandle() {
    if (FWindow) ::DestroyWindow(FWindow);
    FWindow = nullptr;
}

FXLightTooltip::FXLightTooltip() {
    BackColor = ThemeManager().SystemToolTip().LightBackGround();
    BorderColor = ThemeManager().SystemToolTip().LightBackGroundInterior();
}

FXDarkTooltip::FXDarkTooltip() {
    BackColor = ThemeManager().SystemToolTip().DarkBackGround();
    BorderColor = ThemeManager().SystemToolTip().DarkBackGroundInterior();
}

void SetHintWindowDark(bool Dark) { GDark = Dark; }
bool HintWindowDark() { return GDark; }

// --- The hint watcher

namespace {

struct HintState {
    HHOOK Hook = nullptr;
    UINT_PTR Timer = 0;
    HWND Target = nullptr;  // the control whose hint is pending or shown
    bool Shown = false;
    DWORD ShownAt = 0;
    std::unique_ptr<FXCustomTooltip> Window;
};

thread_local HintState GHints;

// The control with a hint at this window, or null.
Ui::Control* HintControl(HWND Window) {
    // Climbs from the window's control through its parents, so a control without its own hint
    // takes that of the nearest ancestor that has one.
    for (Ui::Control* c = Ui::Control::FromHandle(Window); c; c = c->Parent())
        if (c->ShowHint() && !c->Hint().empty()) return c;
    return nullptr;
}

// Leaves Target alone. After a click or a timeout the hint thus stays away while the pointer
// remains on the same control.
void HideHint() {
    if (GHints.Window) GHints.Window->ReleaseHandle();
    GHints.Window.reset();
    GHints.Shown = false;
}

void StopTimer() {
    if (GHints.Timer) ::KillTimer(nullptr, GHints.Timer);
    GHints.Timer = 0;
}

// Serves two phases, told apart by Shown: the first tick creates the hint, later ones check
// whether it should stay.
void CALLBACK HintTimer(HWND, UINT, UINT_PTR, DWORD) {
    try {
        POINT cursor{};
        ::GetCursorPos(&cursor);
        Ui::Control* under = HintControl(::WindowFromPoint(cursor));
        // Catches a pointer that left for a window of another thread, whose mouse moves the hook
        // does not see.
        if (!under || !under->HandleAllocated() || under->Handle() != GHints.Target) {
            StopTimer();
            HideHint();
            GHints.Target = nullptr;
            return;
        }
        if (GHints.Shown) {
            // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFF00 to
            // 0x00000100 is 512 ms.
            if (::GetTickCount() - GHints.ShownAt > HintHidePause) {
                StopTimer();
                HideHint();
            }
            return;
        }
        if (HintWindowDark()) GHints.Window = std::make_unique<FXDarkTooltip>();
        else GHints.Window = std::make_unique<FXLightTooltip>();
        RECT r = GHints.Window->CalcHintRect(300, under->Hint());
        ::OffsetRect(&r, cursor.x, cursor.y + 20);
        GHints.Window->ActivateHint(r, under->Hint());
        GHints.Shown = true;
        GHints.ShownAt = ::GetTickCount();
        // Replaces the 500 ms timer by the 150 ms one; without the stop both would keep firing.
        StopTimer();
        GHints.Timer = ::SetTimer(nullptr, 0, HintWatch, HintTimer);
    } catch (...) {
        // Without stopping the timer, a hint that fails to show would be tried again on every
        // tick.
        StopTimer();
        HideHint();
    }
}

LRESULT CALLBACK HintHook(int Code, WPARAM wParam, LPARAM lParam) {
    // A message peeked without being removed passes the hook again later; counting removals only
    // handles it once.
    if (Code == HC_ACTION && wParam == PM_REMOVE) {
        const MSG* msg = reinterpret_cast<const MSG*>(lParam);
        try {
            switch (msg->message) {
                case WM_MOUSEMOVE: {
                    Ui::Control* c = HintControl(msg->hwnd);
                    HWND target = c && c->HandleAllocated() ? c->Handle() : nullptr;
                    // Moves within one control change nothing, so the delay runs from entering the
                    // control.
                    if (target != GHints.Target) {
                        StopTimer();
                        HideHint();
                        GHints.Target = target;
                        if (target) GHints.Timer = ::SetTimer(nullptr, 0, HintPause, HintTimer);
                    }
                    break;
                }
                case WM_LBUTTONDOWN:
                case WM_RBUTTONDOWN:
                case WM_MBUTTONDOWN:
                case WM_KEYDOWN:
                case WM_SYSKEYDOWN:
                case WM_MOUSEWHEEL:
                    StopTimer();
                    HideHint();
                    break;
                default: break;
            }
        } catch (...) {
            // A hint is never worth an error.
        }
    }
    return ::CallNextHookEx(GHints.Hook, Code, wParam, lParam);
}

}  // namespace

void InstallToolkitHints() {
    // Hook is per thread, so each thread installs its own. A failed installation leaves it null
    // and a later call tries again.
    if (GHints.Hook) return;
    GHints.Hook = ::SetWindowsHookExW(WH_GETMESSAGE, HintHook, nullptr, ::GetCurrentThreadId());
}

// The object stays owned by GHints and is destroyed when the hint hides, so callers must not keep
// the pointer.
FXCustomTooltip* ActiveHintWindow() { return GHints.Shown ? GHints.Window.get() : nullptr; }

}  // namespace Wisp
