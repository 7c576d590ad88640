/*
 * Implements container controls that paint a themed background, fit themselves around their
 * children or scroll them. Scrolling moves the children themselves: a bar's value changes,
 * ScrollContent shifts the children by the difference from FLastPosition, and AlignControls lays
 * out aligned children in a rectangle offset by the same values. Ranges are worked out from the
 * children's bounds, and since a bar that appears takes room from the other axis, ranges and
 * alignment are repeated for a limited number of passes. FUpdating and FArranging keep the bounds
 * changes made here from starting the same work again.
 */
#include "Wisp.Layouts.h"
#include "Wisp.ThemeManager.h"
#include "Ui.Layout.h"
#include <windows.h>
#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <string>

namespace Wisp {

// --- FXCustomLayout ---------------------------------------------------------------------------------

const Ui::ClassInfo& FXCustomLayout::StaticClass() {
    static const Ui::ClassInfo info =
        Ui::ClassBuilder<FXCustomLayout>(L"FXCustomLayout", &FXContainerWindowsControl::StaticClass())
            .Object(L"CustomColors", [](FXCustomLayout& c) { return &c.CustomColors(); })
            .Enumeration(L"BackgroundColor", &FXCustomLayout::BackgroundColor, &FXCustomLayout::SetBackgroundColor)
            .Boolean(L"KeepSolid", &FXCustomLayout::KeepSolid, &FXCustomLayout::SetKeepSolid)
            .Build();
    return info;
}

FXCustomLayout::FXCustomLayout(Ui::Component* Owner) : FXContainerWindowsControl(Owner) {
    SetBounds(Left(), Top(), 250, 200);
}

void FXCustomLayout::SetBackgroundColor(FXBackgroundColor Value) {
    if (Value == FBackgroundColor) return;
    FBackgroundColor = Value;
    RedrawIfReady();
}

void FXCustomLayout::SetKeepSolid(bool Value) {
    if (Value == FKeepSolid) return;
    FKeepSolid = Value;
    RedrawIfReady();
}

FXColor FXCustomLayout::Background() {
    return FBackgroundColor == FXBackgroundColor::Content ? FDrawColors.BackGroundInterior() : FDrawColors.BackGround();
}

// Later steps override earlier ones: theme colours first, then the custom set for the dark or
// light theme, and the disabled text colour last, so that a custom foreground does not hide the
// disabled state.
void FXCustomLayout::UpdateColors() {
    FDrawColors.Assign(ThemeManager().SystemColor());
    if (FCustomColors.Enabled()) FDrawColors.LoadFrom(FCustomColors, ThemeManager().DarkTheme());
    if (!Enabled()) FDrawColors.SetForeGround(8421504);
}

void FXCustomLayout::PaintBuffer() {
    const FXColor colour = Background();
    SetColor(colour);
    PaintBackground(FKeepSolid);
    // With KeepSolid the whole buffer is filled once more in the plain colour, after
    // PaintBackground and before the inherited painting, so whatever PaintBackground drew is
    // covered.
    if (FKeepSolid) Buffer().FillRect(AbsoluteRect(), colour);
    FXContainerWindowsControl::PaintBuffer();
}

// --- FXLayout ---------------------------------------------------------------------------------------

const Ui::ClassInfo& FXLayout::StaticClass() {
    static const Ui::ClassInfo info = Ui::ClassBuilder<FXLayout>(L"FXLayout", &FXCustomLayout::StaticClass())
                                          .Boolean(L"AutoSize", &FXLayout::AutoSize, &FXLayout::SetAutoSize)
                                          .Build();
    return info;
}

void FXLayout::SetAutoSize(bool Value) {
    if (Value == FAutoSize) return;
    FAutoSize = Value;
    // Only switching on needs an alignment, which ends in FitChildren. Switching off leaves the
    // layout at the size it has.
    if (FAutoSize) Realign();
}

void FXLayout::AlignControls(RECT& Rect) {
    FXCustomLayout::AlignControls(Rect);
    if (FAutoSize) FitChildren();
}

void FXLayout::ChildBoundsChanged(Ui::Control* Child) {
    FXCustomLayout::ChildBoundsChanged(Child);
    // Children get their bounds one by one while loading, and go one by one while the layout is
    // destroyed, so fitting is left out in both phases.
    if (FAutoSize && !Loading() && !Destroying()) FitChildren();
}

// Finds the furthest right and bottom edge of the visible children that are not client-aligned,
// then adds the layout's own padding and inner margins on those sides. A child at left 10, 100
// wide, with a right margin of 3 and a layout padding of 5 gives a width of 118, when the other
// insets are 0. With no such child the size stays as it is.
void FXLayout::FitChildren() {
    int right = 0, bottom = 0;
    bool any = false;
    for (Ui::Control* c : Controls()) {
        if (!c->Visible() || c->Align() == Ui::Align::Client) continue;
        any = true;
        const int mr = c->AlignWithMargins() ? c->Margins().Right() : 0;
        const int mb = c->AlignWithMargins() ? c->Margins().Bottom() : 0;
        right = std::max(right, c->Left() + c->Width() + mr);
        bottom = std::max(bottom, c->Top() + c->Height() + mb);
    }
    if (!any) return;
    int width = right + Padding().Right() + InnerMarginsFill().AbsoluteRight() + PaddingFill().AbsoluteRight();
    int height = bottom + Padding().Bottom() + InnerMarginsFill().AbsoluteBottom() + PaddingFill().AbsoluteBottom();
    // Aligned children take the layout's size along their side; that side stays.
    for (Ui::Control* c : Controls()) {
        if (!c->Visible()) continue;
        if (c->Align() == Ui::Align::Top || c->Align() == Ui::Align::Bottom) width = Width();
        if (c->Align() == Ui::Align::Left || c->Align() == Ui::Align::Right) height = Height();
    }
    // SetBounds can lead back here through another alignment; the comparison ends that cycle as
    // soon as the size fits.
    if (width != Width() || height != Height()) SetBounds(Left(), Top(), width, height);
}

// --- Wheel ------------------------------------------------------------------------------------------

int WheelScrollAmount(int Delta, int Page) {
    if (Delta == 0) return 0;
    int lines = 3;
    wchar_t text[32]{};
    DWORD size = sizeof text;
    if (::RegGetValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"WheelScrollLines", RRF_RT_REG_SZ, nullptr, text,
                       &size) == ERROR_SUCCESS) {
        wchar_t* end = nullptr;
        const long value = std::wcstol(text, &end, 10);
        // The text counts only when it is a number to its very end; otherwise the 3 lines stay.
        if (end != text && *end == L'\0') lines = static_cast<int>(value);
    }
    const int sign = Delta > 0 ? 1 : -1;
    if (lines == -1) return -sign * Page;
    // Only the sign of Delta matters, not its size: at 3 lines a Delta of 120 gives -150, which
    // lowers the scroll value and so moves the content down.
    return -sign * lines * 50;
}

// --- FXScrollLayout ---------------------------------------------------------------------------------

const Ui::ClassInfo& FXScrollLayout::StaticClass() {
    static const Ui::ClassInfo info =
        Ui::ClassBuilder<FXScrollLayout>(L"FXScrollLayout", &FXCustomLayout::StaticClass())
            .Boolean(L"ShowScrollbars", &FXScrollLayout::ShowScrollbars, &FXScrollLayout::SetShowScrollbars)
            .Integer(L"ScrollExtendX", &FXScrollLayout::ScrollExtendX, &FXScrollLayout::SetScrollExtendX)
            .Integer(L"ScrollExtendY", &FXScrollLayout::ScrollExtendY, &FXScrollLayout::SetScrollExtendY)
            .Boolean(L"HandleScrolling", &FXScrollLayout::HandleScrolling, &FXScrollLayout::SetHandleScrolling)
            .Boolean(L"EnableHorizontal", &FXScrollLayout::EnableHorizontal, &FXScrollLayout::SetEnableHorizontal)
            .Boolean(L"EnableVertical", &FXScrollLayout::EnableVertical, &FXScrollLayout::SetEnableVertical)
            .Boolean(L"KeepScrollClientWhenBarHidden", &FXScrollLayout::KeepScrollClientWhenBarHidden,
                     &FXScrollLayout::SetKeepScrollClientWhenBarHidden)
            .Boolean(L"ScrollAnimation", &FXScrollLayout::ScrollAnimation, &FXScrollLayout::SetScrollAnimation)
            .Boolean(L"ResetScrollValueToTopOn", &FXScrollLayout::ResetScrollValueToTopOn,
                     &FXScrollLayout::SetResetScrollValueToTopOn)
            .Integer(L"ValueX", &FXScrollLayout::ValueX, &FXScrollLayout::SetValueX)
            .Integer(L"ValueY", &FXScrollLayout::ValueY, &FXScrollLayout::SetValueY)
            .Integer(L"RangeX", &FXScrollLayout::RangeX)
            .Integer(L"RangeY", &FXScrollLayout::RangeY)
            .Build();
    return info;
}

FXScrollLayout::FXScrollLayout(Ui::Component* Owner) : FXCustomLayout(Owner) {
    // Each bar starts with an empty range and hidden, and gets its handlers last, so setting it up
    // does not call ScrollContent. FHorzBar and FVertBar stay null until their turn, which is why
    // methods reached during construction test both.
    auto makeBar = [this](FXOrientation orientation) {
        auto* bar = new FXScrollViewScrollbar(this);
        bar->SetOrientation(orientation);
        bar->SetMax(0);
        bar->SetAlignWithMargins(false);
        if (orientation == FXOrientation::Vertical) bar->SetBounds(Width() - Scaled(BarSize), 0, Scaled(BarSize), 0);
        else bar->SetBounds(0, Height() - Scaled(BarSize), 0, Scaled(BarSize));
        bar->SetVisible(false);
        bar->SetParent(this);
        bar->OnChangeValue = [this](Ui::Component*) { ScrollContent(); };
        // Both animations stop here, since a running one would write its own value over the bar's
        // at the next step.
        bar->OnChange = [this](Ui::Component*) {
            FAnimX->Stop();
            FAnimY->Stop();
        };
        return bar;
    };
    FVertBar = makeBar(FXOrientation::Vertical);
    FHorzBar = makeBar(FXOrientation::Horizontal);
    auto makeAnim = [this](FXScrollbar* bar) {
        auto* anim = new FXIntAnim(this);
        anim->SetKind(FXAnimationKind::ReverseExpo);
        anim->SetDuration(0.5f);
        anim->SetLatencyAdjustments(true);
        anim->SetLatencyCanSkipSteps(true);
        // A step only sets the bar's value; the children then move through the bar's
        // OnChangeValue, the same path that a change from code takes.
        anim->OnStep = [anim, bar](Ui::Component*, int, int) { bar->SetValue(anim->CurrentValue()); };
        return anim;
    };
    FAnimX = makeAnim(FHorzBar);
    FAnimY = makeAnim(FVertBar);
}

FXScrollLayout::~FXScrollLayout() { DisableAllAnimations(); }

void FXScrollLayout::DisableAllAnimations() {
    if (FAnimX) FAnimX->Stop();
    if (FAnimY) FAnimY->Stop();
}

void FXScrollLayout::SetShowScrollbars(bool Value) {
    if (Value == FShowScrollbars) return;
    FShowScrollbars = Value;
    Realign();
}

void FXScrollLayout::SetScrollExtendX(int Value) {
    FScrollExtendX = Value;
    Realign();
}

void FXScrollLayout::SetScrollExtendY(int Value) {
    FScrollExtendY = Value;
    Realign();
}

void FXScrollLayout::SetEnableHorizontal(bool Value) {
    if (Value == FEnableHorizontal) return;
    FEnableHorizontal = Value;
    Realign();
}

void FXScrollLayout::SetEnableVertical(bool Value) {
    if (Value == FEnableVertical) return;
    FEnableVertical = Value;
    Realign();
}

void FXScrollLayout::SetKeepScrollClientWhenBarHidden(bool Value) {
    if (Value == FKeepClient) return;
    FKeepClient = Value;
    Realign();
}

// These four getters answer 0 while the bars do not exist yet.
int FXScrollLayout::ValueX() const { return FHorzBar ? static_cast<int>(FHorzBar->Value()) : 0; }
int FXScrollLayout::ValueY() const { return FVertBar ? static_cast<int>(FVertBar->Value()) : 0; }
int FXScrollLayout::RangeX() const { return FHorzBar ? static_cast<int>(FHorzBar->Max()) : 0; }
int FXScrollLayout::RangeY() const { return FVertBar ? static_cast<int>(FVertBar->Max()) : 0; }

void FXScrollLayout::SetValueX(int Value) {
    // Ranges are not computed while loading, so the maximum is raised to make room for a stored
    // position; UpdateScrollRanges sets the real one later.
    if (Loading() && Value > FHorzBar->Max()) FHorzBar->SetMax(Value);
    FHorzBar->SetValue(Value);
}

void FXScrollLayout::SetValueY(int Value) {
    if (Loading() && Value > FVertBar->Max()) FVertBar->SetMax(Value);
    FVertBar->SetValue(Value);
}

bool FXScrollLayout::BarShown(const FXScrollbar* Bar) const { return Bar && Bar->Visible(); }

// Computes how far one axis can scroll. Children already stand shifted by the scroll value, so it
// is added back to get their unscrolled edge. With a viewport of 300, a value of 50 and a child at
// top 250 that is 200 high, the edge is 500 and the range 200, to which the default extend of 100
// is added, giving 300.
int FXScrollLayout::ComputeRange(bool Vertical) const {
    const FXScrollbar* bar = Vertical ? FVertBar : FHorzBar;
    const FXScrollbar* other = Vertical ? FHorzBar : FVertBar;
    int viewport = Vertical ? Height() : Width();
    // The other bar covers a strip of this axis while it is visible, so that strip is no part of
    // the viewport.
    if (BarShown(other)) viewport -= Scaled(BarSize);
    const int value = static_cast<int>(bar->Value());
    int e = 0, s = 0;
    for (Ui::Control* c : Controls()) {
        if (c == FHorzBar || c == FVertBar || !c->Visible()) continue;
        const Ui::Align a = c->Align();
        if (Vertical) {
            if (a == Ui::Align::Top || a == Ui::Align::None) e = std::max(e, value + c->Top() + c->Height());
            else if (a == Ui::Align::Bottom) s += c->Height();
        } else {
            if (a == Ui::Align::Left || a == Ui::Align::None) e = std::max(e, value + c->Left() + c->Width());
            else if (a == Ui::Align::Right) s += c->Width();
        }
    }
    int range = e + s - viewport;
    // At the start position the axis counts as fitting when the top, left or free children fit,
    // even if the children docked at the far side would push the sum over the viewport.
    if (value == 0 && viewport >= e) range = 0;
    if (range < 0) range = 0;
    if (range > 0) range += Vertical ? FScrollExtendY : FScrollExtendX;
    return range;
}

// Shows a bar only when its axis has a range, is enabled and bars are wanted. The vertical bar
// takes the full height, and the horizontal one ends before it, so the two do not overlap in the
// corner.
void FXScrollLayout::PlaceBars() {
    const bool vShown = FVertBar->Max() > 0 && FEnableVertical && FShowScrollbars;
    const bool hShown = FHorzBar->Max() > 0 && FEnableHorizontal && FShowScrollbars;
    FVertBar->SetBounds(Width() - Scaled(BarSize), 0, Scaled(BarSize), vShown ? Height() : 0);
    FHorzBar->SetBounds(0, Height() - Scaled(BarSize), Width() - (vShown ? Scaled(BarSize) : 0), Scaled(BarSize));
    if (FVertBar->Visible() != vShown) FVertBar->SetVisible(vShown);
    if (FHorzBar->Visible() != hShown) FHorzBar->SetVisible(hShown);
    // The bars stay above the content.
    const auto& list = Controls();
    for (FXScrollbar* bar : {static_cast<FXScrollbar*>(FHorzBar), static_cast<FXScrollbar*>(FVertBar)}) {
        if (!bar->Visible()) continue;
        const auto at = std::find(list.begin(), list.end(), bar);
        // A bar is raised only when content lies above it. Being second from the end is fine if
        // the last control is the other bar; without that exception the two bars would keep
        // changing places.
        if (list.end() - at > 2 || (list.end() - at == 2 && *(list.end() - 1) != FHorzBar && *(list.end() - 1) != FVertBar))
            bar->BringToFront();
    }
}

// Sets both ranges and places the bars, at most twice. If content 295 wide stands in a layout 300
// wide, the first pass finds no horizontal range; once the vertical bar shows and takes 12 pixels,
// the second pass finds 7, plus the extend.
void FXScrollLayout::UpdateScrollRanges() {
    if (!FHorzBar || !FVertBar || FUpdating || Loading()) return;
    FUpdating = true;
    for (int pass = 0; pass < 2; ++pass) {
        const bool vBefore = FVertBar->Visible(), hBefore = FHorzBar->Visible();
        FVertBar->SetMax(ComputeRange(true));
        FHorzBar->SetMax(ComputeRange(false));
        PlaceBars();
        if (vBefore == FVertBar->Visible() && hBefore == FHorzBar->Visible()) break;
    }
    FUpdating = false;
}

void FXScrollLayout::ChildBoundsChanged(Ui::Control* Child) {
    FXCustomLayout::ChildBoundsChanged(Child);
    if (!FHorzBar || !FVertBar || FArranging || Child == FHorzBar || Child == FVertBar || Loading() || Destroying()) return;
    const bool vBefore = FVertBar->Visible(), hBefore = FHorzBar->Visible();
    const int xBefore = RangeX(), yBefore = RangeY();
    UpdateScrollRanges();
    // Aligns again only when a range or a bar's visibility really changed, so a child that moves
    // without such an effect costs no new alignment.
    if (vBefore != FVertBar->Visible() || hBefore != FHorzBar->Visible() || xBefore != RangeX() || yBefore != RangeY())
        Realign();
}

void FXScrollLayout::AlignControls(RECT& Rect) {
    // The bars are made in the constructor; until both exist there is nothing to scroll.
    if (!FHorzBar || !FVertBar) {
        FXCustomLayout::AlignControls(Rect);
        return;
    }
    // The flag is put back to its earlier value instead of false, so a nested call does not end
    // the protection of the outer one.
    const bool arranging = FArranging;
    FArranging = true;
    const RECT original = Rect;
    // A bar that appears or goes changes the client size, a new range the virtual area: align
    // once more then.
    for (int pass = 0; pass < 3; ++pass) {
        const bool vBefore = FVertBar->Visible(), hBefore = FHorzBar->Visible();
        const int xBefore = RangeX(), yBefore = RangeY();
        // Room for a bar is set aside while it is visible or, with KeepScrollClientWhenBarHidden,
        // whenever its axis is enabled, so the client size does not jump when the bar comes and
        // goes.
        const bool vKeeps = vBefore || (FKeepClient && FEnableVertical);
        const bool hKeeps = hBefore || (FKeepClient && FEnableHorizontal);
        const int clientWidth = RectWidth(original) - (vKeeps ? Scaled(BarSize) : 0);
        const int clientHeight = RectHeight(original) - (hKeeps ? Scaled(BarSize) : 0);
        // The area starts above and to the left of the client by the scroll values. At a ValueY of
        // 50 a top-aligned child is therefore placed at -50, just where ScrollContent moved it.
        const int left = original.left - ValueX(), top = original.top - ValueY();
        Rect = RECT{left, top, left + std::max<int>(clientWidth, RangeX()), top + std::max<int>(clientHeight, RangeY())};
        FXCustomLayout::AlignControls(Rect);
        UpdateScrollRanges();
        if (vBefore == FVertBar->Visible() && hBefore == FHorzBar->Visible() && xBefore == RangeX() && yBefore == RangeY())
            break;
    }
    FArranging = arranging;
}

void FXScrollLayout::Sized() {
    FXCustomLayout::Sized();
    UpdateScrollRanges();
}

void FXScrollLayout::BringIntoView(Ui::Control* Control) {
    FXCustomLayout::BringIntoView(Control);
    if (!FHorzBar || !FVertBar || Control == FHorzBar || Control == FVertBar) return;
    // Where the control lies in this layout's client area, whatever lies between.
    RECT r = Control->BoundsRect();
    for (Ui::Control* c = Control->Parent(); c && c != this; c = c->Parent()) ::OffsetRect(&r, c->Left(), c->Top());
    const int width = ClientWidth() - (FVertBar->Visible() ? Scaled(BarSize) : 0);
    const int height = ClientHeight() - (FHorzBar->Visible() ? Scaled(BarSize) : 0);
    // The shortest scroll that shows it whole (its start, when it is larger than the view).
    const auto by = [](int start, int end, int view) { return start < 0 ? start : end > view ? std::min(start, end - view) : 0; };
    if (const int dy = by(r.top, r.bottom, height); dy != 0 && FEnableVertical) SetValueY(ValueY() + dy);
    if (const int dx = by(r.left, r.right, width); dx != 0 && FEnableHorizontal) SetValueX(ValueX() + dx);
}

void FXScrollLayout::ComponentCreated() {
    UpdateScrollRanges();
    FXCustomLayout::ComponentCreated();
}

void FXScrollLayout::Loaded() {
    FXCustomLayout::Loaded();
    if (FResetToTop) {
        FHorzBar->SetValue(0);
        FVertBar->SetValue(0);
    }
    // ScrollContent does nothing while loading, so the position is recorded here. Otherwise the
    // first scroll would also move the children by everything that changed during loading.
    FLastPosition = POINT{ValueX(), ValueY()};
    Realign();
}

// Moves the children by the last position minus the new one, so going from 0 to 50 shifts them up
// by 50. The position is stored before they move, so a nested call finds no difference and
// returns. Client-aligned children are left to the Realign at the end.
void FXScrollLayout::ScrollContent() {
    if (!FHorzBar || !FVertBar || Loading()) return;
    const POINT now{ValueX(), ValueY()};
    const int dx = FLastPosition.x - now.x, dy = FLastPosition.y - now.y;
    if (dx == 0 && dy == 0) return;
    FLastPosition = now;
    const bool arranging = FArranging;
    FArranging = true;
    // Alignment is held back until all the children have moved, and the loop runs over a copy of
    // the child list, so changes to that list cannot disturb it.
    DisableAlign();
    const std::vector<Ui::Control*> children = Controls();
    for (Ui::Control* c : children) {
        if (c == FHorzBar || c == FVertBar || c->Align() == Ui::Align::Client) continue;
        c->SetBounds(c->Left() + dx, c->Top() + dy, c->Width(), c->Height());
    }
    EnableAlign();
    FArranging = arranging;
    Realign();
    Redraw();
}

void FXScrollLayout::AnimateBy(bool Vertical, int Amount) {
    FXScrollbar* bar = Vertical ? static_cast<FXScrollbar*>(FVertBar) : FHorzBar;
    FXIntAnim* anim = Vertical ? FAnimY : FAnimX;
    if (!FScrollAnimation || ThemeManager().Designing()) {
        bar->SetValue(bar->Value() + Amount);
        return;
    }
    const bool running = anim->Running();
    // A movement during a running animation adds to its target and not to the position reached so
    // far. At value 40 on the way to 150, another 150 aims at 300, limited to the bar's range, so
    // quick wheel turns add up.
    const std::int64_t end = running ? static_cast<std::int64_t>(anim->EndValue()) + Amount : bar->Value() + Amount;
    const int clamped = static_cast<int>(std::clamp<std::int64_t>(end, bar->Min(), bar->Max()));
    const int start = static_cast<int>(bar->Value());
    anim->Stop();
    anim->SetStartValue(start);
    anim->SetEndValue(clamped);
    if (start != clamped) anim->Start();
}

bool FXScrollLayout::MouseWheel(Ui::ShiftState Shift, int WheelDelta, POINT MousePos) {
    if (FXCustomLayout::MouseWheel(Shift, WheelDelta, MousePos)) return true;
    if (!FHandleScrolling || Shift.Contains(Ui::ShiftKey::Ctrl)) return false;
    // Without a usable vertical range the wheel scrolls sideways, as it does with Shift. If that
    // axis cannot scroll either, the answer is false and the movement counts as not handled.
    const bool horizontal = Shift.Contains(Ui::ShiftKey::Shift) || FVertBar->Max() == 0 || !FEnableVertical;
    if (horizontal && (!FEnableHorizontal || FHorzBar->Max() == 0)) return false;
    const int amount = WheelScrollAmount(WheelDelta, horizontal ? Width() : Height());
    AnimateBy(!horizontal, amount);
    return true;
}

void RegisterLayoutClasses() {
    Ui::RegisterClass<FXLayout>();
    Ui::RegisterClass<FXScrollLayout>();
}

}  // namespace Wisp
