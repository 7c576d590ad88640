/*
 * Gives the toolkit one set of enumerations, set aliases and callback signatures. Enumerations
 * whose members can be combined are wrapped in Ui::EnumSet; the others hold a single choice. No
 * member has an explicit number, so its position in the list is its value. Overload resolution on
 * EnumInfoOf leads from an enumeration's type to its member names, with no central table of types
 * here.
 */
#pragma once
// The toolkit's shared enumerations and value types. Ordinal values are part of the layout format
// (sets are streamed as bit masks over them), so members keep their order. Each enumeration has
// its member names for the property registry (EnumInfoOf).
#include "Ui.Properties.h"
#include <windows.h>
#include <cstdint>
#include <functional>

namespace Ui {
// Forward declarations are enough, because the callbacks below take these classes only by pointer
// or reference.
class Component;
class Canvas;
}  // namespace Ui

namespace Wisp {

// 0x00BBGGRR, red in the low byte; a negative value names a system colour (index in the low byte).
using FXColor = Ui::TColor;

// A percentage 0..100.
using FXPercent = float;

enum class FXControlState { None, Hover, Press };
enum class FXThemeType { Redraw, Colorization, AppTheme };
enum class FXDarkSetting { Auto, ForceLight, ForceDark };
// As a mask, bit n stands for the member with ordinal n: Paint (1) together with Force (5) gives 2
// + 32 = 34. A member inserted before Force would change what a stored 34 means.
enum class FXRedrawFlag { RedrawBuffer, Paint, Invalidate, UpdateChildren, UpdateAbove, Force };
using FXRedrawFlags = Ui::EnumSet<FXRedrawFlag>;
enum class FXIconType { None, Image, BitMap, ImageList, SegoeIcon };
enum class FXFocusFlag { CatchTab, CatchLeft, CatchUp, CatchRight, CatchDown };
using FXFocusFlags = Ui::EnumSet<FXFocusFlag>;
enum class FXFormBackdropType { Automatic, None, Mica, Acrylic };
enum class FXTaskStatus { Stopped, Running, Paused };
enum class FXAnimationKind { Linear, Exponential, ReverseExpo, Random, Spring, Sinus, SinusArc, Wobbly, Pulse };
enum class FXDetailType { None, Underline, Outline };
enum class FXBackgroundColor { Background, Content };
enum class FXButtonKind { Normal, Accent, Toggle, FlatToggle, Dropdown, Link, Flat };
enum class FXAnimateSelection { Instant, Opacity, Linear, Square };
enum class FXProgressKind { Normal, Intermediate, Paused, Error };
// Checked is 0, so a zero-initialised state is checked; set Unchecked explicitly where that is
// meant.
enum class FXCheckBoxState { Checked, Unchecked, Grayed };
enum class FXGlassRefreshMode { Automatic, Manual, Timer };
// None is last here (3), unlike the enumerations above where it is 0, so a zeroed value selects
// WallpaperBlurred.
enum class FXBlurVersion { WallpaperBlurred, Wallpaper, Screenshot, None };
enum class FXStandardIconType { None, Checkmark, Error, Question, Information, Warning, Star };
enum class FXOrientation { Horizontal, Vertical };
enum class FXContentJustify { Start, Center, SpaceBetween, SpaceAround, SpaceEvenly, Ending, Stretch };
// Sixteen members, ordinals 0 to 15, so a full set needs 16 bits; a new flag belongs after
// TrimPath.
enum class FXTextFlag {
    WordWrap, Top, VerticalCenter, Bottom, Left, Center, Right, Auto, NoClip, HotkeyChars, ShowAccelChar,
    TrimCutoff, TrimDots, TrimCharacter, TrimWord, TrimPath
};
using FXTextFlags = Ui::EnumSet<FXTextFlag>;
enum class FXDrawLayout { Left, Top, Right, Bottom };
// Not interchangeable with FXContentJustify by cast: Ending is 2 here but 5 there, where 2 is
// SpaceBetween.
enum class TLayout { Beginning, Center, Ending };

// The parameter's type picks the overload, so a new enumeration needs its own declaration here and
// a matching definition.
const Ui::EnumInfo& EnumInfoOf(FXControlState);
const Ui::EnumInfo& EnumInfoOf(FXThemeType);
const Ui::EnumInfo& EnumInfoOf(FXDarkSetting);
const Ui::EnumInfo& EnumInfoOf(FXRedrawFlag);
const Ui::EnumInfo& EnumInfoOf(FXIconType);
const Ui::EnumInfo& EnumInfoOf(FXFocusFlag);
const Ui::EnumInfo& EnumInfoOf(FXFormBackdropType);
const Ui::EnumInfo& EnumInfoOf(FXTaskStatus);
const Ui::EnumInfo& EnumInfoOf(FXAnimationKind);
const Ui::EnumInfo& EnumInfoOf(FXDetailType);
const Ui::EnumInfo& EnumInfoOf(FXBackgroundColor);
const Ui::EnumInfo& EnumInfoOf(FXButtonKind);
const Ui::EnumInfo& EnumInfoOf(FXAnimateSelection);
const Ui::EnumInfo& EnumInfoOf(FXProgressKind);
const Ui::EnumInfo& EnumInfoOf(FXCheckBoxState);
const Ui::EnumInfo& EnumInfoOf(FXGlassRefreshMode);
const Ui::EnumInfo& EnumInfoOf(FXBlurVersion);
const Ui::EnumInfo& EnumInfoOf(FXStandardIconType);
const Ui::EnumInfo& EnumInfoOf(FXOrientation);
const Ui::EnumInfo& EnumInfoOf(FXContentJustify);
const Ui::EnumInfo& EnumInfoOf(FXTextFlag);
const Ui::EnumInfo& EnumInfoOf(FXDrawLayout);
const Ui::EnumInfo& EnumInfoOf(TLayout);

// Callbacks shared by the controls.
using FXThemeChange = std::function<void(Ui::Component* Sender, FXThemeType ThemeChange)>;
using FXControlOnPaint = std::function<void(Ui::Component* Sender)>;
using FXControlOnDrawRectIndex =
    std::function<void(Ui::Component* Sender, std::int32_t AIndex, RECT ARect, Ui::Canvas& Canvas)>;
using FXControlOnDrawRectIndexDrawDefault = std::function<void(Ui::Component* Sender, std::int32_t AIndex, RECT ARect,
                                                               Ui::Canvas& Canvas, bool& DrawDefault)>;

}  // namespace Wisp
