#pragma once
// The toolkit's shared enumerations and value types. Ordinal values are part of the layout format
// (sets are streamed as bit masks over them), so members keep their order.
#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace Wisp {

// 0x00BBGGRR, red in the low byte; a negative value names a system colour (index in the low byte).
using FXColor = std::int32_t;

// A percentage 0..100.
using FXPercent = float;

// A small set over an enumeration whose ordinals are below 32.
template <typename E>
class FXSet {
    static_assert(std::is_enum_v<E>);
public:
    constexpr FXSet() noexcept = default;
    constexpr FXSet(std::initializer_list<E> members) noexcept {
        for (E m : members) FBits |= Bit(m);
    }
    static constexpr FXSet FromMask(std::uint32_t mask) noexcept { FXSet s; s.FBits = mask; return s; }

    constexpr bool Contains(E member) const noexcept { return (FBits & Bit(member)) != 0; }
    constexpr bool Empty() const noexcept { return FBits == 0; }
    constexpr std::uint32_t Mask() const noexcept { return FBits; }
    constexpr FXSet& Include(E member) noexcept { FBits |= Bit(member); return *this; }
    constexpr FXSet& Exclude(E member) noexcept { FBits &= ~Bit(member); return *this; }

    friend constexpr FXSet operator+(FXSet a, FXSet b) noexcept { return FromMask(a.FBits | b.FBits); }
    friend constexpr FXSet operator-(FXSet a, FXSet b) noexcept { return FromMask(a.FBits & ~b.FBits); }
    friend constexpr FXSet operator*(FXSet a, FXSet b) noexcept { return FromMask(a.FBits & b.FBits); }
    friend constexpr bool operator==(FXSet a, FXSet b) noexcept = default;

private:
    static constexpr std::uint32_t Bit(E member) noexcept {
        return std::uint32_t{1} << static_cast<std::uint32_t>(member);
    }
    std::uint32_t FBits = 0;
};

enum class FXControlState { None, Hover, Press };
enum class FXThemeType { Redraw, Colorization, AppTheme };
enum class FXDarkSetting { Auto, ForceLight, ForceDark };
enum class FXRedrawFlag { RedrawBuffer, Paint, Invalidate, UpdateChildren, UpdateAbove, Force };
using FXRedrawFlags = FXSet<FXRedrawFlag>;
enum class FXIconType { None, Image, BitMap, ImageList, SegoeIcon };
enum class FXFocusFlag { CatchTab, CatchLeft, CatchUp, CatchRight, CatchDown };
using FXFocusFlags = FXSet<FXFocusFlag>;
enum class FXFormBackdropType { Automatic, None, Mica, Acrylic };
enum class FXTaskStatus { Stopped, Running, Paused };
enum class FXAnimationKind { Linear, Exponential, ReverseExpo, Random, Spring, Sinus, SinusArc, Wobbly, Pulse };
enum class FXDetailType { None, Underline, Outline };
enum class FXBackgroundColor { Background, Content };
enum class FXButtonKind { Normal, Accent, Toggle, FlatToggle, Dropdown, Link, Flat };
enum class FXAnimateSelection { Instant, Opacity, Linear, Square };
enum class FXProgressKind { Normal, Intermediate, Paused, Error };
enum class FXCheckBoxState { Checked, Unchecked, Grayed };
enum class FXGlassRefreshMode { Automatic, Manual, Timer };
enum class FXBlurVersion { WallpaperBlurred, Wallpaper, Screenshot, None };
enum class FXStandardIconType { None, Checkmark, Error, Question, Information, Warning, Star };
enum class FXOrientation { Horizontal, Vertical };
enum class FXContentJustify { Start, Center, SpaceBetween, SpaceAround, SpaceEvenly, Ending, Stretch };
enum class FXTextFlag {
    WordWrap, Top, VerticalCenter, Bottom, Left, Center, Right, Auto, NoClip, HotkeyChars, ShowAccelChar,
    TrimCutoff, TrimDots, TrimCharacter, TrimWord, TrimPath
};
using FXTextFlags = FXSet<FXTextFlag>;
enum class FXDrawLayout { Left, Top, Right, Bottom };
enum class TLayout { Beginning, Center, Ending };

}  // namespace Wisp
