/*
 * Implements a themed push button that paints itself into a buffer, animates between interaction
 * states and acts on clicks according to its kind. Setters store a value and then ask for a new
 * layout, new colours or a plain redraw, depending on what the value affects. UpdateColors and
 * RecalculateRects turn the settings and the theme into cached colours and rectangles, and
 * PaintBuffer draws from those caches. Mouse, keyboard, repeat timer and accessibility actions
 * meet in Click, whose handlers may destroy the button, so code that goes on after them tests a
 * liveness token first. Two class descriptions publish the properties by name.
 */
#include "Wisp.Button.h"
#include "Wisp.Animation.Component.h"
#include "Wisp.Graphics.h"
#include "Wisp.IconGlyphs.h"
#include "Wisp.ThemeManager.h"
#include "Core.Handles.h"
#include "Ui.Forms.h"
#include "Ui.Layout.h"
#include "Ui.Timers.h"
#include <windows.h>
#include <oleacc.h>
#include <shellapi.h>
#include <algorithm>
#include <cmath>
#include <optional>

namespace Wisp {

namespace {

// Replaces the three channels by their average, which keeps rough brightness and drops the hue.
// UpdateColors uses it for the disabled look.
FXColor Grey(FXColor Color) {
    const int average = ColorChannelAverage(ResolveColor(Color));
    return MakeColor(average, average, average);
}

// Text metrics in a font, without needing a window or a drawn buffer.
template <typename F>
auto MeasureInFont(const Ui::Font& Font, F&& Measure) {
    // A memory DC compatible with the screen is enough for font metrics. It is declared before the
    // canvas so that the canvas, which draws on it, is destroyed first.
    Core::unique_hdc dc(::CreateCompatibleDC(nullptr));
    Ui::Canvas canvas(dc.Get());
    canvas.Font().Assign(Font);
    return Measure(canvas);
}

}  // namespace

// --- Layout -----------------------------------------------------------------------------------------

FXButtonLayout LayoutButtonCaption(const FXButtonLayoutInput& In) {
    // Works in caption coordinates and returns early for the no-icon and the side-icon cases, so
    // the code after those returns deals with an icon above or below the text. The icon gets an
    // exact rectangle, while the text gets a rectangle plus alignment flags that the drawing call
    // applies inside it.
    FXButtonLayout out;
    const RECT c = In.Caption;
    const int W = RectWidth(c), H = RectHeight(c);
    // Without an icon the text owns the whole caption and the flags do the alignment. The image
    // rectangle collapses to an empty one at the top left corner.
    if (!In.HasIcon) {
        out.Text = c;
        out.Image = RECT{c.left, c.top, c.left, c.top};
        if (In.WordWrap) out.Flags.Include(FXTextFlag::WordWrap);
        out.Flags.Include(In.LayoutHorizontal == TLayout::Beginning ? FXTextFlag::Left
                          : In.LayoutHorizontal == TLayout::Center  ? FXTextFlag::Center
                                                                    : FXTextFlag::Right);
        out.Flags.Include(In.LayoutVertical == TLayout::Beginning ? FXTextFlag::Top
                          : In.LayoutVertical == TLayout::Center  ? FXTextFlag::VerticalCenter
                                                                  : FXTextFlag::Bottom);
        return out;
    }
    // The icon is a square whose side follows the font: a line height of 16 at scale 1.25 gives 20
    // pixels.
    const int f = static_cast<int>(std::lround(In.LineHeight * In.ImageScale));
    if (In.WordWrap) out.Flags.Include(FXTextFlag::WordWrap);
    // Both rectangles start as the full caption, and each branch below overwrites just the edges
    // it needs. Beside an icon the text therefore keeps the full caption height, and above or
    // below one the full width, which is what gives the alignment flags room to work.
    out.Text = out.Image = c;
    int tw = In.TextWidth;
    if (In.ImageLayout == FXDrawLayout::Left || In.ImageLayout == FXDrawLayout::Right) {
        out.Flags.Include(FXTextFlag::Left);
        int x = c.left;
        // Text that does not fit beside the icon is cut to the remaining width and the pair starts
        // at the left edge whatever the horizontal layout. Otherwise the pair is placed as a
        // block: with W 100, f 20, tw 40 and Center, x is 20, so a left icon covers 20 to 40 and
        // the text 45 to 85.
        if (W - f < tw) {
            tw = W - f;
        } else if (In.LayoutHorizontal == TLayout::Center) {
            x = c.left + static_cast<int>(std::lround((W - tw - f) / 2.0));
        } else if (In.LayoutHorizontal == TLayout::Ending) {
            x = c.left + W - tw - f;
        }
        if (In.ImageLayout == FXDrawLayout::Left) {
            out.Image.left = x;
            out.Text.left = x + f + 5;
        } else {
            out.Text.left = x;
            out.Image.left = x + tw + 5;
        }
        out.Image.right = out.Image.left + f;
        out.Text.right = out.Text.left + tw;
        // The icon is positioned by hand, while the text, still as tall as the caption, gets the
        // matching vertical flag. Both thus follow the same vertical layout.
        switch (In.LayoutVertical) {
        case TLayout::Beginning: out.Image.top = c.top; out.Flags.Include(FXTextFlag::Top); break;
        case TLayout::Center: out.Image.top = c.top + (H - f) / 2; out.Flags.Include(FXTextFlag::VerticalCenter); break;
        case TLayout::Ending: out.Image.top = c.top + H - f; out.Flags.Include(FXTextFlag::Bottom); break;
        }
        out.Image.bottom = out.Image.top + f;
        return out;
    }
    // Estimates the wrapped height by rounding the line count up: a text 250 wide in a caption of
    // 100 needs (250 + 99) / 100 = 3 lines, so 48 pixels at a line height of 16. The test for W
    // guards the division when insets have used up the caption.
    int th = (tw == 0 || W <= 0) ? 0 : In.LineHeight * ((tw + W - 1) / W);
    int y = c.top;
    // When icon and text are too tall together, the text gives up height and the block starts at
    // the top, whatever the vertical layout says.
    if (H - f < th) {
        th = H - f;
    } else if (In.LayoutVertical == TLayout::Center) {
        y = c.top + (H - th - f) / 2;
    } else if (In.LayoutVertical == TLayout::Ending) {
        y = c.top + H - th - f;
    }
    // The vertical flag pulls the text towards the icon: text below an icon starts at its top
    // edge, text above one rests on its bottom edge. The distance between them thus stays the same
    // when the estimated height is larger than the drawn text.
    if (In.ImageLayout == FXDrawLayout::Top) {
        out.Flags.Include(FXTextFlag::Top);
        out.Image.top = y;
        out.Text.top = y + f + 5;
    } else {
        out.Flags.Include(FXTextFlag::Bottom);
        out.Text.top = y;
        out.Image.top = y + th + 5;
    }
    out.Image.bottom = out.Image.top + f;
    out.Text.bottom = out.Text.top + th;
    // The text still spans the caption width, so its flag aligns it, and the icon is moved to the
    // same side by hand.
    switch (In.LayoutHorizontal) {
    case TLayout::Beginning: out.Image.left = c.left; out.Flags.Include(FXTextFlag::Left); break;
    case TLayout::Center: out.Image.left = c.left + (W - f) / 2; out.Flags.Include(FXTextFlag::Center); break;
    case TLayout::Ending: out.Image.left = c.left + W - f; out.Flags.Include(FXTextFlag::Right); break;
    }
    out.Image.right = out.Image.left + f;
    return out;
}

// --- FXCustomButton ---------------------------------------------------------------------------------

const Ui::ClassInfo& FXCustomButton::StaticClass() {
    // Built once, on the first call, and kept for the life of the program. The base class
    // description is requested while building, so it exists before this one. Sub-objects such as
    // CustomColors are published by address and have no setter here, so they can be edited in
    // place but not replaced.
    static const Ui::ClassInfo info =
        Ui::ClassBuilder<FXCustomButton>(L"FXCustomButton", &FXWindowsControl::StaticClass())
            .Object(L"CustomColors", [](FXCustomButton& b) { return &b.CustomColors(); })
            .Object(L"CustomButtonColors", [](FXCustomButton& b) { return &b.CustomButtonColors(); })
            .String(L"Text", &FXCustomButton::Text, &FXCustomButton::SetText)
            .Boolean(L"WordWrap", &FXCustomButton::WordWrap, &FXCustomButton::SetWordWrap)
            .Integer(L"Roundness", &FXCustomButton::Roundness, &FXCustomButton::SetRoundness)
            .Boolean(L"Animation", &FXCustomButton::Animation, &FXCustomButton::SetAnimation)
            .Enumeration(L"Detail", &FXCustomButton::Detail, &FXCustomButton::SetDetail)
            .Boolean(L"LeftAccentPill", &FXCustomButton::LeftAccentPill, &FXCustomButton::SetLeftAccentPill)
            .Float(L"LineWidth", &FXCustomButton::LineWidth, &FXCustomButton::SetLineWidth)
            .Object(L"PaddingFill", [](FXCustomButton& b) { return &b.PaddingFill(); })
            .Build();
    return info;
}

FXCustomButton::FXCustomButton(Ui::Component* Owner)
    : FXWindowsControl(Owner),
      FCustomColors(std::make_unique<FXCompleteColorSets>(this)),
      FCustomButtonColors(std::make_unique<FXColorStateSets>(this)),
      FImage(std::make_unique<FXIconSelect>(this)),
      FStateImage(std::make_unique<FXIconSelect>(this)),
      FAnim(std::make_unique<FXIntAnim>(nullptr)) {
    // These calls run before the icon callbacks and the fade are set up, so the initial size
    // cannot reach a half-configured step handler.
    SetAutoFocusLine(true);
    SetBounds(Left(), Top(), 140, 35);
    // Enabling or changing an icon alters the space left for the text, so a redraw alone would
    // paint with outdated rectangles.
    FImage->OnChange = [this](Ui::Persistent*) { RefreshRectsAndDraw(); };
    FStateImage->OnChange = [this](Ui::Persistent*) { RefreshRectsAndDraw(); };
    // The fade runs from 0 to 255 in 0.15 s. The step callback ignores the values it is handed,
    // because FadeStep reads the animation's percentage itself.
    FAnim->SetStartValue(0);
    FAnim->SetEndValue(255);
    FAnim->SetDuration(0.15f);
    FAnim->SetLatencyAdjustments(true);
    FAnim->SetLatencyCanSkipSteps(true);
    FAnim->OnStep = [this](Ui::Component*, int, int) { FadeStep(); };
}

FXCustomButton::~FXCustomButton() {
    // The fade's last handed-off step must not reach a half-destroyed button.
    FAnim->OnStep = nullptr;
    FAnim->Stop();
    // The timer callbacks capture this, so they are detached before the members they use are
    // destroyed. Both timers are created on first use and may still be null.
    if (FStateTimer) FStateTimer->OnTimer = nullptr;
    if (FRepeatTimer) FRepeatTimer->OnTimer = nullptr;
}

// Once the fade no longer runs, PaintBuffer uses the colours of the current state without
// blending.
void FXCustomButton::DisableAllAnimations() { FAnim->Stop(); }

bool FXCustomButton::FadeRunning() const { return FAnim->Running(); }

// UpdateCursor does nothing while the component is loading, so the cursor is brought up to date
// here, after the base class has finished its own part.
void FXCustomButton::Loaded() {
    FXWindowsControl::Loaded();
    UpdateCursor();
}

// Counterpart of the FreeNotification call in SetDropDown: when the menu component is removed, the
// pointer is cleared, so that a later click does not reach a freed object.
void FXCustomButton::Notification(Ui::Component* AComponent, Ui::Operation Operation) {
    FXWindowsControl::Notification(AComponent, Operation);
    if (Operation == Ui::Operation::Remove && AComponent == FDropDown) FDropDown = nullptr;
}

// --- Properties

void FXCustomButton::SetText(const std::wstring& Value) {
    if (Value == FText) return;
    FText = Value;
    RefreshRectsAndDraw();
    NotifyAccessible(EVENT_OBJECT_NAMECHANGE);
}

void FXCustomButton::SetWordWrap(bool Value) {
    if (Value == FWordWrap) return;
    FWordWrap = Value;
    RefreshRectsAndDraw();
}

// A check change affects colours but no rectangles, so there is no new layout. It does not raise
// OnCheck; that event comes from Click.
void FXCustomButton::SetChecked(bool Value) {
    if (Value == FChecked) return;
    FChecked = Value;
    UpdateColors();
    RedrawIfReady();
    NotifyAccessible(EVENT_OBJECT_STATECHANGE);
}

void FXCustomButton::SetImageScale(double Value) {
    if (Value == FImageScale) return;
    FImageScale = Value;
    RefreshRectsAndDraw();
}

void FXCustomButton::SetImageLayout(FXDrawLayout Value) {
    if (Value == FImageLayout) return;
    FImageLayout = Value;
    RefreshRectsAndDraw();
}

void FXCustomButton::SetLayoutVertical(TLayout Value) {
    if (Value == FLayoutVertical) return;
    FLayoutVertical = Value;
    RefreshRectsAndDraw();
}

void FXCustomButton::SetLayoutHorizontal(TLayout Value) {
    if (Value == FLayoutHorizontal) return;
    FLayoutHorizontal = Value;
    RefreshRectsAndDraw();
}

// Turning this off leaves the present cursor in place, since UpdateCursor then returns at once.
void FXCustomButton::SetAutomaticCursorPointer(bool Value) {
    FAutomaticCursorPointer = Value;
    UpdateCursor();
}

void FXCustomButton::SetButtonKind(FXButtonKind Value) {
    FButtonKind = Value;
    UpdateCursor();
    RefreshColorsAndDraw();
}

void FXCustomButton::SetRoundness(int Value) {
    if (Value == FRoundness) return;
    FRoundness = Value;
    RefreshRectsAndDraw();
}

void FXCustomButton::SetDropDown(Ui::Component* Value) {
    if (Value == FDropDown) return;
    // The type is checked before anything is changed, so a rejected component leaves the previous
    // menu and its notification intact. Null passes the check and clears the menu.
    if (Value && !dynamic_cast<IFXPopupMenu*>(Value))
        throw Ui::EPropertyError(L"The component " + Value->NamePath() + L" is not a popup menu.");
    if (FDropDown) RemoveFreeNotification(FDropDown);
    FDropDown = Value;
    if (FDropDown) FreeNotification(FDropDown);
}

void FXCustomButton::SetMargin(int Value) {
    if (Value == FMargin) return;
    FMargin = Value;
    RefreshRectsAndDraw();
}

void FXCustomButton::SetStateText(const std::wstring& Value) {
    if (Value == FStateText) return;
    FStateText = Value;
    RefreshRectsAndDraw();
}

void FXCustomButton::SetStateEnabled(bool Value) {
    // Switching off twice does nothing, but switching on twice goes through on purpose of the
    // timer: it is stopped and started again, so the state lasts a full StateDuration from the
    // latest call. A duration of 0 starts no timer, and the state then stays until it is switched
    // off.
    if (Value == FStateEnabled && !Value) return;
    const bool changed = Value != FStateEnabled;
    FStateEnabled = Value;
    if (FStateTimer) FStateTimer->SetEnabled(false);
    if (Value && FStateDuration != 0) {
        if (!FStateTimer) {
            FStateTimer = std::make_unique<Ui::Timer>(nullptr);
            FStateTimer->SetEnabled(false);
            FStateTimer->OnTimer = [this](Ui::Component*) { StateTimerFired(); };
        }
        FStateTimer->SetInterval(FStateDuration);
        FStateTimer->SetEnabled(true);
    }
    // Restarting the timer alone changes nothing visible, so layout and drawing are refreshed just
    // when the state flips.
    if (changed) RefreshRectsAndDraw();
}

// The value is kept for the next SetStateEnabled, and an existing timer takes it over at once.
// This call does not switch the state on or off.
void FXCustomButton::SetStateDuration(int Value) {
    FStateDuration = Value;
    if (FStateTimer) FStateTimer->SetInterval(Value);
}

void FXCustomButton::StateTimerFired() {
    // SetStateEnabled returns before touching the timer if the state is already off, hence the
    // separate stop on the next line. The event comes last, so its handler sees the normal caption
    // restored and may switch the state on again.
    SetStateEnabled(false);
    if (FStateTimer) FStateTimer->SetEnabled(false);
    if (OnStateTimeEnded) OnStateTimeEnded(this);
}

void FXCustomButton::SetLineWidth(double Value) {
    if (Value == FLineWidth) return;
    FLineWidth = Value;
    RefreshRectsAndDraw();
}

// The caption inset is computed from the line width and margin whatever the detail type, so
// changing the type needs a redraw but no new layout.
void FXCustomButton::SetDetail(FXDetailType Value) {
    FDetail = Value;
    RedrawIfReady();
}

void FXCustomButton::SetLeftAccentPill(bool Value) {
    FLeftAccentPill = Value;
    RedrawIfReady();
}

void FXCustomButton::SetShowText(bool Value) {
    if (Value == FShowText) return;
    FShowText = Value;
    RefreshRectsAndDraw();
}

std::int64_t FXCustomButton::GetCheckedTag() const {
    // The search follows the order of the parent's control list, includes this button and ignores
    // the button kind. Falling back to the own Tag means the result does not tell whether a
    // checked button was found.
    if (!Parent()) return Tag();
    for (Ui::Control* c : Parent()->Controls())
        if (const auto* button = dynamic_cast<const FXCustomButton*>(c); button && button->Checked()) return button->Tag();
    return Tag();
}

// --- Colours

FXButtonKind FXCustomButton::EffectiveKind() const {
    // Maps the checkable kinds to the look they have now, for colours, border and cursor. Code
    // that decides behaviour, such as Click, tests FButtonKind instead, since a checked Toggle
    // looks like Accent but must still act as a toggle.
    switch (FButtonKind) {
    case FXButtonKind::Toggle:
    case FXButtonKind::Dropdown: return FChecked ? FXButtonKind::Accent : FXButtonKind::Normal;
    case FXButtonKind::FlatToggle: return FChecked ? FXButtonKind::Accent : FXButtonKind::Flat;
    default: return FButtonKind;
    }
}

void FXCustomButton::UpdateCursor() {
    if (!FAutomaticCursorPointer || Loading()) return;
    SetCursor(EffectiveKind() == FXButtonKind::Link ? Ui::Cursor::Hand : Ui::Cursor::Default);
}

void FXCustomButton::UpdateColors() {
    // Starts from the theme's colours on each run and lets enabled custom colours replace them.
    // Because nothing is derived from the previous result, the greying of a disabled button below
    // does not build up and disappears when the button is enabled again.
    const bool dark = ThemeManager().DarkTheme();
    const FXCompleteColorSet& system = ThemeManager().SystemColor();
    FDrawColors.SetAccent(system.Accent());
    FDrawColors.SetBackGround(system.BackGround());
    FDrawColors.SetForeGround(system.ForeGround());
    FDrawColors.SetBackGroundInterior(system.BackGroundInterior());
    if (FCustomColors->Enabled()) FDrawColors.LoadFrom(*FCustomColors, dark);

    const FXButtonKind kind = EffectiveKind();
    const bool highContrast = ThemeManager().HighContrast();
    // In high contrast every button keeps an outline, links included, so its edge stays visible.
    FBorderWidth = (kind == FXButtonKind::Normal || kind == FXButtonKind::Accent || highContrast) ? 1.0f : 0.0f;
    UpdateCursor();

    // Entries 0 to 2 are the faces and 3 to 5 the matching text colours, with the resting state
    // first in each group. High contrast takes these from the system colours and does not consult
    // the custom button colours. The disabled block comes after the normal values so that it also
    // overrides the highlight of a checked button, and the return skips the grey averaging further
    // down.
    if (highContrast) {
        const auto sys = [](int index) { return static_cast<FXColor>(::GetSysColor(index)); };
        const bool accent = kind == FXButtonKind::Accent;
        const bool link = kind == FXButtonKind::Link;
        FButtonColors.SetAccent(sys(COLOR_HIGHLIGHT));
        FButtonColors.SetByIndex(0, accent ? sys(COLOR_HIGHLIGHT) : sys(link ? COLOR_WINDOW : COLOR_BTNFACE));
        FButtonColors.SetByIndex(1, sys(COLOR_HIGHLIGHT));
        FButtonColors.SetByIndex(2, sys(COLOR_HIGHLIGHT));
        FButtonColors.SetByIndex(3, accent ? sys(COLOR_HIGHLIGHTTEXT) : sys(link ? COLOR_HOTLIGHT : COLOR_BTNTEXT));
        FButtonColors.SetByIndex(4, sys(COLOR_HIGHLIGHTTEXT));
        FButtonColors.SetByIndex(5, sys(COLOR_HIGHLIGHTTEXT));
        FDrawColors.SetBackGroundInterior(sys(COLOR_BTNTEXT));  // the outline
        if (!Enabled()) {
            FDrawColors.SetForeGround(sys(COLOR_GRAYTEXT));
            FDrawColors.SetBackGroundInterior(sys(COLOR_GRAYTEXT));
            FButtonColors.SetByIndex(0, sys(COLOR_BTNFACE));
            FButtonColors.SetByIndex(3, sys(COLOR_GRAYTEXT));
        }
        return;
    }
    if (FCustomButtonColors->Enabled()) {
        FButtonColors.LoadFrom(*FCustomButtonColors, dark);
    } else {
        // Lightness steps whose signs flip with the theme, so one set of formulas serves both. For
        // Accent, a light theme gives shifts of +10 and then 5 + 10 = +15, and a dark one -10 and
        // -15.
        const int s = dark ? 10 : -10, t = dark ? -5 : 5;
        const FXColor BG = ResolveColor(FDrawColors.BackGround()), FG = ResolveColor(FDrawColors.ForeGround());
        const FXColor AC = ResolveColor(FDrawColors.Accent()), Interior = ResolveColor(FDrawColors.BackGroundInterior());
        FXColor back[3], fore[3];
        switch (kind) {
        case FXButtonKind::Accent:
            back[0] = AC, back[1] = ShiftColorLightness(AC, -s), back[2] = ShiftColorLightness(AC, t - s);
            fore[0] = BG, fore[1] = BG, fore[2] = BlendColors(BG, AC, 100);
            break;
        case FXButtonKind::Link:
            back[0] = BG, back[1] = ShiftColorLightness(BG, s), back[2] = ShiftColorLightness(BG, t);
            fore[0] = AC, fore[1] = AC, fore[2] = ShiftColorLightness(AC, -s);
            break;
        case FXButtonKind::Flat:
            back[0] = BG, back[1] = ShiftColorLightness(BG, s), back[2] = ShiftColorLightness(Interior, -s);
            fore[0] = FG, fore[1] = FG, fore[2] = BlendColors(FG, BG, 100);
            break;
        default: {
            // Hover is shifted from the resting face N, but the pressed face from Interior itself.
            // In a light theme the nominal shifts against Interior are +5 at rest, -5 for hover
            // and +10 when pressed. The pressed text is mixed with N and so looks fainter.
            const FXColor N = ShiftColorLightness(Interior, t);
            back[0] = N, back[1] = ShiftColorLightness(N, s), back[2] = ShiftColorLightness(Interior, -s);
            fore[0] = FG, fore[1] = FG, fore[2] = BlendColors(FG, N, 100);
            break;
        }
        }
        FButtonColors.SetAccent(AC);
        for (int i = 0; i < 3; ++i) {
            FButtonColors.SetByIndex(i, back[i]);
            FButtonColors.SetByIndex(3 + i, fore[i]);
        }
    }
    // Runs after both colour sources, so custom colours are greyed as well. Just the resting
    // entries 0 and 3 are changed. The text is mixed from the grey face, 100 parts of 255 towards
    // the grey text: face 240 with text 0 ends near 146, a faint but readable contrast.
    if (!Enabled()) {
        FDrawColors.SetAccent(Grey(FDrawColors.Accent()));
        FDrawColors.SetForeGround(Grey(FDrawColors.ForeGround()));
        const FXColor backNone = Grey(FButtonColors.GetByIndex(0));
        FButtonColors.SetByIndex(0, backNone);
        FButtonColors.SetByIndex(3, BlendColors(backNone, Grey(FButtonColors.GetByIndex(3)), 100));
    }
}

// --- Layout

int FXCustomButton::LineHeight() {
    // TextHeight depends on the font rather than on the letters, so the sample string is
    // arbitrary. It is measured anew on each call, which lets the result follow font changes.
    return MeasureInFont(Font(), [](Ui::Canvas& c) { return c.TextHeight(L"ABC..."); });
}

// Order matters here: the caption comes from the content rectangle, the indicator is then taken
// off the caption, and the remainder goes to LayoutButtonCaption. PaintBuffer reads the results
// and computes no caption layout of its own.
void FXCustomButton::RecalculateRects() {
    FDrawRect = ClientRect();
    FMainRect = ContentRect();
    const int lh = LineHeight();
    const std::wstring& shown = ShownText();
    const int tw = (FShowText && !shown.empty()) ? MeasureInFont(Font(), [&](Ui::Canvas& c) { return c.TextWidth(shown); }) : 0;
    // With the default line width of 3 and margin 0 the inset is 8, so a content area of 140 by 35
    // leaves a caption from (8, 8) to (132, 27).
    const int inset = static_cast<int>(std::lround(FLineWidth)) + FMargin + 5;
    FCaptionRect = RECT{FMainRect.left + inset, FMainRect.top + inset, FMainRect.right - inset, FMainRect.bottom - inset};
    FIndicatorRect = RECT{FCaptionRect.right, FCaptionRect.top, FCaptionRect.right, FCaptionRect.bottom};
    // The indicator column is at least 30 wide, with a gap of 5 before it. A caption ending at 132
    // with a line height of 16 is cut back to 97, and the indicator covers 102 to 132. Other kinds
    // keep the empty rectangle set above.
    if (FButtonKind == FXButtonKind::Dropdown) {
        const int e = std::max(lh, 30);
        FIndicatorRect = FCaptionRect;
        FCaptionRect.right -= e + 5;
        FIndicatorRect.left = FCaptionRect.right + 5;
    }
    FXButtonLayoutInput in;
    in.Caption = FCaptionRect;
    in.LineHeight = lh;
    in.TextWidth = tw;
    // Must pick the icon by the same rule as PaintBuffer, or the space reserved would belong to a
    // different icon than the one drawn.
    in.HasIcon = (FStateEnabled ? *FStateImage : *FImage).Enabled();
    in.ImageScale = FImageScale;
    in.ImageLayout = FImageLayout;
    in.LayoutHorizontal = FLayoutHorizontal;
    in.LayoutVertical = FLayoutVertical;
    in.WordWrap = FWordWrap;
    const FXButtonLayout layout = LayoutButtonCaption(in);
    FTextRect = layout.Text;
    FImageRect = layout.Image;
    FTextFlags = layout.Flags;
}

void FXCustomButton::ScaleChanged(float Scaling) {
    // The fields are written directly, not through their setters, which would trigger a refresh
    // for each one. The margin is rounded to whole pixels: 3 at a factor of 1.5 becomes 5.
    FLineWidth *= Scaling;
    FBorderWidth *= Scaling;
    FMargin = static_cast<int>(std::lround(FMargin * Scaling));
    FXWindowsControl::ScaleChanged(Scaling);
}

// --- Painting

void FXCustomButton::PaintBuffer() {
    Ui::Canvas& canvas = Buffer();
    SetColor(FDrawColors.BackGround());
    PaintBackground(false);

    // During a fade the colours are mixed from the previous to the current state, with FAnimPos 0
    // showing the former and 255 the latter. Both are looked up on each paint, so a change of
    // state in the middle of a fade is picked up by the next frame.
    const FXControlState state = InteractionState();
    FXColor face = FButtonColors.GetColor(false, state), text = FButtonColors.GetColor(true, state);
    if (FAnim->Running()) {
        const FXControlState previous = PreviousInteractionState();
        face = BlendColors(FButtonColors.GetColor(false, previous), face, FAnimPos);
        text = BlendColors(FButtonColors.GetColor(true, previous), text, FAnimPos);
    }

    RECT r = FDrawRect;
    r.right -= 1;
    r.bottom -= 1;
    std::optional<GPPen> pen;
    int inset = 0;
    // Each detail type decides how far the face is pulled in and whether it gets a pen. On a 140
    // by 35 button, None with a border of 1 draws the face from (1, 1) to (138, 33).
    switch (FDetail) {
    case FXDetailType::None:
        if (FBorderWidth != 0) {
            pen = GPPen{FDrawColors.BackGroundInterior(), FBorderWidth, 255};
            inset = static_cast<int>(FBorderWidth);
        }
        break;
    case FXDetailType::Underline:
        // The whole shape is filled with the accent colour first. The face painted over it later
        // is shorter by the line width, so the strip left at the bottom becomes the underline and
        // follows the rounded corners.
        GPRoundRect(canvas, r, FXCorners(FRoundness), GPBrush{FDrawColors.Accent(), 255}, std::nullopt);
        r.bottom -= static_cast<int>(std::lround(FLineWidth));
        break;
    case FXDetailType::Outline:
        pen = GPPen{FDrawColors.BackGroundInterior(), static_cast<float>(FLineWidth), 255};
        inset = static_cast<int>(std::lround(FLineWidth));
        break;
    }
    r.left += inset;
    r.top += inset;
    r.right -= inset;
    r.bottom -= inset;
    // Insets can use up a very narrow button, in which case no face is drawn.
    if (RectWidth(r) > 0) GPRoundRect(canvas, r, FXCorners(FRoundness), GPBrush{face, 255}, pen);

    canvas.Font().Assign(Font());
    canvas.Font().SetColor(text);
    canvas.Brush().SetStyle(Ui::BrushStyle::Clear);
    // The condition short-circuits: with ShowText off no text is drawn and true is reported,
    // otherwise the result of the drawing call is passed on.
    NoteTextFit(*this, !FShowText || DrawTextRect(canvas, FTextRect, ShownText(), FTextFlags, 0));

    if (FButtonKind == FXButtonKind::Dropdown) {
        RECT indicator = FIndicatorRect;
        indicator.top += FArrowOffset;
        indicator.bottom += FArrowOffset;
        const wchar_t chevron = 0xE70D;
        if (IconFontAvailable()) {
            canvas.Font().SetName(ThemeManager().IconFont());
            canvas.Font().SetHeight(ThemeManager().FormFontHeight());
            canvas.TextRect(indicator, std::wstring_view(&chevron, 1), DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX | DT_NOCLIP);
            // The icon font was selected into the shared canvas, so the button's font and text
            // colour are put back for whatever is drawn next.
            canvas.Font().Assign(Font());
            canvas.Font().SetColor(text);
        } else {
            // The stand-in glyph fills its box: a box of about the glyph's size at that font height.
            const int side = static_cast<int>(std::lround(std::abs(ThemeManager().FormFontHeight()) * 0.75));
            // The box is centred on the indicator, and its right and bottom edges are computed
            // from the left and top ones so that odd sizes keep their full width. A font height of
            // -16 gives a side of 12, from 6 before the centre to 6 after it.
            const int cx = (indicator.left + indicator.right) / 2, cy = (indicator.top + indicator.bottom) / 2;
            DrawIconGlyphs(canvas, RECT{cx - side / 2, cy - side / 2, cx - side / 2 + side, cy - side / 2 + side},
                           std::wstring_view(&chevron, 1));
        }
    }

    const FXIconSelect& icon = FStateEnabled ? *FStateImage : *FImage;
    if (icon.Enabled()) icon.DrawIcon(canvas, FImageRect);

    if (FLeftAccentPill) {
        // The pill is 3 pixels wide and takes 60 percent of the height: on a button 35 high it is
        // 21 tall and runs from 7 to 28. It is painted after the face, which would otherwise cover
        // it.
        const int h = static_cast<int>(std::lround(0.6 * RectHeight(FDrawRect)));
        const int top = FDrawRect.top + (RectHeight(FDrawRect) - h) / 2;
        GPRoundRect(canvas, RECT{FDrawRect.left, top, FDrawRect.left + 3, top + h}, FXCorners(3), GPBrush{FDrawColors.Accent(), 255},
                    std::nullopt);
    }
    FXWindowsControl::PaintBuffer();
}

// --- Interaction

void FXCustomButton::InteractionStateChanged(FXControlState State) {
    FArrowOffset = 0;
    // A fade already in progress is not restarted. For a new one the position is set to 0 before
    // the start, so that a paint arriving ahead of the first step still shows the previous colours
    // rather than jumping to the new ones.
    if (FAnimation && !Loading() && Parent() && !FAnim->Running()) {
        FAnimPos = 0;
        FAnim->Start();
    }
    FXWindowsControl::InteractionStateChanged(State);
}

void FXCustomButton::FadeStep() {
    const float percent = FAnim->Percent();
    FAnimPos = static_cast<int>(std::trunc(percent * 255));
    FArrowOffset = 0;
    if (FButtonKind == FXButtonKind::Dropdown) {
        // The chevron moves down by an eighth of the line height on the way from Hover to Press
        // and returns when Press is left. With a line height of 16, q is 2: halfway through the
        // fade the offset is 1 in both directions. The final offset of 2 remains while the button
        // is held, until the next state change clears it.
        const double q = LineHeight() / 8.0;
        if (PreviousInteractionState() == FXControlState::Hover && InteractionState() == FXControlState::Press)
            FArrowOffset = static_cast<int>(std::lround(percent * q));
        else if (PreviousInteractionState() == FXControlState::Press)
            FArrowOffset = static_cast<int>(std::lround(q - percent * q));
    }
    Redraw();
}

void FXCustomButton::Click() {
    // Event handlers and the popup menu can free this button, so the token is taken first and
    // tested before members are used again. The order is fixed: the action of the kind, then the
    // temporary state, the modal result, and finally the base class click.
    auto alive = AliveToken();
    switch (FButtonKind) {
    case FXButtonKind::Toggle:
    case FXButtonKind::FlatToggle:
        // With AutomaticCheck off the check mark is left to the OnCheck handler, which still runs.
        // The field is set directly because the colours are updated right below in either case.
        if (FAutomaticCheck) {
            FChecked = !FChecked;
            NotifyAccessible(EVENT_OBJECT_STATECHANGE);
        }
        UpdateColors();
        Redraw();
        if (OnCheck) OnCheck(this);
        break;
    case FXButtonKind::Dropdown:
        // The cast yields null when no menu is assigned, and the click then just raises
        // OnDropDown.
        if (auto* menu = dynamic_cast<IFXPopupMenu*>(FDropDown)) {
            // The menu is at least as wide as the button, when it offers that setting.
            if (const Ui::PropertyInfo* info = FDropDown->GetClass().FindProperty(L"MinimumWidth"); info && !info->IsReadOnly())
                Ui::SetPropertyValue(*FDropDown, L"MinimumWidth", Ui::PropertyValue(Width()));
            // The menu opens 5 pixels below the button's lower left corner. The conversion to
            // screen coordinates needs a window, so it is skipped when there is no handle.
            POINT p{0, Height() + 5};
            if (HandleAllocated()) ::ClientToScreen(Handle(), &p);
            menu->PopupAtPoint(p);
        }
        if (*alive && OnDropDown) OnDropDown(this);
        break;
    case FXButtonKind::Link:
        if (!FHyperLinkURL.empty())
            ::ShellExecuteW(nullptr, L"open", FHyperLinkURL.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        if (OnOpenLink) OnOpenLink(this);
        break;
    default: break;
    }
    if (!*alive) return;
    // With a duration set, a click switches the state on or restarts its time, and the timer ends
    // it. With duration 0 there is no timer, so clicks flip the state on and off.
    if (FAutoStateToggle) SetStateEnabled(FStateDuration != 0 || !FStateEnabled);
    if (Ui::Form* form = ParentForm(); form && form != static_cast<Ui::Control*>(this)) {
        // The handler can set the flag to false to keep the form's modal result untouched, for
        // example when input on the form is incomplete.
        bool sendModal = true;
        if (OnBeforeModalResult) OnBeforeModalResult(this, sendModal);
        if (!*alive) return;
        if (sendModal) form->SetModalResult(FModalResult);
    }
    if (*alive) FXWindowsControl::Click();
}

void FXCustomButton::HandleKeyDown(bool& CanHandle, WORD Key, Ui::ShiftState Shift) {
    FXWindowsControl::HandleKeyDown(CanHandle, Key, Shift);
    // Gives keyboard users the pressed look. The click itself comes from KeyPress, so calling
    // Click here as well would run it twice.
    if (Key == VK_RETURN || Key == VK_SPACE) SetInteractionState(FXControlState::Press);
}

void FXCustomButton::HandleKeyUp(bool& CanHandle, WORD Key, Ui::ShiftState Shift) {
    FXWindowsControl::HandleKeyUp(CanHandle, Key, Shift);
    if (Key == VK_RETURN || Key == VK_SPACE) SetInteractionState(FXControlState::None);
}

void FXCustomButton::KeyPress(wchar_t& Key) {
    FXWindowsControl::KeyPress(Key);
    // Click is the last statement because it may free the button.
    if (Key == L'\r' || Key == L' ') Click();
}

void FXCustomButton::MouseDown(Ui::MouseButton Button, Ui::ShiftState Shift, int X, int Y) {
    auto alive = AliveToken();
    FXWindowsControl::MouseDown(Button, Shift, X, Y);
    // The token is tested first, so no member is read if the base handler's events have freed the
    // button.
    if (!*alive || !FRepeatWhenPressed || Button != Ui::MouseButton::Left) return;
    if (!FRepeatTimer) {
        FRepeatTimer = std::make_unique<Ui::Timer>(nullptr);
        FRepeatTimer->SetEnabled(false);
        FRepeatTimer->OnTimer = [this](Ui::Component*) { RepeatTimerFired(); };
    }
    // The longer first interval separates a single click from holding the button. It must be set
    // on each press, because RepeatTimerFired leaves the timer at 50 ms.
    FRepeatTimer->SetInterval(500);
    FRepeatTimer->SetEnabled(true);
}

void FXCustomButton::RepeatTimerFired() {
    auto alive = AliveToken();
    // The conditions are tested after the click, so a handler that turns RepeatWhenPressed off
    // ends the series right there. Leaving the pressed state ends it too.
    Click();
    if (!*alive || !FRepeatTimer) return;
    FRepeatTimer->SetInterval(50);
    if (!FRepeatWhenPressed || InteractionState() != FXControlState::Press) FRepeatTimer->SetEnabled(false);
    Redraw();
}

void FXCustomButton::MouseUp(Ui::MouseButton Button, Ui::ShiftState Shift, int X, int Y) {
    // The timer is stopped before the base class handles the release, so that a handler running
    // its own message loop, such as a dialog, does not receive further repeat clicks.
    if (FRepeatTimer) FRepeatTimer->SetEnabled(false);
    FXWindowsControl::MouseUp(Button, Shift, X, Y);
}

// --- FXButton ---------------------------------------------------------------------------------------

const Ui::ClassInfo& FXButton::StaticClass() {
    // Adds the properties and events that FXCustomButton implements but does not publish itself.
    // The accessors are the ordinary ones, so setting DropDown by name still goes through its type
    // check.
    static const Ui::ClassInfo info =
        Ui::ClassBuilder<FXButton>(L"FXButton", &FXCustomButton::StaticClass())
            .Boolean(L"Checked", &FXButton::Checked, &FXButton::SetChecked)
            .Boolean(L"ShowText", &FXButton::ShowText, &FXButton::SetShowText)
            .Object(L"Image", [](FXButton& b) { return &b.Image(); })
            .Float(L"ImageScale", &FXButton::ImageScale, &FXButton::SetImageScale)
            .Enumeration(L"ImageLayout", &FXButton::ImageLayout, &FXButton::SetImageLayout)
            .Enumeration(L"LayoutHorizontal", &FXButton::LayoutHorizontal, &FXButton::SetLayoutHorizontal)
            .Enumeration(L"LayoutVertical", &FXButton::LayoutVertical, &FXButton::SetLayoutVertical)
            .Enumeration(L"ButtonKind", &FXButton::ButtonKind, &FXButton::SetButtonKind)
            .Boolean(L"AutomaticCursorPointer", &FXButton::AutomaticCursorPointer, &FXButton::SetAutomaticCursorPointer)
            .String(L"HyperLinkURL", &FXButton::HyperLinkURL, &FXButton::SetHyperLinkURL)
            .Reference(L"DropDown", &FXButton::DropDown, &FXButton::SetDropDown)
            .Integer(L"Margin", &FXButton::Margin, &FXButton::SetMargin)
            .Boolean(L"RepeatWhenPressed", &FXButton::RepeatWhenPressed, &FXButton::SetRepeatWhenPressed)
            .Boolean(L"AutomaticCheck", &FXButton::AutomaticCheck, &FXButton::SetAutomaticCheck)
            .String(L"StateText", &FXButton::StateText, &FXButton::SetStateText)
            .Object(L"StateImage", [](FXButton& b) { return &b.StateImage(); })
            .Boolean(L"StateEnabled", &FXButton::StateEnabled, &FXButton::SetStateEnabled)
            .Integer(L"StateDuration", &FXButton::StateDuration, &FXButton::SetStateDuration)
            .Boolean(L"AutoStateToggle", &FXButton::AutoStateToggle, &FXButton::SetAutoStateToggle)
            .Event<void(Ui::Component*)>(L"OnCheck", &FXButton::OnCheck)
            .Event<void(Ui::Component*)>(L"OnOpenLink", &FXButton::OnOpenLink)
            .Event<void(Ui::Component*)>(L"OnDropDown", &FXButton::OnDropDown)
            .Event<void(Ui::Component*)>(L"OnStateTimeEnded", &FXButton::OnStateTimeEnded)
            .Event<void(Ui::Component*, bool&)>(L"OnBeforeModalResult", &FXButton::OnBeforeModalResult)
            .Boolean(L"Default", &FXButton::Default, &FXButton::SetDefault)
            .Boolean(L"Cancel", &FXButton::Cancel, &FXButton::SetCancel)
            .Integer(L"ModalResult", &FXButton::ModalResult, &FXButton::SetModalResult)
            .Build();
    return info;
}

// --- Accessibility

std::wstring FXCustomButton::DefaultAccessibleName() {
    // ShownText follows the temporary state, so assistive tools hear the same caption that is on
    // screen. The tooltip steps in when the text is hidden or empty.
    const std::wstring& shown = ShownText();
    return FShowText && !shown.empty() ? shown : Hint();
}

long FXCustomButton::DefaultAccessibleRole() {
    // Link is tested first and so wins over an assigned drop-down. AccessibleDefaultAction uses
    // the same order, which keeps the role and the action word in agreement.
    if (FButtonKind == FXButtonKind::Link) return ROLE_SYSTEM_LINK;
    if (FButtonKind == FXButtonKind::Dropdown || FDropDown) return ROLE_SYSTEM_BUTTONMENU;
    return ROLE_SYSTEM_PUSHBUTTON;
}

long FXCustomButton::AccessibleState() {
    long state = FXWindowsControl::AccessibleState();
    if (FDefault) state |= STATE_SYSTEM_DEFAULT;
    // Limited to the toggle kinds: a checked Dropdown is painted in the accent colours but is not
    // reported as checked.
    if ((FButtonKind == FXButtonKind::Toggle || FButtonKind == FXButtonKind::FlatToggle) && FChecked)
        state |= STATE_SYSTEM_PRESSED | STATE_SYSTEM_CHECKED;
    if (FButtonKind == FXButtonKind::Dropdown || FDropDown) state |= STATE_SYSTEM_HASPOPUP;
    if (FButtonKind == FXButtonKind::Link) state |= STATE_SYSTEM_LINKED;
    return state;
}

std::wstring FXCustomButton::AccessibleDefaultAction() {
    if (FButtonKind == FXButtonKind::Link) return L"Jump";
    if (FButtonKind == FXButtonKind::Dropdown || FDropDown) return L"Open";
    return L"Press";
}

// Registers the concrete class; FXCustomButton serves as its base and is not registered here.
void RegisterButtonClasses() { Ui::RegisterClass<FXButton>(); }

}  // namespace Wisp
