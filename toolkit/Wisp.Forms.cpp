/*
 * Implements themed top-level windows: a base form that draws its own title bar inside the client
 * area, a main form with size limits and full screen, and a dialog form tied to a parent.
 * UpdateTheme takes colours from the custom sets or the theme manager into the draw colours, and
 * passes them on to the form, the title bar panel and the owned components. WndProc gives the
 * whole window to the client area, and HitTest then hands the resize edges and the caption back to
 * Windows. A dialog dims its parent with SetSmokeEffect, which fades an overlay window in and out
 * around the modal loop. The title bar is set up once, by whichever of loading, handle creation,
 * showing or a panel request comes first.
 */
#include "Wisp.Forms.h"
#include "Wisp.Animation.Main.h"
#include "Wisp.Graphics.h"
#include "Wisp.ThemeManager.h"
#include "Wisp.TitlebarPanel.h"
#include "Wisp.ToolTip.h"
#include "Wisp.Windows.DarkmodeApi.h"
#include "Core.Errors.h"
#include "Ui.Application.h"
#include "Ui.Layout.h"
#include <windowsx.h>
#include <dwmapi.h>
#include <algorithm>
#include <cmath>

namespace Wisp {

namespace {

// Both alphas are out of 255: 150 is a clear dimming of about 59 percent, 251 is so close to
// opaque that the form hardly shows what is behind it.
constexpr int SmokeAlpha = 150;
constexpr int MicaAlpha = 251;
// Kept unscaled; HitTest passes it through Scaled before use.
constexpr int ResizeBorder = 6;
constexpr DWORD DwmUseImmersiveDarkModeOld = 19;
constexpr DWORD DwmUseImmersiveDarkMode = 20;
constexpr DWORD DwmWindowCornerPreference = 33;
constexpr DWORD DwmSystemBackdropType = 38;

HRESULT SetDwmAttribute(HWND Window, DWORD Attribute, const void* Value, DWORD Size) {
    // dwmapi is present on every supported Windows; Wine answers with an error, which is fine.
    return ::DwmSetWindowAttribute(Window, Attribute, Value, Size);
}

// The attribute's number depends on the Windows build. Windows 10 build 17763 gives 19, build
// 19041 gives 20, and a major version above 10 gives 20 without looking at the build.
DWORD DarkModeAttribute() {
    const TDarkModeApi& api = DarkModeApi();
    if (api.MajorVersion > 10 || (api.MajorVersion == 10 && api.BuildNumber >= 18985)) return DwmUseImmersiveDarkMode;
    return DwmUseImmersiveDarkModeOld;
}

// The frame Windows keeps around a maximized window (outside the monitor).
int MaximizedFrameX() { return ::GetSystemMetrics(SM_CXFRAME) + ::GetSystemMetrics(SM_CXPADDEDBORDER); }
// SM_CXPADDEDBORDER is right here too: Windows has a single padding metric, used for both
// directions.
int MaximizedFrameY() { return ::GetSystemMetrics(SM_CYFRAME) + ::GetSystemMetrics(SM_CXPADDEDBORDER); }

}  // namespace

// Bright colours (channel average 100 or more) are shifted darker and the others lighter, so a
// state stays distinguishable at both ends. The hover step is half the foreground's step and is
// used for background and foreground alike. With a background average of 240 and a foreground
// average of 20, d is -30, e is 30 and h is 15.
FXTitleBarColors ComputeTitleBarColors(FXColor B, FXColor F) {
    const int d = ColorChannelAverage(B) >= 100 ? -30 : 30;
    const int e = ColorChannelAverage(F) >= 100 ? -30 : 30;
    const int h = e / 2;
    FXTitleBarColors c;
    c.BackgroundColor = c.InactiveBackgroundColor = c.ButtonBackgroundColor = c.ButtonInactiveBackgroundColor = B;
    c.ButtonHoverBackgroundColor = ShiftColorLightness(B, h);
    c.ButtonPressedBackgroundColor = ShiftColorLightness(B, d);
    c.ForegroundColor = c.ButtonForegroundColor = F;
    c.ButtonHoverForegroundColor = ShiftColorLightness(F, h);
    c.InactiveForegroundColor = c.ButtonInactiveForegroundColor = c.ButtonPressedForegroundColor = ShiftColorLightness(F, e);
    return c;
}

// A parent at left 100, 800 wide, with a 300 wide dialog gives 100 + 500 / 2 = 350. A 1001 wide
// dialog gives 100 + (-201) / 2 = 0, so it sticks out on both sides.
POINT CenterOnRect(const RECT& Parent, int Width, int Height) {
    // C++ division truncates toward zero, as wanted for a dialog larger than its parent.
    return POINT{Parent.left + (RectWidth(Parent) - Width) / 2, Parent.top + (RectHeight(Parent) - Height) / 2};
}

// The exact inverse of CenterOnRect: it finds where the parent must be for the dialog to sit in
// its centre. A dialog at left 350, 300 wide, puts an 800 wide parent at 350 - 250 = 100. Both use
// the same truncating division, so going there and back does not drift by a pixel.
POINT ParentPositionFollowing(const RECT& DialogRect, const RECT& ParentRect) {
    return POINT{DialogRect.left - (RectWidth(ParentRect) - RectWidth(DialogRect)) / 2,
                 DialogRect.top - (RectHeight(ParentRect) - RectHeight(DialogRect)) / 2};
}

const Ui::EnumInfo& EnumInfoOf(FXBorderIcon) {
    static const Ui::EnumInfo info(L"FXBorderIcon", {L"SystemMenu", L"Minimize", L"Maximize"});
    return info;
}

// --- The smoke overlay
//
// A window that cannot be activated, owned by the form and covering it. It shows a picture of the
// form taken when the smoke came on, darkened by the current alpha: the same look as a translucent
// black window, also where layered windows are drawn opaque (X servers without a compositor).

class FXCustomForm::FXSmokeForm {
public:
    // Holds a plain pointer to the form, which creates this object in its constructor and deletes
    // it in its destructor.
    explicit FXSmokeForm(FXCustomForm* Form) : FForm(Form) {}
    ~FXSmokeForm() {
        if (FWindow) ::DestroyWindow(FWindow);
    }

    // UpdateWindow paints at once instead of waiting for the message queue, so the steps of a fade
    // become visible one by one. Before the window exists only the value is kept, and the first
    // paint uses it.
    void SetAlpha(int Alpha) {
        FAlpha = std::clamp(Alpha, 0, 255);
        if (FWindow) {
            ::InvalidateRect(FWindow, nullptr, FALSE);
            ::UpdateWindow(FWindow);
        }
    }
    int Alpha() const { return FAlpha; }

    // Called on each step of a fade, so it must be cheap to repeat: the window is created once,
    // and picture and position are taken only when it goes from hidden to visible.
    void Show() {
        if (!FForm->HandleAllocated()) return;
        if (!FWindow) Create();
        if (!FWindow) return;
        if (!::IsWindowVisible(FWindow)) {
            // Has to happen before the overlay is shown. The picture comes from the screen, so a
            // later capture would photograph the smoke itself and darken it again.
            Capture();
            Place();
            ::ShowWindow(FWindow, SW_SHOWNOACTIVATE);
        }
        ::UpdateWindow(FWindow);
    }
    void Hide() {
        if (FWindow) ::ShowWindow(FWindow, SW_HIDE);
        // The window is kept for the next time but the picture is dropped, since it is as large as
        // the form and Show takes a new one anyway.
        FPicture = Ui::Bitmap();
    }
    bool Visible() const { return FWindow && ::IsWindowVisible(FWindow); }
    HWND Window() const { return FWindow; }

    // Covers the outer rectangle of the form without changing stacking order or focus. The picture
    // is not taken again here; if the form has grown, PaintTo fills the rest with the background
    // colour.
    void Place() {
        if (!FWindow || !FForm->HandleAllocated()) return;
        RECT r{};
        ::GetWindowRect(FForm->Handle(), &r);
        ::SetWindowPos(FWindow, nullptr, r.left, r.top, RectWidth(r), RectHeight(r), SWP_NOZORDER | SWP_NOACTIVATE);
    }

private:
    // The object is found through the window's user data. That is still null for messages sent
    // before WM_NCCREATE has stored the pointer, hence the test in WM_PAINT.
    static LRESULT CALLBACK Proc(HWND Window, UINT Message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<FXSmokeForm*>(::GetWindowLongPtrW(Window, GWLP_USERDATA));
        // A C++ exception must not travel through the Windows code that called this procedure. It
        // goes to the application's handler, and the message then gets default treatment.
        try {
            switch (Message) {
                case WM_NCCREATE: {
                    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
                    ::SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
                    break;
                }
                // Claims the erasing is done: PaintTo covers the whole client area, and a separate
                // erase would flicker.
                case WM_ERASEBKGND: return 1;
                case WM_PAINT:
                    if (self) {
                        PAINTSTRUCT ps;
                        HDC dc = ::BeginPaint(Window, &ps);
                        self->PaintTo(dc);
                        ::EndPaint(Window, &ps);
                        return 0;
                    }
                    break;
                // A click on the dimmed form must not take the activation away from the dialog in
                // front of it.
                case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
                // Returning TRUE ends cursor handling here, so the arrow stays over the whole
                // overlay whatever the form shows below it.
                case WM_SETCURSOR: ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW)); return TRUE;
                default: break;
            }
        } catch (...) {
            Ui::App().HandleException(nullptr);
        }
        return ::DefWindowProcW(Window, Message, wParam, lParam);
    }

    void Create() {
        // Registered once per process, on the first call. If registration fails the atom stays 0,
        // no window is created, and Show returns without effect.
        static const ATOM atom = [] {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = Proc;
            wc.hInstance = ::GetModuleHandleW(nullptr);
            wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
            wc.lpszClassName = L"VelsSmokeOverlay";
            return ::RegisterClassExW(&wc);
        }();
        if (!atom) return;
        // Making the form the owner keeps the overlay above it in the stacking order. The tool
        // window style keeps it off the taskbar, the size stays zero until Place, and the last
        // argument is what WM_NCCREATE stores.
        FWindow = ::CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, L"VelsSmokeOverlay", L"", WS_POPUP, 0, 0, 0, 0,
                                    FForm->Handle(), nullptr, ::GetModuleHandleW(nullptr), this);
    }

    // Copies from the screen rather than from the form, so child windows are included just as they
    // appear, along with anything that covers the form at that moment.
    void Capture() {
        RECT r{};
        ::GetWindowRect(FForm->Handle(), &r);
        FPicture.SetSize(RectWidth(r), RectHeight(r));
        if (FPicture.Empty()) return;
        // Filled first, opaque, so that the picture is a plain background and not undefined pixels
        // if no screen DC can be had.
        FPicture.Clear(0xFF000000u | ResolveColor(FForm->Background()));
        HDC screen = ::GetDC(nullptr);
        if (screen) {
            ::BitBlt(FPicture.DC(), 0, 0, FPicture.Width(), FPicture.Height(), screen, r.left, r.top, SRCCOPY);
            ::ReleaseDC(nullptr, screen);
        }
    }

    // Background, picture and darkening are put together off screen and copied in one go, so no
    // half-finished state is seen during a fade.
    void PaintTo(HDC Target) {
        RECT client{};
        ::GetClientRect(FWindow, &client);
        Ui::Bitmap frame(RectWidth(client), RectHeight(client));
        if (frame.Empty()) return;
        Ui::Canvas& canvas = frame.Canvas();
        canvas.FillRect(client, FForm->Background());
        if (!FPicture.Empty()) ::BitBlt(frame.DC(), 0, 0, FPicture.Width(), FPicture.Height(), FPicture.DC(), 0, 0, SRCCOPY);
        // Colour 0 is black. At alpha 150 a channel of 200 ends at about 200 * 105 / 255 = 82.
        if (FAlpha > 0) GPFillRect(canvas, client, 0, static_cast<BYTE>(FAlpha));
        ::BitBlt(Target, 0, 0, frame.Width(), frame.Height(), frame.DC(), 0, 0, SRCCOPY);
    }

    FXCustomForm* FForm;
    // Null until the first Show, so setters and Hide must test it.
    HWND FWindow = nullptr;
    int FAlpha = SmokeAlpha;
    // Has the form's size at the time of capture; empty while the smoke is off.
    Ui::Bitmap FPicture;
};

// --- FXCustomForm

FXCustomForm::FXCustomForm(Ui::Component* Owner) : Ui::Form(Owner) {
    FDisableTitlebarAlign = false;
    FDisableCustomTitlebar = false;
    Font().SetName(ThemeManager().FormFont());
    // A negative height means character height in Windows fonts. A theme height of 18 or -18 both
    // give -18 * 2 / 3 = -12.
    Font().SetHeight(-std::abs(ThemeManager().FormFontHeight()) * 2 / 3);
    // Applied only while blending is untouched, so an alpha that is already set is not overwritten
    // by the default effect.
    if (!AlphaBlend() && AlphaBlendValue() == 255) SetMicaEffect(true);
    FSmoke = new FXSmokeForm(this);
    FAllowThemeChangeAnimation = false;
    InstallToolkitHints();
    // There is no title bar panel yet, so the steps that need one are skipped. The animation flag
    // was cleared just above, so no fade starts from the constructor.
    UpdateTheme(true);
}

FXCustomForm::~FXCustomForm() {
    delete FSmoke;
    // SmokeMoved and SetSmokeEffect test this pointer, so clearing it keeps them away from the
    // deleted overlay if they are reached during the rest of the teardown.
    FSmoke = nullptr;
}

const Ui::ClassInfo& FXCustomForm::StaticClass() {
    using C = FXCustomForm;
    static const Ui::ClassInfo info =
        Ui::ClassBuilder<C>(L"FXCustomForm", &Ui::Form::StaticClass())
            .Object(L"CustomColors", [](C& c) { return &c.CustomColors(); })
            .Object(L"CustomTitlebarColors", [](C& c) { return &c.CustomTitlebarColors(); })
            .Object(L"CornerPreferenceCustomized", [](C& c) { return &c.CornerPreferenceCustomized(); })
            .Boolean(L"MicaEffect", &C::MicaEffect, &C::SetMicaEffect)
            .Boolean(L"SmokeEffect", &C::SmokeEffect, &C::SetSmokeEffect)
            .Boolean(L"AllowThemeChangeAnimation", &C::AllowThemeChangeAnimation, &C::SetAllowThemeChangeAnimation)
            .Enumeration(L"Backdrop", &C::Backdrop, &C::SetBackdrop)
            .Enumeration(L"BackgroundColor", &C::BackgroundColor, &C::SetBackgroundColor)
            .Integer(L"CornerPreference", &C::CornerPreference, &C::SetCornerPreference)
            .Boolean(L"DisableTitlebarAlign", &C::DisableTitlebarAlign, &C::SetDisableTitlebarAlign)
            .Boolean(L"DisableCustomTitlebar", &C::DisableCustomTitlebar, &C::SetDisableCustomTitlebar)
            .Boolean(L"ManualCustomTitleBar", &C::ManualCustomTitleBar, &C::SetManualCustomTitleBar)
            .Integer(L"CustomTitleBarHeight", &C::CustomTitleBarHeight, &C::SetCustomTitleBarHeight)
            .Boolean(L"ShowTitleBarIcon", &C::ShowTitleBarIcon, &C::SetShowTitleBarIcon)
            .Set(L"BorderIcons", &C::BorderIcons, &C::SetBorderIcons)
            .Boolean(L"WindowUpdateLocked", &C::WindowUpdateLocked, &C::SetWindowUpdateLocked)
            .Event(L"OnThemeChange", &C::OnThemeChange)
            .Event(L"OnMove", &C::OnMove)
            .Build();
    return info;
}

// --- Theme

void FXCustomForm::ApplyDarkFrame() {
    if (!HandleAllocated()) return;
    const BOOL dark = ThemeManager().DarkTheme() ? TRUE : FALSE;
    // The per-window dark mode call is made only after DWM has accepted the attribute and the
    // system reports support for it.
    if (SUCCEEDED(SetDwmAttribute(Handle(), DarkModeAttribute(), &dark, sizeof(dark))) && DarkModeSupported())
        AllowDarkModeForWindow(Handle(), dark != FALSE);
}

// The colours are stored even while there is no panel, as in the first call from the constructor.
void FXCustomForm::ApplyTitleBarColors(FXColor B, FXColor F) {
    FTitleBarColors = ComputeTitleBarColors(B, F);
    if (FTitleBarPanel) FTitleBarPanel->Invalidate();
}

void FXCustomForm::UpdateComponentsTheme(bool UpdateChildren) {
    if (!IsContainer() || !UpdateChildren) return;
    // Works on a copy, because a component's UpdateTheme may create or free other components and
    // so change the live list.
    const std::vector<Ui::Component*> owned = Components();
    for (Ui::Component* c : owned) {
        const auto& now = Components();
        // Looks the pointer up in the live list before touching it. If updating one component
        // frees another that is still ahead in the copy, the freed one is skipped by address
        // alone. Components added meanwhile are not visited.
        if (std::find(now.begin(), now.end(), c) == now.end()) continue;
        if (auto* themed = dynamic_cast<IFXComponent*>(c)) themed->UpdateTheme(UpdateChildren);
    }
}

void FXCustomForm::SetFormColor(FXColor Value) {
    SetColor(Value);
    if (FTitleBarPanel) FTitleBarPanel->Invalidate();
}

void FXCustomForm::UpdateTheme(bool UpdateChildren) {
    // The lock is a flag, not a counter. If the caller already holds it, it must still be held on
    // return, so the old state decides whether to unlock, on the exception path as well.
    const bool wasLocked = FWindowUpdateLocked;
    SetWindowUpdateLocked(true);
    try {
        const FXColorPart part =
            FBackgroundColor == FXBackgroundColor::Content ? FXColorPart::BackgroundInterior : FXColorPart::Background;
        ApplyDarkFrame();
        // The old backgrounds are needed twice after being overwritten: as the start of the fade
        // and to tell the event whether the background really changed.
        const FXColor previousBack = FDrawColors.BackGround();
        const FXColor previousTitle = FTitlebarDrawColors.BackGround();
        FXCompleteColorSet& system = ThemeManager().SystemColor();
        auto systemPart = [&](FXColorPart p) { return ExtractColor(system, p); };
        FDrawColors.SetAccent(system.Accent());
        FDrawColors.SetBackGround(FCustomColors.Enabled() ? ExtractColor(FCustomColors, part) : systemPart(part));
        FDrawColors.SetForeGround(FCustomColors.Enabled() ? ExtractColor(FCustomColors, FXColorPart::Foreground)
                                                          : systemPart(FXColorPart::Foreground));
        FTitlebarDrawColors.SetAccent(system.Accent());
        FTitlebarDrawColors.SetBackGround(FCustomTitlebarColors.Enabled() ? ExtractColor(FCustomTitlebarColors, part)
                                                                          : systemPart(part));
        FTitlebarDrawColors.SetForeGround(FCustomTitlebarColors.Enabled()
                                              ? ExtractColor(FCustomTitlebarColors, FXColorPart::Foreground)
                                              : systemPart(FXColorPart::Foreground));
        SetHintWindowDark(ThemeManager().DarkTheme());

        const FXColor targetBack = FDrawColors.BackGround(), targetTitle = FTitlebarDrawColors.BackGround();
        const FXColor titleFore = FTitlebarDrawColors.ForeGround();
        // Only a changed background is worth a fade, and only on a visible window; a new
        // foreground or accent alone is applied at once.
        const bool fade = FAllowThemeChangeAnimation && Visible() && HandleAllocated() && previousBack != targetBack;
        if (fade) {
            auto* anim = new FXAsyncIntAnim();
            anim->SetDuration(0.1f);
            anim->Kind = FXAnimationKind::Exponential;
            anim->SetSteps(4);
            anim->LatencyAdjustments = true;
            anim->LatencyCanSkipSteps = true;
            anim->StartValue = 0;
            anim->EndValue = 255;
            // Hands the object's lifetime to the animation, which is why nothing in this method
            // deletes it.
            anim->FreeOnFinish = true;
            // The form may be destroyed before a later step runs. The callback holds this token
            // and checks it before it uses the form.
            const auto alive = AliveToken();
            anim->OnValue = [this, alive, previousBack, previousTitle, targetBack, targetTitle, titleFore,
                             UpdateChildren](std::int32_t v) {
                if (!*alive) return;
                const FXColor back = BlendColors(previousBack, targetBack, v);
                // A step that rounds to the colour already shown is dropped, which saves a repaint
                // and a pass over all components.
                if (back == Color()) return;
                SetFormColor(back);
                if (TitleBarEnabled()) ApplyTitleBarColors(BlendColors(previousTitle, targetTitle, v), titleFore);
                UpdateComponentsTheme(UpdateChildren);
                Invalidate();
                Ui::App().ProcessMessages();
            };
            anim->Start();
        }
        SetFormColor(targetBack);
        Invalidate();
        ApplyTitleBarColors(targetTitle, titleFore);
        Font().SetColor(FDrawColors.ForeGround());
        if (!fade) UpdateComponentsTheme(UpdateChildren);
        // Handlers get Redraw when the background stayed the same, even if the foreground changed,
        // and AppTheme when it differs.
        if (OnThemeChange) OnThemeChange(this, previousBack == targetBack ? FXThemeType::Redraw : FXThemeType::AppTheme);
    } catch (...) {
        if (!wasLocked) SetWindowUpdateLocked(false);
        throw;
    }
    if (!wasLocked) SetWindowUpdateLocked(false);
}

// Calls do not nest: one unlock ends the lock however often it was set. Code that locks for a
// while should save and restore the earlier state as UpdateTheme does.
void FXCustomForm::SetWindowUpdateLocked(bool Value) {
    if (Value == FWindowUpdateLocked) return;
    FWindowUpdateLocked = Value;
    // Not WM_SETREDRAW: it takes WS_VISIBLE away meanwhile, and Wine does not show such a window
    // again. Painting stays off through the flag; unlocking repaints the whole window once.
    if (!Value && HandleAllocated() && ::IsWindowVisible(Handle()))
        ::RedrawWindow(Handle(), nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

// --- Effects

void FXCustomForm::SetMicaEffect(bool Value) {
    if (Value == FMicaEffect) return;
    FMicaEffect = Value;
    if (Value) {
        // The form's own blending is saved before it is replaced, so that switching the effect off
        // can bring it back.
        FSavedAlphaBlend = AlphaBlend();
        FSavedAlphaValue = AlphaBlendValue();
        // The value is set before blending is switched on, here and when restoring, so the window
        // is not blended with a stale alpha in between.
        SetAlphaBlendValue(MicaAlpha);
        SetAlphaBlend(true);
    } else {
        SetAlphaBlendValue(FSavedAlphaValue);
        SetAlphaBlend(FSavedAlphaBlend);
    }
}

void FXCustomForm::SetSmokeEffect(bool Value) {
    if (Value == FSmokeEffect) return;
    // Set before the fade, because HitTest and WM_GETMINMAXINFO read it: resizing is blocked from
    // the first step on.
    FSmokeEffect = Value;
    // Without a visible window there is nothing to fade: switching on stores the flag, switching
    // off also hides the overlay.
    if (!FSmoke || !HandleAllocated() || !::IsWindowVisible(Handle())) {
        if (!Value && FSmoke) FSmoke->Hide();
        return;
    }
    // Gives the overlay the alpha the fade starts from, 0 when coming on and 150 when going off,
    // so its first paint does not flash with a leftover value.
    FSmoke->SetAlpha(Value ? 0 : SmokeAlpha);
    FXAsyncIntAnim anim;
    anim.Kind = FXAnimationKind::Linear;
    anim.LatencyAdjustments = true;
    anim.LatencyCanSkipSteps = true;
    anim.SetDuration(Value ? 0.1f : 0.3f);
    anim.StartValue = 0;
    anim.EndValue = SmokeAlpha;
    // Switching off runs the same 0 to 150 range backwards. It takes 0.3 seconds against 0.1 for
    // switching on.
    anim.Inverse = !Value;
    FXSmokeForm* smoke = FSmoke;
    anim.OnValue = [smoke](std::int32_t v) {
        smoke->SetAlpha(v);
        // On the first step of switching on this creates and fills the overlay; on later steps it
        // merely updates a window that is already visible.
        smoke->Show();
    };
    anim.Start();
    if (Value) {
        // The animation may skip steps when it runs late, so the end state is set explicitly
        // instead of relying on the last step.
        FSmoke->SetAlpha(SmokeAlpha);
        FSmoke->Show();
    } else {
        FSmoke->Hide();
    }
}

void FXCustomForm::SmokeMoved() {
    if (FSmoke && FSmoke->Visible()) FSmoke->Place();
}

void FXCustomForm::SetBackdrop(FXFormBackdropType Value) {
    if (Value == FBackdrop) return;
    FBackdrop = Value;
    if (!HandleAllocated()) return;
    const bool glass = Value == FXFormBackdropType::Mica || Value == FXFormBackdropType::Acrylic;
    MARGINS margins{};
    // Margins of -1 extend the frame over the whole client area, which lets the backdrop through.
    // The zero margins used for the other types take that extension back.
    if (glass) margins = MARGINS{-1, -1, -1, -1};
    ::DwmExtendFrameIntoClientArea(Handle(), &margins);
    if (glass) {
        // These are DWM's own values: 2 is the main window backdrop (Mica), 3 the one for
        // transient windows (Acrylic).
        const int type = Value == FXFormBackdropType::Mica ? 2 : 3;
        SetDwmAttribute(Handle(), DwmSystemBackdropType, &type, sizeof(type));
    }
}

// UpdateTheme reads this choice to pick the interior or the plain background part. Setting the
// same value again still refreshes the theme.
void FXCustomForm::SetBackgroundColor(FXBackgroundColor Value) {
    FBackgroundColor = Value;
    Invalidate();
    UpdateTheme(true);
}

void FXCustomForm::SetCornerPreference(int Value) {
    FCornerPreference = Value;
    ApplyCorners();
}

void FXCustomForm::ApplyCorners() {
    if (!HandleAllocated()) return;
    if (FCornerPreference == CornerPreferenceCustom) {
        // A region leaves out its right and bottom edges, hence the extra pixel: a 400 by 300
        // window gets a region reaching to 401 and 301. The region has a fixed size, so WM_SIZE
        // calls this method again.
        HRGN region = ::CreateRoundRectRgn(0, 0, Width() + 1, Height() + 1, FCornerCustomized.RoundWidth(),
                                           FCornerCustomized.RoundHeight());
        // On success Windows owns the region and it must not be deleted; only after a failure does
        // it still belong to this code.
        if (region && !::SetWindowRgn(Handle(), region, TRUE)) ::DeleteObject(region);
    } else {
        const int value = FCornerPreference;
        SetDwmAttribute(Handle(), DwmWindowCornerPreference, &value, sizeof(value));
    }
}

// --- Title bar

void FXCustomForm::InitializeTitleBar() {
    if (FTitleBarInitialized) return;
    // Set before the work, since giving the panel a parent or realigning can lead back here, for
    // example through HandleCreated. Such a call must return at once and not make a second panel.
    FTitleBarInitialized = true;
    if (!FTitleBarPanel) {
        // A panel that is already among the form's controls is adopted; one is created only if
        // none is found.
        for (Ui::Control* c : Controls())
            if (auto* panel = dynamic_cast<FXTitleBarPanel*>(c)) {
                FTitleBarPanel = panel;
                break;
            }
    }
    if (!FTitleBarPanel) {
        FTitleBarPanel = new FXTitleBarPanel(this);
        FTitleBarPanel->SetParent(this);
    }
    // The normal alignment must leave the panel alone, because AlignControls places it by hand.
    FTitleBarPanel->SetAlign(Ui::Align::None);
        FTitleBarPanel->SetVisible(TitleBarEnabled());
    FTitleBarPanel->UpdateTheme(false);
    if (HandleAllocated()) UpdateWindowStyles();
    Realign();
}

// Creates the panel on demand, so callers get one even before the form is loaded or shown.
FXTitleBarPanel* FXCustomForm::TitleBarPanel() {
    InitializeTitleBar();
    return FTitleBarPanel;
}

// Zero while the title bar is off, which leaves HitTest without a caption strip.
int FXCustomForm::GetTitlebarHeight() const { return TitleBarEnabled() ? FTitleBarHeight : 0; }

bool FXCustomForm::IsResizable() const {
    return BorderStyle() == Ui::BorderStyle::Sizeable || BorderStyle() == Ui::BorderStyle::SizeToolWin;
}

void FXCustomForm::ScaleChanged(float Scaling) {
    Ui::Form::ScaleChanged(Scaling);
    // The stored height itself is scaled, so the factor applies to the present size: 32 at 1.5
    // becomes 48, and a later 2.0 makes it 96.
    FTitleBarHeight = static_cast<int>(std::lround(FTitleBarHeight * Scaling));
    Realign();
}

void FXCustomForm::SetCustomTitleBarHeight(int Value) {
    // Clamped before the comparison, so a negative value on a height of 0 counts as no change. The
    // value is taken as it is, without scaling.
    Value = std::max(0, Value);
    if (Value == FTitleBarHeight) return;
    FTitleBarHeight = Value;
    Realign();
}

void FXCustomForm::SetShowTitleBarIcon(bool Value) {
    FShowIcon = Value;
    if (FTitleBarPanel) FTitleBarPanel->Invalidate();
}

// Two things depend on the icons: the native window styles, which need a handle, and the drawn
// title bar, which needs a repaint.
void FXCustomForm::SetBorderIcons(FXBorderIcons Value) {
    FBorderIcons = Value;
    if (HandleAllocated()) UpdateWindowStyles();
    if (FTitleBarPanel) FTitleBarPanel->Invalidate();
}

void FXCustomForm::SetDisableTitlebarAlign(bool Value) {
    if (Value == FDisableTitlebarAlign) return;
    FDisableTitlebarAlign = Value;
    Realign();
}

void FXCustomForm::SetDisableCustomTitlebar(bool Value) {
    if (Value == FDisableCustomTitlebar) return;
    FDisableCustomTitlebar = Value;
    // Before the title bar is set up there is no panel to hide and no layout to redo, so storing
    // the flag is enough.
    if (!FTitleBarInitialized) return;
    if (FTitleBarPanel) FTitleBarPanel->SetVisible(!Value);
    if (HandleAllocated()) UpdateWindowStyles();
    Realign();
    Invalidate();
}

void FXCustomForm::AlignControls(RECT& Rect) {
    if (FTitleBarPanel && TitleBarEnabled()) {
        FTitleBarPanel->SetBounds(0, 0, ClientWidth(), FTitleBarHeight);
        // Taken off the top before the base aligns the other controls, so with a height of 32 they
        // start at y = 32. With the alignment disabled they may lie under the panel from y = 0.
        if (!FDisableTitlebarAlign) Rect.top += FTitleBarHeight;
    }
    Ui::Form::AlignControls(Rect);
}

void FXCustomForm::Loaded() {
    Ui::Form::Loaded();
    // Comes after the base has finished loading, so that a panel loaded with the form is among the
    // controls and can be adopted.
    InitializeTitleBar();
    UpdateTheme(true);
}

void FXCustomForm::CreateParams(Ui::CreateParams& Params) {
    Ui::Form::CreateParams(Params);
    // A borderless form keeps exactly the styles the base chose. Otherwise styles are only taken
    // away here, so an icon in the set does not add a button that the base left out.
    if (BorderStyle() == Ui::BorderStyle::None) return;
    if (!FBorderIcons.Contains(FXBorderIcon::SystemMenu)) Params.Style &= ~static_cast<DWORD>(WS_SYSMENU);
    if (!FBorderIcons.Contains(FXBorderIcon::Minimize)) Params.Style &= ~static_cast<DWORD>(WS_MINIMIZEBOX);
    if (!FBorderIcons.Contains(FXBorderIcon::Maximize)) Params.Style &= ~static_cast<DWORD>(WS_MAXIMIZEBOX);
}

void FXCustomForm::HandleCreated() {
    Ui::Form::HandleCreated();
    // Does nothing when the handle is created again, but the dark frame and the corners belong to
    // the window and must be applied to every new one.
    InitializeTitleBar();
    ApplyDarkFrame();
    ApplyCorners();
    // The client area changes size with the frame: make Windows ask WM_NCCALCSIZE again.
    ::SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void FXCustomForm::SetVisible(bool Value) {
    if (Value) {
        InitializeTitleBar();
        // Switches back on the blending that CloseQuery turned off, so a form that was closed and
        // is shown again has its effect.
        if (FMicaEffect) SetAlphaBlend(true);
    }
    Ui::Form::SetVisible(Value);
    // Refreshes only the form itself; false leaves the owned components out.
    if (Value) UpdateTheme(false);
}

bool FXCustomForm::CloseQuery() {
    const bool can = Ui::Form::CloseQuery();
    // Blending ends only when closing is really allowed; a refused close leaves the look
    // unchanged.
    if (can && FMicaEffect) SetAlphaBlend(false);
    return can;
}

bool FXCustomForm::CustomFrame() const { return TitleBarEnabled() && BorderStyle() != Ui::BorderStyle::None; }

// With the custom frame WM_NCCALCSIZE makes the whole window client area. While there is no window
// to measure, the outer size is therefore the client size, and the setters below use the same rule
// in reverse.
int FXCustomForm::ClientWidth() const { return CustomFrame() && !HandleAllocated() ? Width() : Ui::Form::ClientWidth(); }
int FXCustomForm::ClientHeight() const { return CustomFrame() && !HandleAllocated() ? Height() : Ui::Form::ClientHeight(); }
void FXCustomForm::SetClientWidth(int Value) {
    if (CustomFrame() && !HandleAllocated()) SetWidth(Value);
    else Ui::Form::SetClientWidth(Value);
}
void FXCustomForm::SetClientHeight(int Value) {
    if (CustomFrame() && !HandleAllocated()) SetHeight(Value);
    else Ui::Form::SetClientHeight(Value);
}

void FXCustomForm::Paint(Ui::Canvas& Canvas) {
    if (FWindowUpdateLocked) return;  // the unlock repaints
    Canvas.FillRect(ClientRect(), Color());
}

// Reaches direct children that already have a window, and passes this form's address in lParam.
void FXCustomForm::BroadcastToControls(UINT Message) {
    const std::vector<Ui::Control*> children = Controls();
    for (Ui::Control* c : children)
        if (c->HandleAllocated()) c->Perform(Message, 0, reinterpret_cast<LPARAM>(this));
}

LRESULT FXCustomForm::HitTest(POINT Screen) {
    RECT window{};
    ::GetWindowRect(Handle(), &window);
    // Coordinates relative to the window's corner, so the edge tests need not care which monitor
    // the window is on.
    const int x = Screen.x - window.left, y = Screen.y - window.top;
    const int w = RectWidth(window), h = RectHeight(window);
    // No resize edges while maximized, with a fixed border, or under smoke, when the size is held.
    // The caption strip then starts at the very top.
    if (IsResizable() && !::IsZoomed(Handle()) && !FSmokeEffect) {
        const int border = Scaled(ResizeBorder);
        const bool left = x < border, right = x >= w - border;
        const bool top = y < border, bottom = y >= h - border;
        // Corners come before edges, because a corner point also satisfies both edge tests. With a
        // border of 6, (3, 4) is the top left corner and (3, 100) the left edge; in a 300 wide
        // window the right edge starts at x = 294.
        if (top && left) return HTTOPLEFT;
        if (top && right) return HTTOPRIGHT;
        if (bottom && left) return HTBOTTOMLEFT;
        if (bottom && right) return HTBOTTOMRIGHT;
        if (left) return HTLEFT;
        if (right) return HTRIGHT;
        if (top) return HTTOP;
        if (bottom) return HTBOTTOM;
    }
    // The top resize edge has already been answered, so with a border of 6 and a height of 32 the
    // rows 6 to 31 drag the window.
    if (y < GetTitlebarHeight()) return HTCAPTION;
    return HTCLIENT;
}

LRESULT FXCustomForm::WndProc(UINT Message, WPARAM wParam, LPARAM lParam) {
    switch (Message) {
        case WM_NCCALCSIZE:
            // With a nonzero wParam, lParam points to NCCALCSIZE_PARAMS, whose first rectangle
            // comes in as the window and goes out as the client area. With zero it is a plain
            // RECT, which is left to the default.
            if (TitleBarEnabled() && wParam && BorderStyle() != Ui::BorderStyle::None) {
                // The whole window is client area; a maximized window reaches past the monitor by
                // its frame, which is kept out.
                auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam);
                if (::IsZoomed(Handle())) {
                    params->rgrc[0].left += MaximizedFrameX();
                    params->rgrc[0].right -= MaximizedFrameX();
                    params->rgrc[0].top += MaximizedFrameY();
                    params->rgrc[0].bottom -= MaximizedFrameY();
                }
                return 0;
            }
            break;
        case WM_NCHITTEST:
            if (TitleBarEnabled() && BorderStyle() != Ui::BorderStyle::None)
                return HitTest(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            // Without a border only the caption answer is used, so the form can still be dragged;
            // the base decides on everything else.
            if (TitleBarEnabled()) {
                const LRESULT hit = HitTest(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
                return hit == HTCAPTION ? HTCAPTION : Ui::Form::WndProc(Message, wParam, lParam);
            }
            break;
        case WM_NCACTIVATE:
            FActive = wParam != FALSE;
            if (FTitleBarPanel) FTitleBarPanel->Invalidate();
            // No frame to paint: keep Windows from drawing a caption over the client area.
            if (TitleBarEnabled()) return ::DefWindowProcW(Handle(), Message, wParam, -1);
            break;
        case WM_ACTIVATE: {
            FActive = LOWORD(wParam) != WA_INACTIVE;
            if (FTitleBarPanel) FTitleBarPanel->Invalidate();
            break;
        }
        case WM_SETTEXT: {
            // The base runs first so that the new caption is in place when the panel repaints.
            const LRESULT result = Ui::Form::WndProc(Message, wParam, lParam);
            if (FTitleBarPanel) FTitleBarPanel->Invalidate();
            return result;
        }
        case WM_GETMINMAXINFO:
            if (FSmokeEffect && HandleAllocated()) {
                const LRESULT result = Ui::Form::WndProc(Message, wParam, lParam);
                auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
                RECT r{};
                ::GetWindowRect(Handle(), &r);
                // Minimum and maximum both become the current size, so the form cannot be resized
                // under the smoke. The base fills the structure first and would otherwise
                // overwrite this.
                info->ptMinTrackSize = info->ptMaxTrackSize = POINT{RectWidth(r), RectHeight(r)};
                return result;
            }
            break;
        case WM_MOVE: {
            // The base takes in the new position first; the overlay, the child controls and the
            // event handler then all see the form where it now is.
            const LRESULT result = Ui::Form::WndProc(Message, wParam, lParam);
            SmokeMoved();
            BroadcastToControls(WM_FX_FORMMOVED);
            if (OnMove) OnMove(this);
            return result;
        }
        case WM_SIZE: {
            const LRESULT result = Ui::Form::WndProc(Message, wParam, lParam);
            SmokeMoved();
            BroadcastToControls(WM_FX_FORMSIZED);
            if (FTitleBarPanel) FTitleBarPanel->Invalidate();
            if (FCornerPreference == CornerPreferenceCustom) ApplyCorners();
            return result;
        }
        case WM_DWMCOLORIZATIONCOLORCHANGED: {
            const LRESULT result = Ui::Form::WndProc(Message, wParam, lParam);
            // The settings must be read again before UpdateTheme, which takes its colours from the
            // theme manager.
            ThemeManager().MeasuredUpdateSettings();
            UpdateTheme(true);
            return result;
        }
        default: break;
    }
    return Ui::Form::WndProc(Message, wParam, lParam);
}

// --- FXForm

const Ui::ClassInfo& FXSizeConstraints::StaticClass() {
    using C = FXSizeConstraints;
    // Negative limits are stored as 0, which FXForm::WndProc treats as no limit.
    static const Ui::ClassInfo info =
        Ui::ClassBuilder<C>(L"FXSizeConstraints", &Ui::Persistent::StaticClass())
            .Integer(L"MinWidth", [](const C& c) { return c.MinWidth; }, [](C& c, int v) { c.MinWidth = std::max(0, v); })
            .Integer(L"MinHeight", [](const C& c) { return c.MinHeight; }, [](C& c, int v) { c.MinHeight = std::max(0, v); })
            .Integer(L"MaxWidth", [](const C& c) { return c.MaxWidth; }, [](C& c, int v) { c.MaxWidth = std::max(0, v); })
            .Integer(L"MaxHeight", [](const C& c) { return c.MaxHeight; }, [](C& c, int v) { c.MaxHeight = std::max(0, v); })
            .Build();
    return info;
}

FXForm::FXForm(Ui::Component* Owner) : FXCustomForm(Owner) {}

const Ui::ClassInfo& FXForm::StaticClass() {
    static const Ui::ClassInfo info = Ui::ClassBuilder<FXForm>(L"FXForm", &FXCustomForm::StaticClass())
                                          .Boolean(L"FullScreen", &FXForm::FullScreen, &FXForm::SetFullScreen)
                                          .Boolean(L"DefaultConstraints", &FXForm::DefaultConstraints,
                                                   &FXForm::SetDefaultConstraints)
                                          .Object(L"Constraints", [](FXForm& f) { return &f.Constraints(); })
                                          .Build();
    return info;
}

void FXForm::SetDefaultConstraints(bool Value) {
    FDefaultConstraints = Value;
    // Limits that are already set win; the default of 500 by 325 fills in only when there are
    // none.
    if (Value && FConstraints.Empty()) {
        FConstraints.MinWidth = 500;
        FConstraints.MinHeight = 325;
    }
}

void FXForm::SetFullScreen(bool Value) {
    if (Value == FFullScreen) return;
    FFullScreen = Value;
    if (Value) {
        // Bounds and border are saved before anything changes, since each of the following steps
        // can alter them.
        FRestoredPosition = BoundsRect();
        FRestoredBorder = BorderStyle();
        SetDisableCustomTitlebar(true);
        SetBorderStyle(Ui::BorderStyle::None);
        MONITORINFO monitor{sizeof(monitor), {}, {}, 0};
        HMONITOR m = ::MonitorFromWindow(HandleAllocated() ? Handle() : nullptr, MONITOR_DEFAULTTONEAREST);
        // rcMonitor is the full monitor including the taskbar area. The bounds are set last, after
        // the border style, so a frame change cannot disturb them; leaving full screen keeps the
        // same order.
        if (m && ::GetMonitorInfoW(m, &monitor)) SetBoundsRect(monitor.rcMonitor);
    } else {
        SetDisableCustomTitlebar(false);
        SetBorderStyle(FRestoredBorder);
        SetBoundsRect(FRestoredPosition);
    }
}

LRESULT FXForm::WndProc(UINT Message, WPARAM wParam, LPARAM lParam) {
    // Under smoke the base pins the size, and applying the limits here would undo that.
    if (Message == WM_GETMINMAXINFO && !SmokeEffect()) {
        const LRESULT result = FXCustomForm::WndProc(Message, wParam, lParam);
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        // Each limit is applied on its own, and a 0 leaves what the base put there. With a minimum
        // width of 500 alone, only that one field changes.
        if (FConstraints.MinWidth > 0) info->ptMinTrackSize.x = FConstraints.MinWidth;
        if (FConstraints.MinHeight > 0) info->ptMinTrackSize.y = FConstraints.MinHeight;
        if (FConstraints.MaxWidth > 0) info->ptMaxTrackSize.x = FConstraints.MaxWidth;
        if (FConstraints.MaxHeight > 0) info->ptMaxTrackSize.y = FConstraints.MaxHeight;
        return result;
    }
    return FXCustomForm::WndProc(Message, wParam, lParam);
}

// --- FXDialogForm

FXDialogForm::FXDialogForm(Ui::Component* Owner) : FXCustomForm(Owner) {
    // The owner becomes the parent only if it is a form; with another owner the dialog starts
    // without a parent.
    if (auto* form = dynamic_cast<Ui::Form*>(Owner)) SetParentForm(form);
    FAutoCenter = FAutoSmoke = FAutoMoveParent = true;
}

const Ui::ClassInfo& FXDialogForm::StaticClass() {
    using C = FXDialogForm;
    static const Ui::ClassInfo info = Ui::ClassBuilder<C>(L"FXDialogForm", &FXCustomForm::StaticClass())
                                          .Reference(L"ParentForm", &C::ParentForm, &C::SetParentForm)
                                          .Boolean(L"AutoCenter", &C::AutoCenter, &C::SetAutoCenter)
                                          .Boolean(L"AutoSmoke", &C::AutoSmoke, &C::SetAutoSmoke)
                                          .Boolean(L"AutoMoveParent", &C::AutoMoveParent, &C::SetAutoMoveParent)
                                          .Build();
    return info;
}

void FXDialogForm::SetParentForm(Ui::Form* Value) {
    if (Value == FParentForm) return;
    if (FParentForm) FParentForm->RemoveFreeNotification(this);
    FParentForm = Value;
    // Asks to be told when the parent is freed, so that Notification can clear the pointer. The
    // request to the previous parent is withdrawn first.
    if (Value) Value->FreeNotification(this);
    // For a top-level window this sets the owner, so an existing dialog moves in front of its new
    // parent without being created again.
    if (HandleAllocated()) ::SetWindowLongPtrW(Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(ParentWindow()));
}

void FXDialogForm::Notification(Ui::Component* AComponent, Ui::Operation Operation) {
    FXCustomForm::Notification(AComponent, Operation);
    if (Operation == Ui::Operation::Remove && AComponent == FParentForm) FParentForm = nullptr;
}

// Chosen in order: the explicit parent, an owner that is a form, then the active form. The parent
// and the active form are checked against this dialog, because a window cannot own itself.
HWND FXDialogForm::ParentWindow() {
    if (FParentForm && FParentForm != this) return FParentForm->Handle();
    if (auto* owner = dynamic_cast<Ui::Form*>(Owner())) return owner->Handle();
    Ui::Form* active = Ui::App().ActiveForm();
    return active && active != this ? active->Handle() : nullptr;
}

void FXDialogForm::CenterOnParent() {
    if (!FParentForm || !FParentForm->HandleAllocated() || !HandleAllocated()) return;
    RECT parent{}, mine{};
    ::GetWindowRect(FParentForm->Handle(), &parent);
    ::GetWindowRect(Handle(), &mine);
    const POINT p = CenterOnRect(parent, RectWidth(mine), RectHeight(mine));
    ::SetWindowPos(Handle(), nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

Ui::ModalResult FXDialogForm::ShowModal() {
    // With a parent the position is left as designed, and WM_SHOWWINDOW centres the dialog once
    // its real size is known. Without one it goes to the centre of the screen.
    if (FAutoCenter) SetPosition(FParentForm ? Ui::FormPosition::Designed : Ui::FormPosition::ScreenCenter);
    // Stays false until the dialog is shown, so moves made while it is being set up do not drag
    // the parent along.
    FCanMoveParent = false;
    auto* smokeParent = FAutoSmoke ? dynamic_cast<FXCustomForm*>(FParentForm) : nullptr;
    // A hidden parent needs no dimming, so the dialog then runs as a plain modal form.
    if (smokeParent && !smokeParent->Visible()) smokeParent = nullptr;
    if (!smokeParent) return Ui::Form::ShowModal();
    smokeParent->SetSmokeEffect(true);
    Ui::ModalResult result = Ui::mrNone;
    try {
        result = Ui::Form::ShowModal();
    } catch (...) {
        // The parent may have been freed or replaced while the dialog ran. Notification sets
        // FParentForm to null in the first case, so comparing the pointers avoids a call on a
        // destroyed form.
        if (FParentForm == smokeParent) smokeParent->SetSmokeEffect(false);
        throw;
    }
    if (FParentForm == smokeParent) smokeParent->SetSmokeEffect(false);
    return result;
}

LRESULT FXDialogForm::WndProc(UINT Message, WPARAM wParam, LPARAM lParam) {
    switch (Message) {
        case WM_SHOWWINDOW:
            if (wParam && FAutoCenter && FParentForm && Position() == Ui::FormPosition::Designed) CenterOnParent();
            if (wParam) FCanMoveParent = true;
            break;
        case WM_SIZE: {
            const LRESULT result = FXCustomForm::WndProc(Message, wParam, lParam);
            // The base has taken in the new size by now, so a dialog that grows or shrinks while
            // visible stays centred.
            if (FAutoCenter && FParentForm && Visible()) CenterOnParent();
            return result;
        }
        case WM_MOVING:
            if (FAutoMoveParent && FAutoCenter && FParentForm && FCanMoveParent && FParentForm->HandleAllocated()) {
                // The rectangle is where the dialog is about to go, in screen coordinates.
                // Changing it and returning TRUE overrides the drag.
                auto* dialog = reinterpret_cast<RECT*>(lParam);
                HWND parent = FParentForm->Handle();
                RECT actual{};
                ::GetWindowRect(parent, &actual);
                WINDOWPLACEMENT placement{};
                placement.length = sizeof(placement);
                ::GetWindowPlacement(parent, &placement);
                // A snapped window sits somewhere other than its restored position, so the two
                // rectangles differ.
                const bool snapped = !::EqualRect(&placement.rcNormalPosition, &actual);
                if (::IsZoomed(parent) || snapped) {
                    // The parent stays where it is; the dialog goes back to its centre.
                    const POINT p = CenterOnRect(actual, RectWidth(*dialog), RectHeight(*dialog));
                    *dialog = RECT{p.x, p.y, p.x + RectWidth(*dialog), p.y + RectHeight(*dialog)};
                    return TRUE;
                }
                // The parent follows so that the dialog stays in its centre: dragging the dialog
                // 10 pixels to the right moves the parent by the same 10.
                const POINT p = ParentPositionFollowing(*dialog, actual);
                ::SetWindowPos(parent, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
            break;
        default: break;
    }
    return FXCustomForm::WndProc(Message, wParam, lParam);
}

// The common base is not registered; the two concrete forms inherit its properties through their
// class information.
void RegisterFormsClasses() {
    Ui::RegisterClass<FXForm>();
    Ui::RegisterClass<FXDialogForm>();
    RegisterTitlebarPanelClasses();
}

}  // namespace Wisp
