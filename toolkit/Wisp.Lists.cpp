/*
 * Implements lists that paint their items themselves instead of using child controls, together
 * with their scroll bar and the arithmetic that puts items into rows or columns. FRects, FSelected
 * and FVisible run in parallel with one entry per item, and SetItemCount resizes them together.
 * LayoutItems fills FRects without regard to scrolling; painting subtracts the bar values and
 * records the items shown in FShown, which mouse movement searches for the hovered item, and a
 * click then acts on that item. Scrolling therefore needs only a repaint, while a change of size,
 * spacing or visibility needs a new layout.
 */
#include "Wisp.Lists.h"
#include <windows.h>
#include <oleacc.h>
#include "Wisp.Animation.Component.h"
#include "Wisp.Graphics.h"
#include "Wisp.ThemeManager.h"
#include "Ui.Layout.h"
#include <algorithm>
#include <cmath>

namespace Wisp {

namespace {

// Given in unscaled pixels; PlaceBars scales it before use.
constexpr int BarThickness = 12;
constexpr FXColor DisabledText = 0x808080;

RECT Shifted(RECT r, int dx, int dy) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
    return r;
}

// Overlap with positive area: touching edges do not count.
bool Overlaps(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Pixels one wheel notch scrolls: -sign(Delta) x lines x 50, lines from the Windows setting (3 when
// missing); a setting of -1 scrolls a page.
int WheelAmount(int Delta, int Page) {
    if (Delta == 0) return 0;
    int lines = 3;
    wchar_t text[32]{};
    DWORD size = sizeof text;
    if (::RegGetValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"WheelScrollLines", RRF_RT_REG_SZ, nullptr, text, &size) ==
        ERROR_SUCCESS) {
        wchar_t* end = nullptr;
        const long value = std::wcstol(text, &end, 10);
        // A leading number is enough here, so text after the digits is ignored.
        if (end != text) lines = static_cast<int>(value);
    }
    const int sign = Delta > 0 ? 1 : -1;
    // At 3 lines a positive Delta gives -150 whatever its size. The minus sign makes turning the
    // wheel forward lower the scroll value.
    return lines == -1 ? -sign * Page : -sign * lines * 50;
}

}  // namespace

// --- FXDrawListScrollBar ---------------------------------------------------------------------------------

FXDrawListScrollBar::FXDrawListScrollBar(Ui::Component* Owner) : FXWindowsControl(Owner) {
    SetTabStop(false);
    SetBounds(0, 0, BarThickness, BarThickness);
}

const Ui::ClassInfo& FXDrawListScrollBar::StaticClass() {
    using C = FXDrawListScrollBar;
    static const Ui::ClassInfo info = Ui::ClassBuilder<C>(L"FXDrawListScrollBar", &FXWindowsControl::StaticClass())
                                          .Enumeration(L"Orientation", &C::Orientation, &C::SetOrientation)
                                          .Int64(L"Value", &C::Value, &C::SetValue)
                                          .Int64(L"Min", &C::Min, &C::SetMin)
                                          .Int64(L"Max", &C::Max, &C::SetMax)
                                          .Integer(L"SmallChange", &C::SmallChange, &C::SetSmallChange)
                                          .Event(L"OnChange", &C::OnChange)
                                          .Event(L"OnChangeValue", &C::OnChangeValue)
                                          .Build();
    return info;
}

void FXDrawListScrollBar::SetOrientation(FXOrientation Value) {
    FOrientation = Value;
    RedrawIfReady();
}

void FXDrawListScrollBar::SetValue(std::int64_t Value) {
    // The upper limit is raised to at least FMin because std::clamp must not get a high bound
    // below the low one. With a minimum of 0 and a maximum of -5 the value becomes 0.
    Value = std::clamp(Value, FMin, std::max(FMin, FMax));
    if (Value == FValue) return;
    FValue = Value;
    RedrawIfReady();
    // Raised on each real change, whether it comes from code, an animation or a drag; OnChange is
    // left to DragTo.
    if (OnChangeValue) OnChangeValue(this);
}

void FXDrawListScrollBar::SetMin(std::int64_t Value) {
    FMin = Value;
    SetValue(FValue);
    RedrawIfReady();
}

void FXDrawListScrollBar::SetMax(std::int64_t Value) {
    if (Value == FMax) return;
    FMax = Value;
    // Puts the current value through the new limits: at 250, lowering the maximum from 300 to 100
    // moves it to 100 and raises OnChangeValue.
    SetValue(FValue);
    RedrawIfReady();
}

// Works out the thumb from the bar's length and the range. A bar 200 long with a range of 200 gets
// a thumb of 200 x 200 / 400 = 100, leaving 100 of travel; a value of 50 above the minimum puts it
// at 25. The thumb stays at least 30 long, or as long as the bar if that is shorter, and the
// rectangle is then drawn in by 2 pixels on each side.
RECT FXDrawListScrollBar::ThumbRect() const {
    const bool vertical = FOrientation == FXOrientation::Vertical;
    const int length = vertical ? Height() : Width();
    const std::int64_t range = std::max<std::int64_t>(FMax - FMin, 0);
    // The thumb shows the visible share of (visible + range).
    const int thumb = std::clamp(static_cast<int>(length * static_cast<double>(length) / (length + range)), std::min(30, length), length);
    const int travel = length - thumb;
    const int at = range > 0 ? static_cast<int>(travel * static_cast<double>(FValue - FMin) / range) : 0;
    return vertical ? RECT{2, at + 2, Width() - 2, at + thumb - 2} : RECT{at + 2, 2, at + thumb - 2, Height() - 2};
}

void FXDrawListScrollBar::UpdateColors() {
    const FXCompleteColorSet& system = ThemeManager().SystemColor();
    FTrack = system.BackGround();
    FThumb = BlendColors(system.BackGround(), system.ForeGround(), 110);
}

void FXDrawListScrollBar::PaintBuffer() {
    SetColor(FTrack);
    PaintBackground(false);
    // With an empty range only the track is painted.
    if (FMax > FMin) GPRoundRect(Buffer(), ThumbRect(), FXCorners(6), GPBrush{FThumb, 255}, std::nullopt);
    FXWindowsControl::PaintBuffer();
}

// Turns a pointer position into a value, the reverse of ThumbRect. With 100 of travel and a range
// of 200, a thumb start at 25 gives the minimum plus 50.
void FXDrawListScrollBar::DragTo(int X, int Y) {
    const bool vertical = FOrientation == FXOrientation::Vertical;
    const RECT thumb = ThumbRect();
    // The 4 pixels restore the inset that ThumbRect takes off at both ends, so that the travel
    // matches the one used there.
    const int thumbLength = vertical ? thumb.bottom - thumb.top + 4 : thumb.right - thumb.left + 4;
    const int travel = (vertical ? Height() : Width()) - thumbLength;
    const int at = (vertical ? Y : X) - FGrab;
    // A thumb that fills the bar cannot move, and the division below needs a travel above 0.
    if (travel <= 0) return;
    const std::int64_t before = FValue;
    SetValue(FMin + static_cast<std::int64_t>(std::llround(static_cast<double>(std::clamp(at, 0, travel)) / travel * (FMax - FMin))));
    // Comes after OnChangeValue, and only if the drag changed the value; the list uses it to stop
    // its scroll animations.
    if (FValue != before && OnChange) OnChange(this);
}

void FXDrawListScrollBar::MouseDown(Ui::MouseButton Button, Ui::ShiftState Shift, int X, int Y) {
    FXWindowsControl::MouseDown(Button, Shift, X, Y);
    if (Button != Ui::MouseButton::Left) return;
    const RECT thumb = ThumbRect();
    const bool vertical = FOrientation == FXOrientation::Vertical;
    const POINT p{X, Y};
    if (::PtInRect(&thumb, p)) {
        // FGrab is the distance from the start of the thumb, before its inset, to the pointer.
        // Keeping it for the whole drag stops the thumb from jumping under the pointer.
        FGrab = (vertical ? Y - thumb.top : X - thumb.left) + 2;
    } else {
        // A press on the track takes the thumb by its middle and moves it there at once, then goes
        // on as an ordinary drag. FGrab must be set first, because DragTo reads it.
        FGrab = (vertical ? thumb.bottom - thumb.top : thumb.right - thumb.left) / 2 + 2;
        DragTo(X, Y);
    }
    FDragging = true;
    // With the capture the bar keeps getting mouse moves, and the release, when the pointer leaves
    // it.
    if (HandleAllocated()) ::SetCapture(Handle());
}

void FXDrawListScrollBar::MouseMove(Ui::ShiftState Shift, int X, int Y) {
    FXWindowsControl::MouseMove(Shift, X, Y);
    if (FDragging) DragTo(X, Y);
}

void FXDrawListScrollBar::MouseUp(Ui::MouseButton Button, Ui::ShiftState Shift, int X, int Y) {
    // The release of any button ends the drag, not just that of the left one.
    if (FDragging) {
        FDragging = false;
        ::ReleaseCapture();
    }
    FXWindowsControl::MouseUp(Button, Shift, X, Y);
}

LRESULT FXDrawListScrollBar::WndProc(UINT Message, WPARAM wParam, LPARAM lParam) {
    // A click on the bar does not activate its window.
    if (Message == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
    return FXWindowsControl::WndProc(Message, wParam, lParam);
}

// --- Linear layout ------------------------------------------------------------------------------------------

FXLinearLayoutResult LayoutLinearItems(const FXLinearLayout& L, const RECT& C, const std::vector<bool>& Visible,
                                       std::vector<RECT>& Rects) {
    // Places the visible items line after line. Vertical orientation fills rows from left to right
    // and goes down; horizontal orientation fills columns from top to bottom and goes right, which
    // is what LineIsColumn tells the caller.
    FXLinearLayoutResult result;
    result.ActualSize = SIZE{L.ItemWidth, L.ItemHeight};
    result.LineIsColumn = L.Orientation == FXOrientation::Horizontal;
    // Without a positive item size nothing is placed and the rectangles keep their old content.
    if (L.ItemWidth <= 0 || L.ItemHeight <= 0) return result;
    const bool vertical = L.Orientation == FXOrientation::Vertical;
    const int length = vertical ? C.right - C.left : C.bottom - C.top;
    int s = vertical ? L.ItemWidth : L.ItemHeight;
    int g = vertical ? L.SpacingColumn : L.SpacingRow;
    // One item takes the whole line, so there is no neighbour to keep a gap to.
    if (L.FullLine) {
        s = std::max(length, 0);
        g = 0;
    }
    // The gap is added to the length because the last item of a line needs none after it. A length
    // of 350 with items of 100 and gaps of 10 gives 360 / 110 = 3 items, 320 used and 30 free. A
    // line holds at least one item even if it is too wide, and the free space is then negative.
    const int n = s + g > 0 ? std::max((length + g) / (s + g), 1) : 1;
    const int used = std::max(0, (s + g) * n - g);
    const int free = length - used;
    result.LineItemCount = n;
    int lead = 0, gap = 0, grow = 0;
    // Shares out the free space of a line. With 30 free and 3 items, Center leads with 15,
    // SpaceBetween adds 15 to each gap, SpaceAround leads with 6 and adds 9, SpaceEvenly uses 7
    // for both, Ending leads with 30 and Stretch makes each item 10 larger. Integer division may
    // leave a few pixels over.
    switch (L.JustifyContent) {
    case FXContentJustify::Start: break;
    case FXContentJustify::Center: lead = free / 2; break;
    case FXContentJustify::SpaceBetween:
        // A single item has no gap to widen, and the test also avoids a division by 0.
        if (n > 1) gap = free / (n - 1);
        break;
    case FXContentJustify::SpaceAround:
        if (n >= 2) {
            lead = free / (2 * n - 1);
            gap = (free - 2 * lead) / (n - 1);
        }
        break;
    case FXContentJustify::SpaceEvenly: lead = gap = free / (n + 1); break;
    case FXContentJustify::Ending: lead = free; break;
    case FXContentJustify::Stretch: grow = free / n; break;
    }
    if (vertical) result.ActualSize.cx += grow;
    else result.ActualSize.cy += grow;
    // A zero pitch (an unsized full-line list) would never wrap: one item per line then.
    const bool onePerLine = s + grow + g + gap <= 0;
    int x = C.left + (vertical ? lead : 0), y = C.top + (vertical ? 0 : lead);
    for (size_t i = 0; i < Rects.size() && i < Visible.size(); ++i) {
        // Hidden items take no place, so later ones close up. Their rectangles are left as they
        // were, so callers must check visibility before using one.
        if (!Visible[i]) continue;
        if (vertical) {
            Rects[i] = RECT{x, y, x + s + grow, y + L.ItemHeight};
            x += s + grow + g + gap;
            // Wraps when the next item would pass the edge. In a line of 350 with items of 100 and
            // gaps of 10, the starts are 0, 110 and 220; a fourth would end at 430 and so opens
            // the next row.
            if (onePerLine || x + s + grow > C.right) {
                x = C.left + lead;
                y += L.ItemHeight + L.SpacingRow;
            }
        } else {
            Rects[i] = RECT{x, y, x + L.ItemWidth, y + s + grow};
            y += s + grow + g + gap;
            if (onePerLine || y + s + grow > C.bottom) {
                y = C.top + lead;
                x += L.ItemWidth + L.SpacingColumn;
            }
        }
    }
    return result;
}

// --- FXDrawList ------------------------------------------------------------------------------------------------

FXDrawList::FXDrawList(Ui::Component* Owner) : FXWindowsControl(Owner) {
    SetBounds(0, 0, 350, 250);
    // The range and visibility are set before the handlers are attached, so the setup itself calls
    // neither of them.
    auto makeBar = [this](FXOrientation orientation) {
        auto* bar = new FXDrawListScrollBar(this);
        bar->SetOrientation(orientation);
        bar->SetMax(0);
        bar->SetVisible(false);
        bar->SetParent(this);
        // Dragging a bar ends a running wheel animation, which would otherwise pull the bar back
        // at its next step.
        bar->OnChange = [this](Ui::Component*) { StopAnimations(); };
        // Item rectangles are stored unscrolled, so a new scroll value needs a repaint but no new
        // layout.
        bar->OnChangeValue = [this](Ui::Component*) { RedrawWhenReady(); };
        return bar;
    };
    FHorzBar = makeBar(FXOrientation::Horizontal);
    FVertBar = makeBar(FXOrientation::Vertical);
    auto makeAnim = [this](FXDrawListScrollBar* bar) {
        auto* anim = new FXIntAnim(this);
        anim->SetKind(FXAnimationKind::ReverseExpo);
        anim->SetDuration(0.5f);
        anim->SetLatencyAdjustments(true);
        anim->SetLatencyCanSkipSteps(true);
        anim->OnStep = [this, anim, bar](Ui::Component*, int, int) {
            // A step may arrive while the list is being destroyed or has no parent; it must not
            // touch the bar then.
            if (Destroying() || !Parent()) return;
            bar->SetValue(anim->CurrentValue());
        };
        return anim;
    };
    FAnimX = makeAnim(FHorzBar);
    FAnimY = makeAnim(FVertBar);
}

FXDrawList::~FXDrawList() { StopAnimations(); }

const Ui::ClassInfo& FXDrawList::StaticClass() {
    using C = FXDrawList;
    static const Ui::ClassInfo info =
        Ui::ClassBuilder<C>(L"FXDrawList", &FXWindowsControl::StaticClass())
            .Object(L"CustomColors", [](C& c) { return &c.CustomColors(); })
            .Enumeration(L"BackgroundColor", &C::BackgroundColor, &C::SetBackgroundColor)
            .Enumeration(L"BackgroundColorItems", &C::BackgroundColorItems, &C::SetBackgroundColorItems)
            .String(L"NoItemsOutputText", &C::NoItemsOutputText, &C::SetNoItemsOutputText)
            .Boolean(L"ShowScrollbars", &C::ShowScrollbars, &C::SetShowScrollbars)
            .Boolean(L"NoOutOfBoundsDraw", &C::NoOutOfBoundsDraw, &C::SetNoOutOfBoundsDraw)
            .Integer(L"ScrollExtendX", &C::ScrollExtendX, &C::SetScrollExtendX)
            .Integer(L"ScrollExtendY", &C::ScrollExtendY, &C::SetScrollExtendY)
            .Boolean(L"HandleScrolling", &C::HandleScrolling, &C::SetHandleScrolling)
            .Boolean(L"ScrollAnimation", &C::ScrollAnimation, &C::SetScrollAnimation)
            .Boolean(L"DefaultDraw", &C::DefaultDraw, &C::SetDefaultDraw)
            .Boolean(L"MultiSelect", &C::MultiSelect, &C::SetMultiSelect)
            .Boolean(L"CanDeselect", &C::CanDeselect, &C::SetCanDeselect)
            .Integer(L"OpacityHover", &C::OpacityHover, &C::SetOpacityHover)
            .Integer(L"OpacitySelected", &C::OpacitySelected, &C::SetOpacitySelected)
            .Integer(L"ItemIndex", &C::ItemIndex, &C::SetItemIndex)
            .Event(L"OnItemClick", &C::OnItemClick)
            .Event(L"OnItemDoubleClick", &C::OnItemDoubleClick)
            .Event(L"OnItemHover", &C::OnItemHover)
            .Event(L"OnItemSelect", &C::OnItemSelect)
            .Event(L"OnAfterDrawItems", &C::OnAfterDrawItems)
            .Event(L"OnDrawItem", &C::OnDrawItem)
            .Event(L"OnBeforeDrawItem", &C::OnBeforeDrawItem)
            .Build();
    return info;
}

void FXDrawList::RedrawWhenReady() { RedrawIfReady(); }

void FXDrawList::SetBackgroundColor(FXBackgroundColor Value) {
    if (Value == FBackgroundColor) return;
    FBackgroundColor = Value;
    RedrawIfReady();
}

void FXDrawList::SetBackgroundColorItems(FXBackgroundColor Value) {
    if (Value == FBackgroundColorItems) return;
    FBackgroundColorItems = Value;
    RedrawIfReady();
}

void FXDrawList::SetNoItemsOutputText(const std::wstring& Value) {
    if (Value == FNoItemsOutputText) return;
    FNoItemsOutputText = Value;
    if (ItemCount() == 0) RedrawIfReady();
}

void FXDrawList::SetShowScrollbars(bool Value) {
    if (Value == FShowScrollbars) return;
    FShowScrollbars = Value;
    // Showing or hiding the bars changes the area the items are laid out in, so a repaint alone
    // would not do.
    RefreshRectsAndDraw();
}

void FXDrawList::SetScrollExtendX(int Value) {
    FScrollExtendX = Value;
    RefreshRectsAndDraw();
}

void FXDrawList::SetScrollExtendY(int Value) {
    FScrollExtendY = Value;
    RefreshRectsAndDraw();
}

void FXDrawList::SetDefaultDraw(bool Value) {
    if (Value == FDefaultDraw) return;
    FDefaultDraw = Value;
    RedrawIfReady();
}

void FXDrawList::SetOpacityHover(int Value) {
    Value = std::clamp(Value, 0, 255);
    if (Value == FOpacityHover) return;
    FOpacityHover = Value;
    RedrawIfReady();
}

void FXDrawList::SetOpacitySelected(int Value) {
    Value = std::clamp(Value, 0, 255);
    if (Value == FOpacitySelected) return;
    FOpacitySelected = Value;
    RedrawIfReady();
}

// An index outside the list, such as -1, just clears the selection.
void FXDrawList::SelectOnly(int Index) {
    std::fill(FSelected.begin(), FSelected.end(), false);
    if (Index >= 0 && Index < static_cast<int>(FSelected.size())) FSelected[static_cast<size_t>(Index)] = true;
}

// Makes one item the current and only selected one, or none with -1, and scrolls it into view. An
// index out of range or equal to the current one changes nothing, so other selected items then
// stay selected. OnItemSelect is not raised here; callers that act for the user raise it
// themselves.
void FXDrawList::SetItemIndex(int Value) {
    if (Value == FItemIndex || Value < -1 || Value >= ItemCount()) return;
    SelectOnly(Value);
    FItemIndex = Value;
    if (Value != -1) ScrollIntoView(Value);
    RedrawIfReady();
    if (Value != -1) {
        // Accessibility child ids start at 1, since 0 stands for the control itself.
        NotifyAccessible(EVENT_OBJECT_SELECTION, Value + 1);
        if (Focused()) NotifyAccessible(EVENT_OBJECT_FOCUS, Value + 1);
    }
}

long FXDrawList::DefaultAccessibleRole() { return ROLE_SYSTEM_LIST; }

std::wstring FXDrawList::DefaultAccessibleName() {
    const std::wstring label = DescribingLabelText(*this);
    return label.empty() ? Hint() : label;
}

// Describes one item to accessibility clients; an index outside the list gives an element left at
// its defaults. A hidden item is reported as invisible, and a visible one that is scrolled out of
// the drawing area as offscreen.
Ui::AccessibleElement FXDrawList::AccessibleChild(int Index) {
    Ui::AccessibleElement item;
    if (Index < 0 || Index >= ItemCount()) return item;
    item.Name = ItemAccessibleName(Index);
    item.Role = ROLE_SYSTEM_LISTITEM;
    item.State = STATE_SYSTEM_SELECTABLE | STATE_SYSTEM_FOCUSABLE;
    if (static_cast<size_t>(Index) < FSelected.size() && FSelected[static_cast<size_t>(Index)]) item.State |= STATE_SYSTEM_SELECTED;
    if (Index == FItemIndex && Focused()) item.State |= STATE_SYSTEM_FOCUSED;
    if (!ItemVisible(Index)) item.State |= STATE_SYSTEM_INVISIBLE;
    else if (!ItemInBounds(Index)) item.State |= STATE_SYSTEM_OFFSCREEN;
    if (!Enabled()) item.State |= STATE_SYSTEM_UNAVAILABLE;
    item.Bounds = ItemDisplayRect(Index);
    item.DefaultAction = L"Select";
    return item;
}

void FXDrawList::AccessibleDoChildAction(int Index) {
    if (Index < 0 || Index >= ItemCount()) return;
    // Either handler may destroy the list, so the token is checked before each member access that
    // follows.
    auto alive = AliveToken();
    SetItemIndex(Index);
    if (*alive && OnItemSelect) OnItemSelect(this);
    if (*alive && OnItemClick) OnItemClick(this);
}

// Raises no OnItemHover; MouseMove does that after calling it.
void FXDrawList::SetItemIndexHover(int Value) {
    if (Value == FItemIndexHover) return;
    FItemIndexHover = Value;
    RedrawIfReady();
}

void FXDrawList::SetItemSelected(int Index, bool Value) {
    FSelected[static_cast<size_t>(Index)] = Value;
    RedrawIfReady();
}

void FXDrawList::SetItemVisible(int Index, bool Value) {
    if (FVisible[static_cast<size_t>(Index)] == Value) return;
    FVisible[static_cast<size_t>(Index)] = Value;
    // A hidden item must not stay selected, hovered or current. If it was the current one,
    // SetItemIndex(-1) clears the selection of the other items too.
    if (!Value) {
        FSelected[static_cast<size_t>(Index)] = false;
        if (FItemIndexHover == Index) SetItemIndexHover(-1);
        if (FItemIndex == Index) SetItemIndex(-1);
    }
    ItemsChanged();
    RefreshRectsAndDraw();
}

// The same count changes nothing, so selection and visibility survive. Any other count drops the
// selection and the hover, shows every item again and lays the list out anew; a negative count is
// taken as 0.
void FXDrawList::SetItemCount(int Value) {
    Value = std::max(Value, 0);
    if (Value == static_cast<int>(FRects.size())) return;
    // The events are raised before the vectors are resized, so handlers see an index of -1 but
    // still the old number of items.
    if (FItemIndex != -1) {
        FItemIndex = -1;
        std::fill(FSelected.begin(), FSelected.end(), false);
        if (OnItemSelect) OnItemSelect(this);
    }
    if (FItemIndexHover != -1) {
        FItemIndexHover = -1;
        if (OnItemHover) OnItemHover(this);
    }
    FRects.resize(static_cast<size_t>(Value), RECT{});
    FSelected.assign(static_cast<size_t>(Value), false);
    FVisible.assign(static_cast<size_t>(Value), true);
    RefreshRectsAndDraw();
}

int FXDrawList::SelectedItemCount() const { return static_cast<int>(std::count(FSelected.begin(), FSelected.end(), true)); }

std::vector<int> FXDrawList::GetSelectedItems() const {
    std::vector<int> result;
    for (size_t i = 0; i < FSelected.size(); ++i)
        if (FSelected[i]) result.push_back(static_cast<int>(i));
    return result;
}

// Clear makes all items visible first, and the listed ones then get the given state: items 2 and 5
// with Visible false and Clear true leave exactly those two hidden. Without Clear the call adds to
// the earlier state. Indexes outside the list are skipped, and the layout runs once at the end,
// not once per item.
void FXDrawList::SetVisibility(const std::vector<int>& Items, bool Visible, bool Clear) {
    if (Clear) std::fill(FVisible.begin(), FVisible.end(), true);
    for (int index : Items) {
        if (index < 0 || index >= ItemCount()) continue;
        FVisible[static_cast<size_t>(index)] = Visible;
        if (!Visible) {
            FSelected[static_cast<size_t>(index)] = false;
            if (FItemIndexHover == index) SetItemIndexHover(-1);
            if (FItemIndex == index) SetItemIndex(-1);
        }
    }
    ItemsChanged();
    RefreshRectsAndDraw();
}

// Raises no OnItemSelect, unlike a deselection by mouse.
void FXDrawList::ClearSelection() {
    FItemIndex = -1;
    std::fill(FSelected.begin(), FSelected.end(), false);
    RedrawIfReady();
}

void FXDrawList::ClearHidden() {
    std::fill(FVisible.begin(), FVisible.end(), true);
    ItemsChanged();
    RefreshRectsAndDraw();
}

void FXDrawList::SelectAll() {
    // Hidden items are left out. The current index becomes the last one, which is -1 for an empty
    // list.
    for (size_t i = 0; i < FSelected.size(); ++i) FSelected[i] = FVisible[i];
    FItemIndex = ItemCount() - 1;
    RedrawIfReady();
}

void FXDrawList::StopAnimations() {
    if (FAnimX) FAnimX->Stop();
    if (FAnimY) FAnimY->Stop();
}

void FXDrawList::DisableAllAnimations() { StopAnimations(); }

void FXDrawList::ResetView() {
    // Must come first, since a running animation would move the bars away from 0 again.
    StopAnimations();
    FHorzBar->SetValue(0);
    FVertBar->SetValue(0);
}

bool FXDrawList::GetInBounds(int Index) const { return Overlaps(GetItemDisplayRect(Index), FDrawRect); }

// Turns a stored rectangle into one on screen: an item with its top at 400 appears at 250 when the
// vertical bar stands at 150.
RECT FXDrawList::GetItemDisplayRect(int Index) const {
    return Shifted(FRects[static_cast<size_t>(Index)], -static_cast<int>(FHorzBar->Value()), -static_cast<int>(FVertBar->Value()));
}

// Moves each bar just far enough. With a drawing area from 0 to 238, an item shown from 230 to 270
// raises the vertical value by 32. A running animation is stopped first, because its next step
// would undo the move.
void FXDrawList::ScrollIntoView(int Index) {
    if (Index < 0 || Index >= ItemCount()) return;
    StopAnimations();
    const RECT d = GetItemDisplayRect(Index);
    const RECT& c = FDrawRect;
    if (d.top < c.top) FVertBar->SetValue(FVertBar->Value() + d.top - c.top);
    if (d.bottom > c.bottom) FVertBar->SetValue(FVertBar->Value() + d.bottom - c.bottom);
    if (d.left < c.left) FHorzBar->SetValue(FHorzBar->Value() + d.left - c.left);
    if (d.right > c.right) FHorzBar->SetValue(FHorzBar->Value() + d.right - c.right);
}

FXColor FXDrawList::Background() {
    return FBackgroundColor == FXBackgroundColor::Background ? FDrawColors.BackGround() : FDrawColors.BackGroundInterior();
}

void FXDrawList::UpdateColors() {
    FDrawColors.Assign(ThemeManager().SystemColor());
    FDrawColors.SetBackGroundInterior(ThemeManager().SystemColor().BackGroundInterior());
    if (Enabled() && FCustomColors.Enabled()) FDrawColors.LoadFrom(FCustomColors, ThemeManager().DarkTheme());
    if (!Enabled()) FDrawColors.SetForeGround(DisabledText);
}

void FXDrawList::RecalculateRects() {
    const RECT base = ClientRect();
    RECT client = base;
    // Room for both bars is taken off whether or not they are visible, so the items do not shift
    // when a bar appears.
    if (FShowScrollbars) {
        client.bottom -= FHorzBar->Height();
        client.right -= FVertBar->Width();
    }
    FDrawRect = client;
    LayoutItems(client);
    int right = 0, bottom = 0;
    for (size_t i = 0; i < FRects.size(); ++i) {
        if (!FVisible[i]) continue;
        right = std::max(right, static_cast<int>(FRects[i].right));
        bottom = std::max(bottom, static_cast<int>(FRects[i].bottom));
    }
    // The overflow is measured against the full client area, not the one reduced by the bars.
    // Items reaching down to 600 in a client 250 high overflow by 350, and the extend comes on top
    // of that.
    const int ex = std::max(0, right - RectWidth(base)), ey = std::max(0, bottom - RectHeight(base));
    if (ex > 0 || FHorzBar->Value() > 0) FHorzBar->SetMax(ex + FScrollExtendX);
    if (ey > 0 || FVertBar->Value() > 0) FVertBar->SetMax(ey + FScrollExtendY);
    if (!Loading()) PlaceBars();
}

// Each bar is shortened while the other one is shown, which leaves the corner between them free.
// Visibility is set only when it changes.
void FXDrawList::PlaceBars() {
    const bool vertShown = FShowScrollbars && FVertBar->Max() > 0;
    const bool horzShown = FShowScrollbars && FHorzBar->Max() > 0;
    const int bar = Scaled(BarThickness);
    FVertBar->SetBounds(Width() - bar, 0, bar, Height() - (horzShown ? bar : 0));
    FHorzBar->SetBounds(0, Height() - bar, Width() - (vertShown ? bar : 0), bar);
    if (FVertBar->Visible() != vertShown) FVertBar->SetVisible(vertShown);
    if (FHorzBar->Visible() != horzShown) FHorzBar->SetVisible(horzShown);
}

void FXDrawList::Resize() {
    FXWindowsControl::Resize();
    if (!Loading()) PlaceBars();
}

// Selection wins over hover, so a selected item looks the same under the pointer. Both are the
// accent colour blended into the item background by their opacity.
FXColor FXDrawList::ItemColor(int Index) {
    const FXColor base = FBackgroundColorItems == FXBackgroundColor::Background ? FDrawColors.BackGround()
                         : FBackgroundColorItems == FXBackgroundColor::Content ? FDrawColors.BackGroundInterior()
                                                                               : 0;
    if (FSelected[static_cast<size_t>(Index)]) return BlendColors(base, FDrawColors.Accent(), FOpacitySelected);
    if (Index == FItemIndexHover) return BlendColors(base, FDrawColors.Accent(), FOpacityHover);
    return base;
}

// The order matters: the before event comes ahead of the fill, and OnDrawItem paints on top of it.
// Derived classes call this first and then add their own content.
void FXDrawList::DrawItem(int Index, RECT Rect, Ui::Canvas& Canvas) {
    bool drawDefault = FDefaultDraw;
    if (OnBeforeDrawItem) OnBeforeDrawItem(this, Index, Rect, Canvas, drawDefault);
    if (drawDefault) Canvas.FillRect(Rect, ItemColor(Index));
    if (OnDrawItem) OnDrawItem(this, Index, Rect, Canvas);
}

void FXDrawList::DrawNoItemsText() {
    Ui::Canvas& canvas = Buffer();
    canvas.Font().Assign(Font());
    canvas.Font().SetColor(FDrawColors.ForeGround());
    // A clear brush keeps the text from painting a block of colour behind itself.
    canvas.Brush().SetStyle(Ui::BrushStyle::Clear);
    DrawTextRect(canvas, FDrawRect, FNoItemsOutputText,
                 FXTextFlags{FXTextFlag::WordWrap, FXTextFlag::VerticalCenter, FXTextFlag::Center});
}

void FXDrawList::AfterItems() {
    if (OnAfterDrawItems) OnAfterDrawItems(this);
}

void FXDrawList::PaintBuffer() {
    SetColor(Background());
    PaintBackground(false);
    Ui::Canvas& canvas = Buffer();
    // Rebuilt at every paint, so MouseMove compares the pointer with what is really on screen.
    FShown.clear();
    bool anyVisible = false;
    // Clipping keeps items that are partly scrolled out off the strip set aside for the bars.
    // Windows copies the region when it is selected, so deleting the handle afterwards is allowed.
    const HRGN clip = ::CreateRectRgn(FDrawRect.left, FDrawRect.top, FDrawRect.right, FDrawRect.bottom);
    ::SelectClipRgn(canvas.Handle(), clip);
    for (int i = 0; i < ItemCount(); ++i) {
        if (!FVisible[static_cast<size_t>(i)]) continue;
        anyVisible = true;
        const RECT display = GetItemDisplayRect(i);
        const bool inBounds = Overlaps(display, FDrawRect);
        if (inBounds) FShown.push_back(Shown{i, display});
        // Items outside the area are still drawn, though clipped, unless NoOutOfBoundsDraw is set;
        // their draw events therefore run as well.
        if (inBounds || !FNoOutOfBoundsDraw) DrawItem(i, display, canvas);
    }
    ::SelectClipRgn(canvas.Handle(), nullptr);
    ::DeleteObject(clip);
    // The text also appears when there are items but all of them are hidden.
    if (!anyVisible && !FNoItemsOutputText.empty()) DrawNoItemsText();
    AfterItems();
    FXWindowsControl::PaintBuffer();
}

void FXDrawList::MouseMove(Ui::ShiftState Shift, int X, int Y) {
    int found = -1;
    const POINT p{X, Y};
    for (const Shown& shown : FShown) {
        // FShown dates from the last paint, and an item may have been hidden since, so visibility
        // is tested again.
        if (FVisible[static_cast<size_t>(shown.Index)] && ::PtInRect(&shown.Display, p)) {
            found = shown.Index;
            FItemHoverLocalPosition = POINT{X - shown.Display.left, Y - shown.Display.top};
            break;
        }
    }
    if (found != FItemIndexHover) {
        SetItemIndexHover(found);
        // Raised only on entering an item. Moving from an item to an empty area resets the index
        // without the event.
        if (found != -1 && OnItemHover) OnItemHover(this);
    }
    FXWindowsControl::MouseMove(Shift, X, Y);
}

void FXDrawList::MouseLeave() {
    SetItemIndexHover(-1);
    FXWindowsControl::MouseLeave();
}

void FXDrawList::MouseDown(Ui::MouseButton Button, Ui::ShiftState Shift, int X, int Y) {
    auto alive = AliveToken();
    FXWindowsControl::MouseDown(Button, Shift, X, Y);
    if (!*alive) return;
    // A click acts on the item MouseMove found, not on a new search with X and Y. On an empty area
    // the index is -1, which clears the selection if CanDeselect allows it.
    const int h = FItemIndexHover;
    if (h == -1 && !FCanDeselect) return;
    const bool left = Button == Ui::MouseButton::Left;
    // Ctrl toggles one item and makes it current, leaving the others as they are.
    if (left && Shift.Contains(Ui::ShiftKey::Ctrl) && FMultiSelect && h != -1) {
        FItemIndex = h;
        FSelected[static_cast<size_t>(h)] = !FSelected[static_cast<size_t>(h)];
        RedrawIfReady();
        if (OnItemSelect) OnItemSelect(this);
        return;
    }
    if (left && Shift.Contains(Ui::ShiftKey::Shift) && FMultiSelect && h != -1 && FItemIndex != -1) {
        // Shift selects everything visible between the current item and the clicked one, in either
        // direction. With 2 current, a click on 5 adds 2 to 5 to the selection, and 5 becomes the
        // start of the next range.
        const int lo = std::min(h, FItemIndex), hi = std::max(h, FItemIndex);
        if (lo == hi) return;
        FItemIndex = h;
        for (int i = lo; i <= hi; ++i)
            if (FVisible[static_cast<size_t>(i)]) FSelected[static_cast<size_t>(i)] = true;
        RedrawIfReady();
        if (OnItemSelect) OnItemSelect(this);
        return;
    }
    // Another button on an item that is already selected leaves a multiple selection untouched.
    if (left || h == -1 || !FSelected[static_cast<size_t>(h)]) {
        const int before = FItemIndex;
        SetItemIndex(h);
        if (FItemIndex != before && OnItemSelect) OnItemSelect(this);
    }
}

void FXDrawList::Click() {
    auto alive = AliveToken();
    if (FItemIndex != -1 && OnItemClick) OnItemClick(this);
    if (*alive) FXWindowsControl::Click();
}

void FXDrawList::DblClick() {
    auto alive = AliveToken();
    FXWindowsControl::DblClick();
    // The pointer must still be over the current item, so a double click on an empty area raises
    // nothing.
    if (*alive && FItemIndex != -1 && FItemIndex == FItemIndexHover && OnItemDoubleClick) OnItemDoubleClick(this);
}

void FXDrawList::AnimateBy(bool Vertical, int Amount) {
    FXDrawListScrollBar* bar = Vertical ? FVertBar : FHorzBar;
    FXIntAnim* anim = Vertical ? FAnimY : FAnimX;
    if (!FScrollAnimation) {
        bar->SetValue(bar->Value() + Amount);
        return;
    }
    const bool running = anim->Running();
    // While an animation runs, the new amount is added to its target, so quick wheel turns add up:
    // at 40 on the way to 150, another 150 aims at 300 if the range allows it. The animation then
    // restarts from the value reached.
    std::int64_t end = running ? anim->EndValue() + static_cast<std::int64_t>(Amount) : bar->Value() + Amount;
    end = std::clamp(end, bar->Min(), std::max(bar->Min(), bar->Max()));
    anim->Stop();
    anim->SetStartValue(static_cast<std::int32_t>(bar->Value()));
    anim->SetEndValue(static_cast<std::int32_t>(end));
    if (anim->StartValue() != anim->EndValue()) anim->Start();
}

bool FXDrawList::MouseWheel(Ui::ShiftState Shift, int WheelDelta, POINT MousePos) {
    if (!FHandleScrolling || Shift.Contains(Ui::ShiftKey::Ctrl)) return FXWindowsControl::MouseWheel(Shift, WheelDelta, MousePos);
    const int amount = WheelAmount(WheelDelta, RectHeight(FDrawRect));
    // Shift scrolls sideways, and so does the plain wheel when there is nothing to scroll
    // vertically. The movement counts as handled even if the bar is already at its end.
    const bool horizontal = Shift.Contains(Ui::ShiftKey::Shift) || FVertBar->Max() == 0;
    AnimateBy(!horizontal, amount);
    return true;
}

bool FXDrawList::WantsKey(WORD Key) {
    // These are the arrow and Escape keys that HandleKeyDown acts on; keep the two in step.
    if (FKeyboardNavigation && (Key == VK_UP || Key == VK_DOWN || Key == VK_LEFT || Key == VK_RIGHT || Key == VK_ESCAPE))
        return true;
    return FXWindowsControl::WantsKey(Key);
}

// Moves the current item with the arrow keys, clears the selection with Escape and selects all
// with Ctrl+A. The inherited handling runs first and may already have used up the key.
void FXDrawList::HandleKeyDown(bool& CanHandle, WORD Key, Ui::ShiftState Shift) {
    FXWindowsControl::HandleKeyDown(CanHandle, Key, Shift);
    if (!FKeyboardNavigation || !CanHandle) return;
    const int count = ItemCount();
    switch (Key) {
    case VK_ESCAPE:
        if (FCanDeselect) ClearSelection();
        return;
    case 'A':
        if (Shift.Contains(Ui::ShiftKey::Ctrl) && FMultiSelect) SelectAll();
        return;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: break;
    default: return;
    }
    // An arrow key counts as used even when the current item cannot move any further.
    CanHandle = false;
    const int direction = (Key == VK_LEFT || Key == VK_UP) ? -1 : 1;
    // In rows, Up and Down go to another line, while Left and Right step to a neighbour; in
    // columns it is the other way round. Crossing a line means as many steps as a line has items,
    // so with 3 per row Down goes from 4 to 7.
    const bool acrossLines = ((Key == VK_LEFT || Key == VK_RIGHT) && FSelectLineIsColumn) ||
                             ((Key == VK_UP || Key == VK_DOWN) && !FSelectLineIsColumn);
    const int steps = acrossLines && FSelectLineItemCount > 1 ? FSelectLineItemCount : 1;
    const int c = FItemIndex;
    int t = c;
    // Steps count visible items only, because hidden ones take no place in a line: from 4 with
    // item 6 hidden, three steps end at 8. Near the end of the list the walk stops at the last
    // visible item it reached.
    for (int s = 0; s < steps; ++s) {
        int next = t + direction;
        while (next >= 0 && next < count && !FVisible[static_cast<size_t>(next)]) next += direction;
        if (next < 0 || next >= count) break;
        t = next;
    }
    if (t == c || t < 0 || t >= count) return;
    if (!Shift.Contains(Ui::ShiftKey::Shift) || !FMultiSelect) {
        SetItemIndex(t);
        if (OnItemSelect) OnItemSelect(this);
        return;
    }
    // With Shift, a target that is not selected yet means the selection grows; one already
    // selected means the user is going back and it shrinks.
    const bool b = !FSelected[static_cast<size_t>(t)];
    if (FKeyboardUpDownSelectRow && acrossLines) {
        // Takes in the whole stretch between the lines. Going from 2 to an unselected 5 selects 2
        // to 5; going back to 2 deselects 5, 4 and 3 and keeps 2.
        if (c >= 0)
            for (int i = c; i != t; i += t > c ? 1 : -1) FSelected[static_cast<size_t>(i)] = b;
        FSelected[static_cast<size_t>(t)] = true;
    } else if (b) {
        FSelected[static_cast<size_t>(t)] = true;
    } else if (c >= 0) {
        // On the way back the item just left loses its selection, so with 3, 4 and 5 selected,
        // moving from 5 to 4 leaves 3 and 4.
        FSelected[static_cast<size_t>(c)] = false;
    }
    // Set directly, because SetItemIndex would drop the rest of the selection. Redrawing and
    // scrolling into view therefore have to be done here.
    FItemIndex = t;
    RedrawIfReady();
    ScrollIntoView(t);
    if (OnItemSelect) OnItemSelect(this);
}

// --- FXCustomLinearDrawList -----------------------------------------------------------------------------------

FXCustomLinearDrawList::FXCustomLinearDrawList(Ui::Component* Owner) : FXDrawList(Owner) {}

const Ui::ClassInfo& FXCustomLinearDrawList::StaticClass() {
    using C = FXCustomLinearDrawList;
    static const Ui::ClassInfo info = Ui::ClassBuilder<C>(L"FXCustomLinearDrawList", &FXDrawList::StaticClass())
                                          .Enumeration(L"Orientation", &C::Orientation, &C::SetOrientation)
                                          .Integer(L"ItemWidth", &C::ItemWidth, &C::SetItemWidth)
                                          .Integer(L"ItemHeight", &C::ItemHeight, &C::SetItemHeight)
                                          .Boolean(L"Wrap", &C::Wrap, &C::SetWrap)
                                          .Integer(L"SpacingRow", &C::SpacingRow, &C::SetSpacingRow)
                                          .Integer(L"SpacingColumn", &C::SpacingColumn, &C::SetSpacingColumn)
                                          .Enumeration(L"JustifyContent", &C::JustifyContent, &C::SetJustifyContent)
                                          .Boolean(L"FullLine", &C::FullLine, &C::SetFullLine)
                                          .Build();
    return info;
}

void FXCustomLinearDrawList::Changed() { RefreshRectsAndDraw(); }

void FXCustomLinearDrawList::SetOrientation(FXOrientation Value) {
    FLayout.Orientation = Value;
    Changed();
}
void FXCustomLinearDrawList::SetItemWidth(int Value) {
    // Sizes of 0 or less are refused, since LayoutLinearItems places nothing with them.
    if (Value <= 0 || Value == FLayout.ItemWidth) return;
    FLayout.ItemWidth = Value;
    Changed();
}
void FXCustomLinearDrawList::SetItemHeight(int Value) {
    if (Value <= 0 || Value == FLayout.ItemHeight) return;
    FLayout.ItemHeight = Value;
    VerticalBar()->SetSmallChange(Value);
    Changed();
}
void FXCustomLinearDrawList::SetWrap(bool Value) {
    FWrap = Value;
    Changed();
}
void FXCustomLinearDrawList::SetSpacingRow(int Value) {
    FLayout.SpacingRow = Value;
    Changed();
}
void FXCustomLinearDrawList::SetSpacingColumn(int Value) {
    FLayout.SpacingColumn = Value;
    Changed();
}
void FXCustomLinearDrawList::SetJustifyContent(FXContentJustify Value) {
    FLayout.JustifyContent = Value;
    Changed();
}
void FXCustomLinearDrawList::SetFullLine(bool Value) {
    FLayout.FullLine = Value;
    Changed();
}

void FXCustomLinearDrawList::LayoutItems(const RECT& Client) {
    const FXLinearLayoutResult result = LayoutLinearItems(FLayout, Client, FVisible, FRects);
    // HandleKeyDown needs the items per line and the direction of the lines to know how far an
    // arrow key moves, so both are stored with each layout.
    FSelectLineItemCount = result.LineItemCount;
    FSelectLineIsColumn = result.LineIsColumn;
    FActualSize = result.ActualSize;
    HorizontalBar()->SetSmallChange(FLayout.ItemWidth + FLayout.SpacingColumn);
    VerticalBar()->SetSmallChange(FLayout.ItemHeight + FLayout.SpacingRow);
}

void FXCustomLinearDrawList::ScaleChanged(float Scaling) {
    // Rounds to the nearest pixel, so 30 at a factor of 1.25 becomes 38. Item sizes stay at least
    // 1, which keeps the layout working at very small factors. The fields are written directly, so
    // there is no new layout after each value.
    auto scaled = [Scaling](int v) { return static_cast<int>(std::lround(v * Scaling)); };
    FLayout.ItemWidth = std::max(1, scaled(FLayout.ItemWidth));
    FLayout.ItemHeight = std::max(1, scaled(FLayout.ItemHeight));
    FLayout.SpacingRow = scaled(FLayout.SpacingRow);
    FLayout.SpacingColumn = scaled(FLayout.SpacingColumn);
    // The font and side values too: items of a larger size with text of the old one would not be scaled.
    FXDrawList::ScaleChanged(Scaling);
}

// --- FXLinearStringsList -----------------------------------------------------------------------------------------

FXLinearStringsList::FXLinearStringsList(Ui::Component* Owner) : FXCustomLinearDrawList(Owner) {
    SetFullLine(true);
    SetItemHeight(40);
    // The margins are applied only when an item is drawn, so a change needs a repaint but no
    // layout.
    ItemMargins().OnChange = [this](Ui::Persistent*) { RedrawIfReady(); };
}

const Ui::ClassInfo& FXLinearStringsList::StaticClass() {
    using C = FXLinearStringsList;
    static const Ui::ClassInfo info = Ui::ClassBuilder<C>(L"FXLinearStringsList", &FXCustomLinearDrawList::StaticClass())
                                          .String(L"Items", &C::ItemsText, &C::SetItemsText)
                                          .Object(L"ItemMargins", [](C& c) { return &c.ItemMargins(); })
                                          .Build();
    return info;
}

void FXLinearStringsList::SetItems(const std::vector<std::wstring>& Value) {
    // The strings are replaced before the count is set, because a change of count may already
    // redraw. With the same count SetItemCount does nothing and the selection stays, so the redraw
    // below is what brings up the new texts.
    FItems = Value;
    SetItemCount(static_cast<int>(FItems.size()));
    RedrawIfReady();
}

std::wstring FXLinearStringsList::ItemsText() const {
    std::wstring text;
    for (size_t i = 0; i < FItems.size(); ++i) text += (i ? L"\r\n" : L"") + FItems[i];
    return text;
}

// Splits at CR LF, a single CR or a single LF. An empty line in the middle becomes an empty item,
// so "a", two line feeds and "b" give three items, while a break at the very end adds none. Empty
// text gives an empty list.
void FXLinearStringsList::SetItemsText(const std::wstring& Value) {
    std::vector<std::wstring> lines;
    size_t start = 0;
    while (start < Value.size()) {
        size_t end = Value.find_first_of(L"\r\n", start);
        if (end == std::wstring::npos) end = Value.size();
        lines.push_back(Value.substr(start, end - start));
        // Steps over the LF of a CR LF pair, which would otherwise count as a second break and add
        // an empty item.
        if (end < Value.size() && Value[end] == L'\r' && end + 1 < Value.size() && Value[end + 1] == L'\n') ++end;
        start = end + 1;
    }
    SetItems(lines);
}

void FXLinearStringsList::DrawItem(int Index, RECT Rect, Ui::Canvas& Canvas) {
    // Fills the background and runs the draw events first, so the text ends up on top of them.
    FXCustomLinearDrawList::DrawItem(Index, Rect, Canvas);
    if (Index < 0 || Index >= static_cast<int>(FItems.size())) return;
    Canvas.Font().Assign(Font());
    Canvas.Font().SetColor(DrawColors().ForeGround());
    Canvas.Brush().SetStyle(Ui::BrushStyle::Clear);
    RECT r = FItemMargins.RectangleInflate(Rect);
    // Without prefix handling an ampersand is drawn as it stands; text too long for the line ends
    // in an ellipsis.
    Canvas.TextRect(r, FItems[static_cast<size_t>(Index)], DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

std::wstring FXLinearStringsList::ItemAccessibleName(int Index) {
    return Index >= 0 && static_cast<size_t>(Index) < FItems.size() ? FItems[static_cast<size_t>(Index)] : std::wstring();
}

void RegisterListsClasses() {
    Ui::RegisterClass<FXDrawList>();
    Ui::RegisterClass<FXCustomLinearDrawList>();
    Ui::RegisterClass<FXLinearStringsList>();
}

}  // namespace Wisp
