/*
 * Places, paints and drives a themed scroll bar. Presses, drags, the + and - keys and the repeat
 * timer all end in SetValue, which clamps the value, raises OnChangeValue and asks for a refresh.
 * RecalculateRects turns the value, limits and page size into rectangles, and PaintBuffer draws
 * from those and from the colours UpdateColors prepared. A change of interaction state takes
 * another path: it flips FMinimised, and the animation then moves FExpand between 0 and 255, which
 * fades the track in or out.
 */
#include "Wisp.Scrollbar.h"
#include <windows.h>
#include <oleacc.h>
#include "Wisp.ThemeManager.h"
#include "Ui.Layout.h"
#include "Ui.Timers.h"
#include <objidl.h>
#include <gdiplus.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Wisp {

namespace {

// A filled anti-aliased triangle, drawn on a transparent layer over the canvas.
void FillTriangle(Ui::Canvas& canvas, const RECT& box, bool pointsBack, bool vertical, FXColor color) {
    const int w = RectWidth(box), h = RectHeight(box);
    // Shrink can leave a box with no area or even negative sides, and a bitmap needs positive
    // ones, so boxes of one pixel or less are skipped.
    if (w <= 1 || h <= 1) return;
    Ui::Bitmap layer(w, h);
    {
        // The inner block ends the GDI+ graphics object before the layer is drawn, so its output
        // is complete by then.
        Ui::BitmapGraphics g(layer);
        const FXColor c = ResolveColor(color);
        Gdiplus::SolidBrush brush(Gdiplus::Color(255, RedOf(c), GreenOf(c), BlueOf(c)));
        const float fw = static_cast<float>(w), fh = static_cast<float>(h);
        Gdiplus::PointF p[3];
        if (vertical) {
            // The tip lies a quarter of the way in from the side pointed at. In a box 10 high and
            // 10 wide, pointing back puts the tip at y 2.5 and the base at y 7, with corners at x
            // 2 and 8; pointing forward gives 7.5 and 3.
            const float tip = pointsBack ? fh * 0.25f : fh * 0.75f, base = pointsBack ? fh * 0.7f : fh * 0.3f;
            p[0] = {fw / 2, tip};
            p[1] = {fw * 0.2f, base};
            p[2] = {fw * 0.8f, base};
        } else {
            const float tip = pointsBack ? fw * 0.25f : fw * 0.75f, base = pointsBack ? fw * 0.7f : fw * 0.3f;
            p[0] = {tip, fh / 2};
            p[1] = {base, fh * 0.2f};
            p[2] = {base, fh * 0.8f};
        }
        g->FillPolygon(&brush, p, 3);
    }
    canvas.Draw(box.left, box.top, layer);
}

// Does not check for small input: a rectangle 4 wide shrunk by 3 gets the width -2, so callers
// must cope with negative sizes.
RECT Shrink(RECT r, int by) {
    r.left += by;
    r.top += by;
    r.right -= by;
    r.bottom -= by;
    return r;
}

}  // namespace

const Ui::ClassInfo& FXScrollbar::StaticClass() {
    // Built on the first call and shared from then on. CustomColors is registered with a getter
    // alone: it hands out a pointer to the bar's own member, which is edited in place and must not
    // be freed.
    static const Ui::ClassInfo info =
        Ui::ClassBuilder<FXScrollbar>(L"FXScrollbar", &FXWindowsControl::StaticClass())
            .Enumeration(L"Orientation", &FXScrollbar::Orientation, &FXScrollbar::SetOrientation)
            .Int64(L"Min", &FXScrollbar::Min, &FXScrollbar::SetMin)
            .Int64(L"Max", &FXScrollbar::Max, &FXScrollbar::SetMax)
            .Int64(L"Value", &FXScrollbar::Value, &FXScrollbar::SetValue)
            .Integer(L"SmallChange", &FXScrollbar::SmallChange, &FXScrollbar::SetSmallChange)
            .Integer(L"PageSize", &FXScrollbar::PageSize, &FXScrollbar::SetPageSize)
            .Integer(L"CustomScrollbarSize", &FXScrollbar::CustomScrollbarSize, &FXScrollbar::SetCustomScrollbarSize)
            .Boolean(L"EnableButtons", &FXScrollbar::EnableButtons, &FXScrollbar::SetEnableButtons)
            .Boolean(L"Minimised", &FXScrollbar::Minimised, &FXScrollbar::SetMinimised)
            .Boolean(L"AutoMinimise", &FXScrollbar::AutoMinimise, &FXScrollbar::SetAutoMinimise)
            .Boolean(L"Animation", &FXScrollbar::Animation, &FXScrollbar::SetAnimation)
            .Boolean(L"PreferLeftSide", &FXScrollbar::PreferLeftSide, &FXScrollbar::SetPreferLeftSide)
            .Object(L"CustomColors", [](FXScrollbar& c) { return &c.CustomColors(); })
            .Event(L"OnChange", &FXScrollbar::OnChange)
            .Event(L"OnChangeValue", &FXScrollbar::OnChangeValue)
            .Build();
    return info;
}

// Sets the upright default size and creates the two helpers that call back into this object. Both
// get the bar as their owner, and the destructor stops them without deleting them.
FXScrollbar::FXScrollbar(Ui::Component* Owner) : FXWindowsControl(Owner) {
    SetAutoFocusLine(true);
    SetBounds(Left(), Top(), 12, 225);
    FAnim = new FXIntAnim(this);
    FAnim->SetKind(FXAnimationKind::ReverseExpo);
    FAnim->SetLatencyAdjustments(true);
    FAnim->SetStartValue(0);
    FAnim->SetEndValue(255);
    FAnim->OnStep = [this](Ui::Component*, int, int) {
        // Kept within 0 to 255 because FExpand serves as a blend weight and is compared with 255
        // when the slider's thickness is chosen.
        FExpand = std::clamp(FAnim->CurrentValue(), 0, 255);
        Redraw();
    };
    FRepeat = new Ui::Timer(this);
    FRepeat->SetEnabled(false);
    FRepeat->SetInterval(500);
    FRepeat->OnTimer = [this](Ui::Component*) { RepeatTick(); };
}

// The animation and timer callbacks capture this, so both are stopped before the members they use
// go away. A virtual call in a destructor reaches this class's own version.
FXScrollbar::~FXScrollbar() { DisableAllAnimations(); }

void FXScrollbar::DisableAllAnimations() {
    // Both pointers are null until the constructor body has created the objects, hence the checks.
    if (FAnim) FAnim->Stop();
    if (FRepeat) FRepeat->SetEnabled(false);
}

// Position of V as a share of the range: with Min 0 and Max 100, 25 gives 0.25. A V below Min
// gives 0, and so does an empty range, which avoids dividing by zero. There is no upper cap: 150
// gives 1.5.
double FXScrollbar::GetPercentageCustom(std::int64_t V) const {
    double a = static_cast<double>(V - FMin), b = static_cast<double>(FMax - FMin);
    if (a < 0) {
        b += std::abs(a);
        a = 0;
    }
    return b == 0 ? 0 : a / b;
}

void FXScrollbar::SetOrientation(FXOrientation Value) {
    if (Value == FOrientation) return;
    FOrientation = Value;
    // Turning the bar swaps its sides, so 12 by 225 becomes 225 by 12. During loading the bounds
    // are left alone, as they are taken to fit the orientation being loaded.
    if (!Loading()) SetBounds(Left(), Top(), Height(), Width());
    RefreshRectsAndDraw();
}

void FXScrollbar::SetValue(std::int64_t Value) {
    // Compared twice: once as passed and once after clamping. Asking for 150 on a bar already at
    // its Max of 100 therefore raises no event and causes no redraw.
    if (Value == FValue) return;
    if (!Loading()) {
        // std::clamp needs a lower bound that does not exceed the upper one, which std::max
        // guarantees.
        Value = std::clamp(Value, FMin, std::max(FMin, FMax));
        if (Value == FValue) return;
        FValue = Value;
        if (OnChangeValue) OnChangeValue(this);
    } else {
        // During loading the limits may not have been set yet, so the value is stored unclamped
        // and without an event.
        FValue = Value;
    }
    RefreshRectsAndDraw();
}

// A Min above Max pushes Max up with it: from 0..100, SetMin(150) leaves both limits at 150 and
// the value follows. Max is corrected before SetValue is called, because SetValue clamps against
// both limits.
void FXScrollbar::SetMin(std::int64_t Value) {
    FMin = Value;
    if (FMax < FMin) FMax = FMin;
    if (FValue < FMin) SetValue(FMin);
    RefreshRectsAndDraw();
}

void FXScrollbar::SetMax(std::int64_t Value) {
    FMax = Value;
    // Here Min wins: a Max below it is raised to Min, and Min itself does not move.
    if (FMax < FMin) FMax = FMin;
    if (FValue > FMax) SetValue(FMax);
    RefreshRectsAndDraw();
}

void FXScrollbar::SetSmallChange(int Value) {
    // The step must stay positive because the callers add the sign for the direction. It has no
    // part in the layout, so no redraw is needed.
    if (Value > 0) FSmallChange = Value;
}

void FXScrollbar::SetPageSize(int Value) {
    if (Value <= 0 || Value == FPageSize) return;
    FPageSize = Value;
    RefreshRectsAndDraw();
}

void FXScrollbar::SetCustomScrollbarSize(int Value) {
    // 0 is accepted and returns the slider to its computed length.
    if (Value == FCustomScrollbarSize || Value < 0) return;
    FCustomScrollbarSize = Value;
    RefreshRectsAndDraw();
}

void FXScrollbar::SetEnableButtons(bool Value) {
    if (Value == FEnableButtons) return;
    FEnableButtons = Value;
    RefreshRectsAndDraw();
}

void FXScrollbar::SetPreferLeftSide(bool Value) {
    if (Value == FPreferLeftSide) return;
    FPreferLeftSide = Value;
    RefreshRectsAndDraw();
}

void FXScrollbar::SetMinimised(bool Value) {
    if (Value == FMinimised) return;
    FMinimised = Value;
    if (!ThemeManager().Designing()) {
        // A running animation is stopped first, so that an expansion and a collapse never run
        // against each other.
        FAnim->Stop();
        if (FAnimation && IsReadyToDraw()) {
            FAnim->SetDuration(1.0f);
            // One animation from 0 to 255 serves both directions: it runs forwards to expand and
            // inverted to minimise.
            FAnim->SetInverse(FMinimised);
            FAnim->Start();
        } else {
            // Without animation, or before the bar can be drawn, the end state is set at once.
            FExpand = FMinimised ? 0 : 255;
        }
    }
    RefreshRectsAndDraw();
}

// Starts from the theme's colours and lets enabled custom colours replace them. Without custom
// colours the slider is the interior background made 75 lighter in a dark theme or 75 darker in a
// light one. The disabled grey comes last, so it overrides both sources.
void FXScrollbar::UpdateColors() {
    const bool dark = ThemeManager().DarkTheme();
    FDrawColors.Assign(ThemeManager().SystemColor());
    if (FCustomColors.Enabled()) {
        FDrawColors.LoadFrom(FCustomColors, dark);
        FSliderColor = FDrawColors.ForeGround();
    } else {
        FSliderColor = ShiftColorLightness(FDrawColors.BackGroundInterior(), dark ? 75 : -75);
        FDrawColors.SetForeGround(FSliderColor);
    }
    if (!Enabled()) {
        const FXColor grey = ShiftColorLightness(FDrawColors.BackGround(), 20);
        FDrawColors.SetAccent(grey);
        FDrawColors.SetBackGround(grey);
    }
}

// For a 12 by 225 upright bar with buttons, limits 0..100, page size 1 and no scaling, f is 24,
// the inner area is 219 long and the track 189. The slider is 40 long, so at value 50 the offset
// is 12 + 74 = 86 and it covers y 92 to 132. At 0 it starts at 18 and at 100 it ends at 207, 6
// pixels from either button.
void FXScrollbar::RecalculateRects() {
    FDrawRect = ClientRect();
    const bool vertical = Vertical();
    const int thickness = vertical ? RectWidth(FDrawRect) : RectHeight(FDrawRect);
    const int length = vertical ? RectHeight(FDrawRect) : RectWidth(FDrawRect);
    const int f = FEnableButtons ? 2 * thickness : 0;
    if (vertical) {
        FButton1 = RECT{FDrawRect.left, FDrawRect.top, FDrawRect.right, FDrawRect.top + thickness};
        FButton2 = RECT{FDrawRect.left, FDrawRect.bottom - thickness, FDrawRect.right, FDrawRect.bottom};
    } else {
        FButton1 = RECT{FDrawRect.left, FDrawRect.top, FDrawRect.left + thickness, FDrawRect.bottom};
        FButton2 = RECT{FDrawRect.right - thickness, FDrawRect.top, FDrawRect.right, FDrawRect.bottom};
    }
    if (!FEnableButtons) FButton1 = FButton2 = RECT{};
    const RECT area = Shrink(FDrawRect, FSliderSpacing);
    const int areaLength = vertical ? RectHeight(area) : RectWidth(area);
    const int areaThickness = vertical ? RectWidth(area) : RectHeight(area);
    const int track = std::max(0, areaLength - 2 * FSliderSpacing - f);
    // A custom length wins; a page size below 2 means a fixed length; otherwise the length follows
    // the page's share of the track. Page size 20 in 0..100 on a track of 189 gives 37, and the
    // scaled minimum of 20 keeps the slider large enough to grab.
    if (FCustomScrollbarSize > 0) FSliderLength = FCustomScrollbarSize;
    else if (FPageSize < 2) FSliderLength = Scaled(40);
    else FSliderLength = std::max(Scaled(20), static_cast<int>(std::trunc(GetPercentageCustom(FPageSize) * track)));
    (void)length;
    const int offset = f / 2 + static_cast<int>(std::trunc(GetPercentage() * (track - FSliderLength)));
    const int start = (vertical ? area.top : area.left) + FSliderSpacing + offset;
    FRoundness = thickness / 2;
    FThinSize = areaThickness / 2;
    int across0 = vertical ? area.left : area.top, across1 = vertical ? area.right : area.bottom;
    // While minimised the slider keeps half the inner thickness, against the left or top edge if
    // FPreferLeftSide is set and the opposite one if not. With an inner area from x 3 to 9 that is
    // 3 to 6, or 6 to 9.
    if (FMinimised && FExpand < 255) {
        if (FPreferLeftSide) across1 = across0 + FThinSize;
        else across0 = across1 - FThinSize;
    }
    if (vertical) FSliderRect = RECT{across0, start, across1, start + FSliderLength};
    else FSliderRect = RECT{start, across0, start + FSliderLength, across1};
}

// Blends the track from the background towards the interior colour by FExpand, so at 0 it cannot
// be told from the background. The slider is painted over the track and the arrows after it.
void FXScrollbar::PaintBuffer() {
    SetColor(FDrawColors.BackGround());
    PaintBackground(false);
    Ui::Canvas& c = Buffer();
    GPRoundRect(c, FDrawRect, FXCorners(2 * FRoundness),
                GPBrush{BlendColors(ResolveColor(FDrawColors.BackGround()), ResolveColor(FDrawColors.BackGroundInterior()), FExpand), 255},
                std::nullopt);
    const int sliderThickness = Vertical() ? RectWidth(FSliderRect) : RectHeight(FSliderRect);
    GPRoundRect(c, FSliderRect, FXCorners(std::min(FRoundness, sliderThickness)), GPBrush{FSliderColor, 255}, std::nullopt);
    if (FEnableButtons && !FMinimised) {
        // The pressed arrow gets the larger inset, 3 instead of 1, and so shrinks while it is
        // held.
        FillTriangle(c, Shrink(FButton1, FPressedButton == 1 ? FSliderSpacing : FSliderSpacing / 2), true, Vertical(), FSliderColor);
        FillTriangle(c, Shrink(FButton2, FPressedButton == 2 ? FSliderSpacing : FSliderSpacing / 2), false, Vertical(), FSliderColor);
    }
    FXWindowsControl::PaintBuffer();
}

void FXScrollbar::InteractionStateChanged(FXControlState State) {
    // State None means that nothing is interacting with the bar, which is when it collapses.
    if (FAutoMinimise) SetMinimised(State == FXControlState::None);
    RefreshRectsAndDraw();
}

// Shared by buttons, keys and the repeat timer. The value is compared before and after, so a step
// stopped by a limit does not raise OnChange. A real step raises OnChangeValue first, then
// OnChange.
void FXScrollbar::UserStep(std::int64_t Delta) {
    const std::int64_t before = FValue;
    SetValue(FValue + Delta);
    if (FValue != before && OnChange) OnChange(this);
}

// Centres the slider on the pointer, measuring over the whole bar including the buttons. With a
// bar of 225 and a slider of 40, length is 185: Y 20 gives share 0 and Y 205 gives share 1.
// Positions further out give shares outside 0..1, which the clamp in SetValue catches.
void FXScrollbar::DragTo(int X, int Y) {
    const bool vertical = Vertical();
    const int pos = vertical ? Y : X;
    const int start = vertical ? FDrawRect.top : FDrawRect.left;
    const int length = (vertical ? RectHeight(FDrawRect) : RectWidth(FDrawRect)) - FSliderLength;
    // A slider as long as the bar leaves no room to move, and the division below needs a positive
    // length.
    if (length <= 0) return;
    const double share = (pos - start - FSliderLength / 2.0) / length;
    const std::int64_t before = FValue;
    SetValue(FMin + std::llround(share * static_cast<double>(FMax - FMin)));
    if (FValue != before && OnChange) OnChange(this);
}

void FXScrollbar::MouseDown(Ui::MouseButton Button, Ui::ShiftState Shift, int X, int Y) {
    // Handlers run by the inherited method or by UserStep may destroy the bar. The token is taken
    // beforehand and tested before members are touched again.
    auto alive = AliveToken();
    FXWindowsControl::MouseDown(Button, Shift, X, Y);
    if (!*alive || Button != Ui::MouseButton::Left) return;
    const POINT p{X, Y};
    if (FEnableButtons && ::PtInRect(&FButton1, p)) FPressedButton = 1;
    else if (FEnableButtons && ::PtInRect(&FButton2, p)) FPressedButton = 2;
    if (FPressedButton != 0) {
        UserStep(FPressedButton == 1 ? -FSmallChange : FSmallChange);
        if (!*alive) return;
        // The previous hold left the interval at 50, so the longer first wait is set anew with
        // each press.
        FRepeat->SetInterval(500);
        FRepeat->SetEnabled(true);
        Redraw();
        return;
    }
    // A press anywhere outside the buttons starts a drag, so clicking the track makes the slider
    // jump there.
    FDragging = true;
    DragTo(X, Y);
}

void FXScrollbar::MouseMove(Ui::ShiftState Shift, int X, int Y) {
    FXWindowsControl::MouseMove(Shift, X, Y);
    if (FDragging) DragTo(X, Y);
}

void FXScrollbar::MouseUp(Ui::MouseButton Button, Ui::ShiftState Shift, int X, int Y) {
    // The hold is ended before the inherited method runs, because its handlers may destroy the
    // bar. Releasing any mouse button ends it.
    FDragging = false;
    FPressedButton = 0;
    FRepeat->SetEnabled(false);
    auto alive = AliveToken();
    FXWindowsControl::MouseUp(Button, Shift, X, Y);
    if (*alive) RefreshRectsAndDraw();
}

void FXScrollbar::RepeatTick() {
    // The high bit of GetKeyState shows whether the button is still down, so repeating stops even
    // if no MouseUp arrived.
    if (FPressedButton == 0 || !(::GetKeyState(VK_LBUTTON) & 0x8000)) {
        FRepeat->SetEnabled(false);
        return;
    }
    // After the first wait of 500 the steps follow at an interval of 50.
    FRepeat->SetInterval(50);
    UserStep(FPressedButton == 1 ? -FSmallChange : FSmallChange);
}

void FXScrollbar::KeyPress(wchar_t& Key) {
    if (Key == L'-' || Key == L'+') {
        UserStep(Key == L'-' ? -FSmallChange : FSmallChange);
        // Clearing Key through the reference marks the character as used; the inherited method is
        // not called for it.
        Key = 0;
        return;
    }
    FXWindowsControl::KeyPress(Key);
}

FXScrollViewScrollbar::FXScrollViewScrollbar(Ui::Component* Owner) : FXScrollbar(Owner) { SetTabStop(false); }

const Ui::ClassInfo& FXScrollViewScrollbar::StaticClass() {
    static const Ui::ClassInfo info =
        Ui::ClassBuilder<FXScrollViewScrollbar>(L"FXScrollViewScrollbar", &FXScrollbar::StaticClass()).Build();
    return info;
}

LRESULT FXScrollViewScrollbar::WndProc(UINT Message, WPARAM wParam, LPARAM lParam) {
    // The focus stays where it was: a click on the bar must not take it from the edit being scrolled.
    if (Message == WM_SETFOCUS && wParam && ::IsWindow(reinterpret_cast<HWND>(wParam))) {
        ::SetFocus(reinterpret_cast<HWND>(wParam));
        return 0;
    }
    return FXScrollbar::WndProc(Message, wParam, lParam);
}

// Registers FXScrollbar alone; FXScrollViewScrollbar has class information but is not registered
// here.
void RegisterScrollbarClasses() {
    Ui::RegisterClass<FXScrollbar>();
}

long FXScrollbar::DefaultAccessibleRole() { return ROLE_SYSTEM_SCROLLBAR; }

}  // namespace Wisp
