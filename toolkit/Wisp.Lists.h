#pragma once
// Owner-drawn item views. FXDrawList knows only how many items there are and where each one lies;
// it paints, scrolls (two bars of its own, animated wheel scrolling), tracks hover, selection and
// keyboard navigation, and leaves each item's content to a subclass or to OnDrawItem.
// FXCustomLinearDrawList lays the items out in rows (Vertical) or columns (Horizontal) that wrap,
// justified like a flexible box; FXLinearStringsList shows the lines of a string list that way.
#include "Wisp.Colors.h"
#include "Wisp.Controls.h"
#include <windows.h>
#include <cstdint>
#include <string>
#include <vector>

namespace Wisp {

class FXIntAnim;

// The scroll bar of a draw list: a thin track with a draggable thumb; it never takes the focus.
class FXDrawListScrollBar : public FXWindowsControl {
public:
    explicit FXDrawListScrollBar(Ui::Component* Owner);
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    FXOrientation Orientation() const { return FOrientation; }
    void SetOrientation(FXOrientation Value);
    std::int64_t Value() const { return FValue; }
    // Clamped to Min..Max; raises OnChangeValue when it changes.
    void SetValue(std::int64_t Value);
    std::int64_t Min() const { return FMin; }
    void SetMin(std::int64_t Value);
    std::int64_t Max() const { return FMax; }
    void SetMax(std::int64_t Value);
    int SmallChange() const { return FSmallChange; }
    void SetSmallChange(int Value) { FSmallChange = Value; }
    RECT ThumbRect() const;

    // A change by the user (dragging or clicking the track).
    Ui::NotifyEvent OnChange;
    // Any change of Value.
    Ui::NotifyEvent OnChangeValue;
    LRESULT WndProc(UINT Message, WPARAM wParam, LPARAM lParam) override;

protected:
    void UpdateColors() override;
    void PaintBuffer() override;
    void MouseDown(Ui::MouseButton Button, Ui::ShiftState Shift, int X, int Y) override;
    void MouseMove(Ui::ShiftState Shift, int X, int Y) override;
    void MouseUp(Ui::MouseButton Button, Ui::ShiftState Shift, int X, int Y) override;

private:
    void DragTo(int X, int Y);
    FXOrientation FOrientation = FXOrientation::Vertical;
    std::int64_t FValue = 0, FMin = 0, FMax = 0;
    int FSmallChange = 1;
    bool FDragging = false;
    int FGrab = 0;
    FXColor FTrack = 0, FThumb = 0;
};

// The linear layout on its own, for the lists and their tests. Items run along a line (left to right
// for Vertical, top to bottom for Horizontal) and wrap into the next line. Hidden items keep their
// previous rectangle (taken from Rects, which must have one entry per item).
struct FXLinearLayout {
    FXOrientation Orientation = FXOrientation::Vertical;
    int ItemWidth = 150, ItemHeight = 100;
    int SpacingRow = 8, SpacingColumn = 8;
    FXContentJustify JustifyContent = FXContentJustify::Start;
    bool FullLine = false;
};
struct FXLinearLayoutResult {
    int LineItemCount = 1;      // items per line
    bool LineIsColumn = false;  // the lines are columns (Horizontal)
    SIZE ActualSize{};          // item size after stretching
};
FXLinearLayoutResult LayoutLinearItems(const FXLinearLayout& Layout, const RECT& Client, const std::vector<bool>& Visible,
                                       std::vector<RECT>& Rects);

class FXDrawList : public FXWindowsControl {
public:
    explicit FXDrawList(Ui::Component* Owner);
    ~FXDrawList() override;
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    FXCompleteColorSets& CustomColors() { return FCustomColors; }
    FXBackgroundColor BackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(FXBackgroundColor Value);
    FXBackgroundColor BackgroundColorItems() const { return FBackgroundColorItems; }
    void SetBackgroundColorItems(FXBackgroundColor Value);
    const std::wstring& NoItemsOutputText() const { return FNoItemsOutputText; }
    void SetNoItemsOutputText(const std::wstring& Value);
    bool ShowScrollbars() const { return FShowScrollbars; }
    void SetShowScrollbars(bool Value);
    bool NoOutOfBoundsDraw() const { return FNoOutOfBoundsDraw; }
    void SetNoOutOfBoundsDraw(bool Value) { FNoOutOfBoundsDraw = Value; }
    int ScrollExtendX() const { return FScrollExtendX; }
    void SetScrollExtendX(int Value);
    int ScrollExtendY() const { return FScrollExtendY; }
    void SetScrollExtendY(int Value);
    bool HandleScrolling() const { return FHandleScrolling; }
    void SetHandleScrolling(bool Value) { FHandleScrolling = Value; }
    bool ScrollAnimation() const { return FScrollAnimation; }
    void SetScrollAnimation(bool Value) { FScrollAnimation = Value; }
    bool DefaultDraw() const { return FDefaultDraw; }
    void SetDefaultDraw(bool Value);
    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool Value) { FMultiSelect = Value; }
    bool CanDeselect() const { return FCanDeselect; }
    void SetCanDeselect(bool Value) { FCanDeselect = Value; }
    int OpacityHover() const { return FOpacityHover; }
    void SetOpacityHover(int Value);
    int OpacitySelected() const { return FOpacitySelected; }
    void SetOpacitySelected(int Value);
    bool KeyboardNavigation() const { return FKeyboardNavigation; }
    void SetKeyboardNavigation(bool Value) { FKeyboardNavigation = Value; }
    bool KeyboardUpDownSelectRow() const { return FKeyboardUpDownSelectRow; }
    void SetKeyboardUpDownSelectRow(bool Value) { FKeyboardUpDownSelectRow = Value; }

    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int Value);
    int ItemIndexHover() const { return FItemIndexHover; }
    void SetItemIndexHover(int Value);
    POINT ItemHoverLocalPosition() const { return FItemHoverLocalPosition; }
    int ItemCount() const { return GetItemCount(); }
    void SetItemCount(int Value);
    bool ItemSelected(int Index) const { return FSelected[static_cast<size_t>(Index)]; }
    void SetItemSelected(int Index, bool Value);
    bool ItemInBounds(int Index) const { return GetInBounds(Index); }
    RECT ItemRect(int Index) const { return GetItemRect(Index); }
    RECT ItemDisplayRect(int Index) const { return GetItemDisplayRect(Index); }
    bool ItemVisible(int Index) const { return FVisible[static_cast<size_t>(Index)]; }
    void SetItemVisible(int Index, bool Value);
    // The client rectangle less the scroll bars' room.
    RECT DrawRect() const { return FDrawRect; }
    FXDrawListScrollBar* HorizontalBar() const { return FHorzBar; }
    FXDrawListScrollBar* VerticalBar() const { return FVertBar; }
    int SelectLineItemCount() const { return FSelectLineItemCount; }
    bool SelectLineIsColumn() const { return FSelectLineIsColumn; }

    int SelectedItemCount() const;
    std::vector<int> GetSelectedItems() const;
    void SetVisibility(const std::vector<int>& Items, bool Visible, bool Clear);
    virtual void ClearSelection();
    virtual void ClearHidden();
    virtual void SelectAll();
    void ResetView();
    // Scrolls so that the item's display rectangle lies inside the client rectangle.
    void ScrollIntoView(int Index);

    FXColor Background() override;
    bool WantsKey(WORD Key) override;

    Ui::NotifyEvent OnItemClick, OnItemDoubleClick, OnItemHover, OnItemSelect, OnAfterDrawItems;
    FXControlOnDrawRectIndex OnDrawItem;
    FXControlOnDrawRectIndexDrawDefault OnBeforeDrawItem;

    // A list whose items are its simple elements; an item's default action selects and clicks it.
    int AccessibleChildCount() override { return ItemCount(); }
    Ui::AccessibleElement AccessibleChild(int Index) override;
    void AccessibleDoChildAction(int Index) override;
    int AccessibleFocusedChild() override { return FItemIndex; }

protected:
    // Named by the label before it, else by its tooltip.
    std::wstring DefaultAccessibleName() override;
    long DefaultAccessibleRole() override;
    // What a screen reader calls item Index; the base list knows no texts.
    virtual std::wstring ItemAccessibleName(int Index) { (void)Index; return {}; }
    virtual FXColor ItemColor(int Index);
    virtual void DrawItem(int Index, RECT Rect, Ui::Canvas& Canvas);
    virtual void DrawNoItemsText();
    virtual void ItemsChanged() {}
    virtual bool GetInBounds(int Index) const;
    virtual int GetItemCount() const { return static_cast<int>(FRects.size()); }
    virtual RECT GetItemDisplayRect(int Index) const;
    virtual RECT GetItemRect(int Index) const { return FRects[static_cast<size_t>(Index)]; }
    virtual void AfterItems();
    // Places the items (FRects) inside Client; the base class leaves them where they are.
    virtual void LayoutItems(const RECT& Client) { (void)Client; }

    void UpdateColors() override;
    void RecalculateRects() override;
    void PaintBuffer() override;
    void Resize() override;
    void MouseMove(Ui::ShiftState Shift, int X, int Y) override;
    void MouseLeave() override;
    void MouseDown(Ui::MouseButton Button, Ui::ShiftState Shift, int X, int Y) override;
    void Click() override;
    void DblClick() override;
    bool MouseWheel(Ui::ShiftState Shift, int WheelDelta, POINT MousePos) override;
    void HandleKeyDown(bool& CanHandle, WORD Key, Ui::ShiftState Shift) override;
    void DisableAllAnimations() override;

    FXCompleteColorSet& DrawColors() { return FDrawColors; }
    std::vector<RECT> FRects;
    std::vector<bool> FVisible;
    std::vector<bool> FSelected;
    int FSelectLineItemCount = 1;
    bool FSelectLineIsColumn = false;

private:
    struct Shown {
        int Index;
        RECT Display;
    };
    void PlaceBars();
    void StopAnimations();
    void AnimateBy(bool Vertical, int Amount);
    void SelectOnly(int Index);
    void RedrawWhenReady();

    FXCompleteColorSets FCustomColors{this};
    FXCompleteColorSet FDrawColors;
    FXBackgroundColor FBackgroundColor = FXBackgroundColor::Background;
    FXBackgroundColor FBackgroundColorItems = FXBackgroundColor::Content;
    std::wstring FNoItemsOutputText;
    bool FShowScrollbars = true;
    bool FNoOutOfBoundsDraw = true;
    int FScrollExtendX = 100, FScrollExtendY = 100;
    bool FHandleScrolling = true;
    bool FScrollAnimation = true;
    bool FDefaultDraw = true;
    bool FMultiSelect = false;
    bool FCanDeselect = false;
    int FOpacityHover = 35, FOpacitySelected = 75;
    bool FKeyboardNavigation = true;
    bool FKeyboardUpDownSelectRow = true;
    int FItemIndex = -1;
    int FItemIndexHover = -1;
    POINT FItemHoverLocalPosition{};
    RECT FDrawRect{};
    std::vector<Shown> FShown;
    FXDrawListScrollBar* FHorzBar = nullptr;
    FXDrawListScrollBar* FVertBar = nullptr;
    FXIntAnim* FAnimX = nullptr;
    FXIntAnim* FAnimY = nullptr;
};

class FXCustomLinearDrawList : public FXDrawList {
public:
    explicit FXCustomLinearDrawList(Ui::Component* Owner);
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    FXOrientation Orientation() const { return FLayout.Orientation; }
    void SetOrientation(FXOrientation Value);
    int ItemWidth() const { return FLayout.ItemWidth; }
    void SetItemWidth(int Value);
    int ItemHeight() const { return FLayout.ItemHeight; }
    void SetItemHeight(int Value);
    // Kept for layouts; lines always wrap.
    bool Wrap() const { return FWrap; }
    void SetWrap(bool Value);
    int SpacingRow() const { return FLayout.SpacingRow; }
    void SetSpacingRow(int Value);
    int SpacingColumn() const { return FLayout.SpacingColumn; }
    void SetSpacingColumn(int Value);
    FXContentJustify JustifyContent() const { return FLayout.JustifyContent; }
    void SetJustifyContent(FXContentJustify Value);
    bool FullLine() const { return FLayout.FullLine; }
    void SetFullLine(bool Value);
    SIZE ActualSize() const { return FActualSize; }

protected:
    void LayoutItems(const RECT& Client) override;
    void ScaleChanged(float Scaling) override;

private:
    void Changed();
    FXLinearLayout FLayout;
    bool FWrap = true;
    SIZE FActualSize{150, 100};
};

class FXLinearStringsList : public FXCustomLinearDrawList {
public:
    explicit FXLinearStringsList(Ui::Component* Owner);
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    const std::vector<std::wstring>& Items() const { return FItems; }
    // Copies the lines; the item count follows the line count.
    void SetItems(const std::vector<std::wstring>& Value);
    // The lines as one text, separated by line breaks (the layouts' form of Items).
    std::wstring ItemsText() const;
    void SetItemsText(const std::wstring& Value);
    FXSideValues& ItemMargins() { return FItemMargins; }

protected:
    void DrawItem(int Index, RECT Rect, Ui::Canvas& Canvas) override;
    std::wstring ItemAccessibleName(int Index) override;

private:
    std::vector<std::wstring> FItems;
    FXSideValues FItemMargins{this};
};

void RegisterListsClasses();

}  // namespace Wisp
