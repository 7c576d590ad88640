/*
 * Draws text in a control and, with AutoSize on, fits the control to that text. The setters skip
 * unchanged values, then measure again or repaint. All automatic sizing runs through
 * UpdateAutoSize, which the change hooks call once CanAutoSize finds a parent and no loading in
 * progress. For painting, UpdateColors fills FDrawColors, RecalculateRects fills FTextRect, and
 * PaintBuffer reads both. TextFlags serves drawing and the measuring of wrapped text, so both
 * break lines by the same options.
 */
#include "Wisp.TextBox.h"
#include <windows.h>
#include <oleacc.h>
#include "Wisp.ThemeManager.h"
#include "Ui.Layout.h"

namespace Wisp {

long FXCustomTextBox::DefaultAccessibleRole() { return ROLE_SYSTEM_STATICTEXT; }
// Adds to the inherited state bits instead of replacing them.
long FXCustomTextBox::AccessibleState() { return FXWindowsControl::AccessibleState() | STATE_SYSTEM_READONLY; }

const Ui::ClassInfo& FXCustomTextBox::StaticClass() {
    // Built once, on the first call. Streamed or edited values go through the setters named here,
    // so they get the same measuring and redrawing as values set in code.
    static const Ui::ClassInfo info =
        Ui::ClassBuilder<FXCustomTextBox>(L"FXCustomTextBox", &FXWindowsControl::StaticClass())
            .String(L"Text", &FXCustomTextBox::Text, &FXCustomTextBox::SetText)
            .Object(L"CustomColors", [](FXCustomTextBox& c) { return &c.CustomColors(); })
            .Boolean(L"UseAccentAsForeground", &FXCustomTextBox::UseAccentAsForeground, &FXCustomTextBox::SetUseAccentAsForeground)
            .Enumeration(L"LayoutHorizontal", &FXCustomTextBox::LayoutHorizontal, &FXCustomTextBox::SetLayoutHorizontal)
            .Enumeration(L"LayoutVertical", &FXCustomTextBox::LayoutVertical, &FXCustomTextBox::SetLayoutVertical)
            .Integer(L"InnerMargin", &FXCustomTextBox::InnerMargin, &FXCustomTextBox::SetInnerMargin)
            .Boolean(L"AutoSize", &FXCustomTextBox::AutoSize, &FXCustomTextBox::SetAutoSize)
            .Boolean(L"WordWrap", &FXCustomTextBox::WordWrap, &FXCustomTextBox::SetWordWrap)
            .Boolean(L"ShowAccelChar", &FXCustomTextBox::ShowAccelChar, &FXCustomTextBox::SetShowAccelChar)
            .Boolean(L"Elipsis", &FXCustomTextBox::Elipsis, &FXCustomTextBox::SetElipsis)
            .Build();
    return info;
}

const Ui::ClassInfo& FXTextBox::StaticClass() {
    static const Ui::ClassInfo info = Ui::ClassBuilder<FXTextBox>(L"FXTextBox", &FXCustomTextBox::StaticClass()).Build();
    return info;
}

// AutoSize starts on, but CanAutoSize holds it back until there is a parent, so 180 by 30 is the
// size until then. A hook raised from here runs this class's version, not one from a derived
// class.
FXCustomTextBox::FXCustomTextBox(Ui::Component* Owner) : FXWindowsControl(Owner) {
    SetAutoFocusLine(true);
    SetTabStop(false);
    SetBounds(Left(), Top(), 180, 30);
    SetText(L"Hello World");
}

// A colour change cannot alter the text's size, so a redraw is enough.
void FXCustomTextBox::SetUseAccentAsForeground(bool Value) {
    if (Value == FUseAccent) return;
    FUseAccent = Value;
    RedrawIfReady();
}

void FXCustomTextBox::SetLayoutHorizontal(TLayout Value) {
    if (Value == FLayoutHorizontal) return;
    FLayoutHorizontal = Value;
    RefreshRectsAndDraw();
}

void FXCustomTextBox::SetLayoutVertical(TLayout Value) {
    if (Value == FLayoutVertical) return;
    FLayoutVertical = Value;
    RefreshRectsAndDraw();
}

void FXCustomTextBox::SetInnerMargin(int Value) {
    if (Value == FInnerMargin) return;
    FInnerMargin = Value;
    // Measured before the rectangles are refreshed, so that FTextRect is taken from the new
    // bounds.
    if (CanAutoSize()) UpdateAutoSize();
    RefreshRectsAndDraw();
}

void FXCustomTextBox::SetAutoSize(bool Value) {
    if (Value == FAutoSize) return;
    FAutoSize = Value;
    // The else branch also covers AutoSize turned on while loading or without a parent. Turning it
    // off keeps the current bounds.
    if (CanAutoSize()) UpdateAutoSize();
    else RefreshRectsAndDraw();
}

void FXCustomTextBox::SetWordWrap(bool Value) {
    if (Value == FWordWrap) return;
    FWordWrap = Value;
    if (CanAutoSize()) UpdateAutoSize();
    RefreshRectsAndDraw();
}

void FXCustomTextBox::SetShowAccelChar(bool Value) {
    if (Value == FShowAccelChar) return;
    FShowAccelChar = Value;
    RefreshRectsAndDraw();
}

void FXCustomTextBox::SetElipsis(bool Value) {
    if (Value == FElipsis) return;
    FElipsis = Value;
    RefreshRectsAndDraw();
}

// Each layout property adds exactly one alignment flag for its axis; the other options are added
// independently.
FXTextFlags FXCustomTextBox::TextFlags() const {
    FXTextFlags flags;
    if (FWordWrap) {
        flags.Include(FXTextFlag::WordWrap);
        flags.Include(FXTextFlag::NoClip);
    }
    if (FElipsis) flags.Include(FXTextFlag::TrimCutoff);
    if (FShowAccelChar) flags.Include(FXTextFlag::ShowAccelChar);
    switch (FLayoutHorizontal) {
    case TLayout::Beginning: flags.Include(FXTextFlag::Left); break;
    case TLayout::Center: flags.Include(FXTextFlag::Center); break;
    case TLayout::Ending: flags.Include(FXTextFlag::Right); break;
    }
    switch (FLayoutVertical) {
    case TLayout::Beginning: flags.Include(FXTextFlag::Top); break;
    case TLayout::Center: flags.Include(FXTextFlag::VerticalCenter); break;
    case TLayout::Ending: flags.Include(FXTextFlag::Bottom); break;
    }
    return flags;
}

void FXCustomTextBox::UpdateColors() {
    FDrawColors.Assign(ThemeManager().SystemColor());
    // Custom colours go over the theme's, so this must follow the Assign.
    if (FCustomColors.Enabled()) FDrawColors.LoadFrom(FCustomColors, ThemeManager().DarkTheme());
}

void FXCustomTextBox::RecalculateRects() {
    FTextRect = ClientRect();
    FDrawOffset = POINT{0, 0};
}

// The background goes down first, the text over it, and the inherited painting last.
void FXCustomTextBox::PaintBuffer() {
    SetColor(FDrawColors.BackGround());
    PaintBackground(false);
    Ui::Canvas& c = Buffer();
    c.Font().Assign(Font());
    c.Font().SetColor(FUseAccent ? ThemeManager().AccentColor() : FDrawColors.ForeGround());
    c.Brush().SetStyle(Ui::BrushStyle::Clear);
    // A copy, so that the offset does not pile up in FTextRect from one paint to the next.
    RECT r = FTextRect;
    ::OffsetRect(&r, FDrawOffset.x, FDrawOffset.y);
    NoteTextFit(*this, DrawTextRect(c, r, Text(), TextFlags(), FInnerMargin));
    FXWindowsControl::PaintBuffer();
}

void FXCustomTextBox::UpdateAutoSize() {
    // SetBounds below can come back here through Sized; FSizing ends that recursion. With Client
    // alignment the parent decides both dimensions, so there is nothing to fit.
    if (FSizing || Align() == Ui::Align::Client) return;
    FSizing = true;
    // A one-pixel bitmap is enough: it only lends a canvas to measure the font on.
    Ui::Bitmap probe(1, 1);
    Ui::Canvas& c = probe.Canvas();
    c.Font().Assign(Font());
    int width = 0, height = 0;
    if (FWordWrap) {
        // The current client area is the limit for wrapping, so the present width decides how many
        // lines there are.
        const RECT measured = MeasureTextRect(c, ClientRect(), Text(), TextFlags(), FInnerMargin);
        width = RectWidth(measured);
        height = RectHeight(measured);
    } else {
        // Empty text borrows the height of "|", so the box stays one line high while its text
        // width is 0.
        const SIZE size = c.TextExtent(Text().empty() ? std::wstring_view(L"|") : std::wstring_view(Text()));
        width = Text().empty() ? 0 : size.cx;
        height = size.cy;
    }
    // The inset is part of the box: without it the text would be cut by twice the margin.
    width += 2 * FInnerMargin;
    height += 2 * FInnerMargin;
    // Adds what lies between the outer bounds and the content: a width of 180 around a content
    // width of 170 adds 10.
    const RECT content = ContentRect();
    width += Width() - RectWidth(content);
    height += Height() - RectHeight(content);

    // An aligned control keeps the dimension its parent stretches, and only the other one follows
    // the text.
    switch (Align()) {
    case Ui::Align::Top:
    case Ui::Align::Bottom: width = Width(); break;
    case Ui::Align::Left:
    case Ui::Align::Right: height = Height(); break;
    default: break;
    }
    int left = Left(), top = Top();
    const int dw = width - Width(), dh = height - Height();
    // Shrinking from 180 to 100 gives dw = -80: a centred text moves left by +40, an ending one by
    // +80, which keeps its right edge in place.
    if (FLayoutHorizontal == TLayout::Center) left -= dw / 2;
    else if (FLayoutHorizontal == TLayout::Ending) left -= dw;
    if (FLayoutVertical == TLayout::Center) top -= dh / 2;
    else if (FLayoutVertical == TLayout::Ending) top -= dh;
    if (dw != 0 || dh != 0) SetBounds(left, top, width, height);
    FSizing = false;
}

void FXCustomTextBox::TextChanged() {
    FXWindowsControl::TextChanged();
    if (CanAutoSize()) UpdateAutoSize();
    RefreshRectsAndDraw();
}

void FXCustomTextBox::FontChanged() {
    if (CanAutoSize()) UpdateAutoSize();
    RecalculateRects();
    Redraw();
}

// A size given from outside is fitted to the text again.
void FXCustomTextBox::Sized() {
    FXWindowsControl::Sized();
    if (CanAutoSize()) UpdateAutoSize();
}

// These margins can change the content rectangle, and with it the difference UpdateAutoSize adds.
void FXCustomTextBox::InnerMarginsChanged() {
    FXWindowsControl::InnerMarginsChanged();
    if (CanAutoSize()) UpdateAutoSize();
}

void FXCustomTextBox::PaddingChanged() {
    FXWindowsControl::PaddingChanged();
    if (CanAutoSize()) UpdateAutoSize();
}

void FXCustomTextBox::ComponentCreated() {
    if (CanAutoSize()) UpdateAutoSize();
    FXWindowsControl::ComponentCreated();
}

// CanAutoSize refuses while loading, so the size is caught up with here, after the base class has
// finished its part.
void FXCustomTextBox::Loaded() {
    FXWindowsControl::Loaded();
    if (CanAutoSize()) UpdateAutoSize();
}

void RegisterTextBoxClasses() {
    Ui::RegisterClass<FXTextBox>();
}

}  // namespace Wisp
