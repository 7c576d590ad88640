/*
 * Does the colour arithmetic and holds the colour sets that controls draw with. The helpers at the
 * top resolve, split, shift and blend single colours. The sets with light and dark values notify
 * their owner through Changed when an indexed colour is set, so that it updates its theme. The
 * sets without that split hold the values picked for one theme and are filled by LoadFrom or
 * LoadColors. Each class publishes its properties through StaticClass.
 */
#include "Wisp.Colors.h"
#include "Wisp.Linker.h"
#include "Ui.Components.h"
#include <windows.h>
#include <algorithm>

namespace Wisp {

// A negative value stands for a system colour whose index is in the low byte: 0xFF00000F, negative
// as a signed number, asks GetSysColor for index 15. Other values pass through unchanged.
FXColor ResolveColor(FXColor Color) {
    if (Color >= 0) return Color;
    return static_cast<FXColor>(::GetSysColor(Color & 0xFF));
}

// Red is in the lowest byte, as in a COLORREF, so #0078D4 is stored as 0xD47800. These three do
// not resolve system colours; pass such a value through ResolveColor first, or its index is read
// as red.
std::uint8_t RedOf(FXColor Color) { return static_cast<std::uint8_t>(Color & 0xFF); }
std::uint8_t GreenOf(FXColor Color) { return static_cast<std::uint8_t>((Color >> 8) & 0xFF); }
std::uint8_t BlueOf(FXColor Color) { return static_cast<std::uint8_t>((Color >> 16) & 0xFF); }

FXColor MakeColor(int R, int G, int B) {
    // Clamping lets callers pass sums beyond a byte; without it an overflow would spill into the
    // next channel.
    auto clamp = [](int v) { return std::clamp(v, 0, 255); };
    return clamp(R) | (clamp(G) << 8) | (clamp(B) << 16);
}

// Adds the same amount to each channel: red 0, green 120, blue 212 becomes 25, 145, 237 at +25 and
// 0, 95, 187 at -25. A channel that reaches its limit stops there, which can alter the hue
// slightly.
FXColor ShiftColorLightness(FXColor Color, int Amount) {
    const FXColor c = ResolveColor(Color);
    return MakeColor(RedOf(c) + Amount, GreenOf(c) + Amount, BlueOf(c) + Amount);
}

// Amount runs from 0, which gives A, to 255, which gives B. A channel going from 200 to 100 at 128
// changes by -12800 / 255, cut to -50, and ends at 150. Both colours must already be resolved.
FXColor BlendColors(FXColor A, FXColor B, int Amount) {
    // C++ integer division truncates toward zero, as wanted for darkening blends.
    auto mix = [Amount](int a, int b) { return a + (Amount * (b - a)) / 255; };
    return MakeColor(mix(RedOf(A), RedOf(B)), mix(GreenOf(A), GreenOf(B)), mix(BlueOf(A), BlueOf(B)));
}

int ColorChannelAverage(FXColor Color) {
    return (RedOf(Color) + GreenOf(Color) + BlueOf(Color)) / 3;
}

// The plain mean of the channels decides: up to 150 gets light text, above that dark. #0078D4 has
// a mean of 110 and gets light text. Both results have equal channels, so byte order does not
// matter to them.
FXColor ContrastTextColor(FXColor Background) {
    return ColorChannelAverage(Background) <= 150 ? 0xF3F3F3 : 0x202020;
}

// --- Colour sets -----------------------------------------------------------------------------------

namespace {

constexpr FXColor DefaultAccent = 13924352;  // #0078D4

// An index outside the array gives 0, which is black, instead of reading past the end.
template <size_t N>
FXColor At(const std::array<FXColor, N>& colors, int index) {
    return index >= 0 && static_cast<size_t>(index) < N ? colors[static_cast<size_t>(index)] : 0;
}

// Registers Name as the colour at Index of a set with GetByIndex/SetByIndex.
template <typename C>
void Indexed(Ui::ClassBuilder<C>& b, const wchar_t* name, int index) {
    // The index is captured by value because the accessors outlive the loop or call that registers
    // them.
    b.Color(name, [index](const C& c) { return c.GetByIndex(index); },
            [index](C& c, FXColor v) { c.SetByIndex(index, v); });
}

}  // namespace

// Like the other StaticClass methods, this builds its description once, on first use, and asks for
// the parent's first, so the order in which the classes are used does not matter.
const Ui::ClassInfo& FXPersistentColor::StaticClass() {
    static const Ui::ClassInfo info = Ui::ClassBuilder<FXPersistentColor>(L"FXPersistentColor", &Ui::Persistent::StaticClass()).Build();
    return info;
}

void FXPersistentColor::SetEnabled(bool Value) {
    if (Value == FEnabled) return;
    FEnabled = Value;
    Changed();
}

void FXPersistentColor::Assign(const FXPersistentColor& Source) {
    if (&Source == this) return;
    // The copy goes by the published properties, so a new field needs an entry in StaticClass to
    // take part in it.
    Ui::CopyPublishedProperties(Source, *this);
}

void FXPersistentColor::Changed() {
    // With no owner, or one that is not an IFXComponent, the cast gives null and the change stays
    // local.
    auto* component = dynamic_cast<IFXComponent*>(FOwner);
    if (!component) return;
    // While the owner is loading, single property changes do not each trigger a theme update.
    if (auto* owner = dynamic_cast<Ui::Component*>(FOwner); owner && owner->Loading()) return;
    component->UpdateTheme(true);
}

// FXColorSets

const Ui::ClassInfo& FXColorSets::StaticClass() {
    static const Ui::ClassInfo info = [] {
        Ui::ClassBuilder<FXColorSets> b(L"FXColorSets", &FXPersistentColor::StaticClass());
        b.Boolean(L"Enabled", &FXColorSets::Enabled, &FXColorSets::SetEnabled);
        // These numbers are positions in FColors and must keep the order of the constructor's
        // list.
        Indexed(b, L"Accent", 0);
        Indexed(b, L"LightBackGround", 1);
        Indexed(b, L"LightForeGround", 2);
        Indexed(b, L"DarkBackGround", 3);
        Indexed(b, L"DarkForeGround", 4);
        return b.Build();
    }();
    return info;
}

// Without an owner, changes to this set notify nobody.
FXColorSets::FXColorSets() : FXColorSets(nullptr, false) {}

// The values are accent, light background, light foreground, dark background and dark foreground.
// FocusControl changes only the two backgrounds, from 243 to 251 per channel in light and from 32
// to 43 in dark.
FXColorSets::FXColorSets(Ui::Persistent* Owner, bool FocusControl)
    : FXPersistentColor(Owner),
      FColors{DefaultAccent, FocusControl ? 16514043 : 15987699, 1776410, FocusControl ? 2829099 : 2105376, 16777215} {}

FXColor FXColorSets::GetByIndex(int Index) const { return At(FColors, Index); }

void FXColorSets::SetByIndex(int Index, FXColor Value) {
    // A bad index is ignored without notice. A valid one calls Changed even if the colour is the
    // same as before.
    if (Index < 0 || Index >= static_cast<int>(FColors.size())) return;
    FColors[static_cast<size_t>(Index)] = Value;
    Changed();
}

// FXCompleteColorSets

const Ui::ClassInfo& FXCompleteColorSets::StaticClass() {
    static const Ui::ClassInfo info =
        Ui::ClassBuilder<FXCompleteColorSets>(L"FXCompleteColorSets", &FXColorSets::StaticClass())
            .Color(L"LightBackGroundInterior", &FXCompleteColorSets::LightBackGroundInterior,
                   &FXCompleteColorSets::SetLightBackGroundInterior)
            .Color(L"DarkBackGroundInterior", &FXCompleteColorSets::DarkBackGroundInterior,
                   &FXCompleteColorSets::SetDarkBackGroundInterior)
            .Build();
    return info;
}

FXCompleteColorSets::FXCompleteColorSets() : FXCompleteColorSets(nullptr) {}

// The interior colours are fields of their own, so GetByIndex and SetByIndex do not reach them.
// Their defaults equal the backgrounds that FXColorSets uses for FocusControl.
FXCompleteColorSets::FXCompleteColorSets(Ui::Persistent* Owner)
    : FXColorSets(Owner, false), FLightInterior(16514043), FDarkInterior(2829099) {}

void FXCompleteColorSets::SetLightBackGroundInterior(FXColor Value) {
    FLightInterior = Value;
    Changed();
}

void FXCompleteColorSets::SetDarkBackGroundInterior(FXColor Value) {
    FDarkInterior = Value;
    Changed();
}

// FXColorSet

const Ui::ClassInfo& FXColorSet::StaticClass() {
    static const Ui::ClassInfo info = Ui::ClassBuilder<FXColorSet>(L"FXColorSet", &FXPersistentColor::StaticClass())
                                          .Color(L"Accent", &FXColorSet::Accent, &FXColorSet::SetAccent)
                                          .Color(L"BackGround", &FXColorSet::BackGround, &FXColorSet::SetBackGround)
                                          .Color(L"ForeGround", &FXColorSet::ForeGround, &FXColorSet::SetForeGround)
                                          .Build();
    return info;
}

FXColorSet::FXColorSet() = default;

FXColorSet::FXColorSet(const FXColorSets& Colors, bool DarkColor) { LoadFrom(Colors, DarkColor); }

// The accent is shared by both themes; only background and foreground depend on DarkColor. The
// result is a copy, so it must be loaded again after the source or the theme changes.
void FXColorSet::LoadFrom(const FXColorSets& Colors, bool DarkColor) {
    FAccent = Colors.Accent();
    FBackGround = DarkColor ? Colors.DarkBackGround() : Colors.LightBackGround();
    FForeGround = DarkColor ? Colors.DarkForeGround() : Colors.LightForeGround();
}

// FXCompleteColorSet

const Ui::ClassInfo& FXCompleteColorSet::StaticClass() {
    static const Ui::ClassInfo info =
        Ui::ClassBuilder<FXCompleteColorSet>(L"FXCompleteColorSet", &FXColorSet::StaticClass())
            .Color(L"BackGroundInterior", &FXCompleteColorSet::BackGroundInterior,
                   &FXCompleteColorSet::SetBackGroundInterior)
            .Build();
    return info;
}

FXCompleteColorSet::FXCompleteColorSet(const FXCompleteColorSets& Colors, bool DarkColor) { LoadFrom(Colors, DarkColor); }

void FXCompleteColorSet::LoadFrom(const FXCompleteColorSets& Colors, bool DarkColor) {
    // The base part loads accent, background and foreground, leaving only the interior to choose
    // here.
    FXColorSet::LoadFrom(Colors, DarkColor);
    FInterior = DarkColor ? Colors.DarkBackGroundInterior() : Colors.LightBackGroundInterior();
}

// FXSingleColorStateSets

const Ui::ClassInfo& FXSingleColorStateSets::StaticClass() {
    static const Ui::ClassInfo info = [] {
        Ui::ClassBuilder<FXSingleColorStateSets> b(L"FXSingleColorStateSets", &FXPersistentColor::StaticClass());
        b.Boolean(L"Enabled", &FXSingleColorStateSets::Enabled, &FXSingleColorStateSets::SetEnabled);
        b.Color(L"Accent", &FXSingleColorStateSets::Accent, &FXSingleColorStateSets::SetAccent);
        // The order of the names is the order of FColors: three light states, then three dark
        // ones.
        const wchar_t* const names[] = {L"LightNone", L"LightHover", L"LightPress", L"DarkNone", L"DarkHover", L"DarkPress"};
        for (int i = 0; i < 6; ++i) Indexed(b, names[i], i);
        return b.Build();
    }();
    return info;
}

FXSingleColorStateSets::FXSingleColorStateSets()
    : FAccent(DefaultAccent), FColors{9145227, 10461087, 7697781, 10657693, 12039603, 9275783} {}

FXSingleColorStateSets::FXSingleColorStateSets(Ui::Persistent* Owner) : FXPersistentColor(Owner) {}

FXColor FXSingleColorStateSets::GetByIndex(int Index) const { return At(FColors, Index); }

void FXSingleColorStateSets::SetByIndex(int Index, FXColor Value) {
    if (Index < 0 || Index >= static_cast<int>(FColors.size())) return;
    FColors[static_cast<size_t>(Index)] = Value;
    Changed();
}

// Dark colours start at 3, so dark with Hover reads index 3 + 1 = 4. This needs None, Hover and
// Press to have the values 0, 1 and 2; a change to that order would mix up the colours.
FXColor FXSingleColorStateSets::GetColor(bool DarkTheme, FXControlState State) const {
    return At(FColors, static_cast<int>(State) + 3 * (DarkTheme ? 1 : 0));
}

// FXSingleColorStateSet

const Ui::ClassInfo& FXSingleColorStateSet::StaticClass() {
    static const Ui::ClassInfo info =
        Ui::ClassBuilder<FXSingleColorStateSet>(L"FXSingleColorStateSet", &FXPersistentColor::StaticClass())
            .Boolean(L"Enabled", &FXSingleColorStateSet::Enabled, &FXSingleColorStateSet::SetEnabled)
            .Color(L"Accent", &FXSingleColorStateSet::Accent, &FXSingleColorStateSet::SetAccent)
            .Color(L"None", &FXSingleColorStateSet::None, &FXSingleColorStateSet::SetNone)
            .Color(L"Hover", &FXSingleColorStateSet::Hover, &FXSingleColorStateSet::SetHover)
            .Color(L"Press", &FXSingleColorStateSet::Press, &FXSingleColorStateSet::SetPress)
            .Build();
    return info;
}

FXColor FXSingleColorStateSet::GetColor(FXControlState State) const { return At(FColors, static_cast<int>(State)); }

// Replaces the three states without calling Changed and leaves the accent alone. A control can
// therefore call it while updating its own colours without starting another update.
void FXSingleColorStateSet::LoadColors(FXColor None, FXColor Hover, FXColor Press) { FColors = {None, Hover, Press}; }

void FXSingleColorStateSet::LoadColors(const FXSingleColorStateSets& Colors, bool DarkTheme) {
    LoadColors(Colors.GetColor(DarkTheme, FXControlState::None), Colors.GetColor(DarkTheme, FXControlState::Hover),
               Colors.GetColor(DarkTheme, FXControlState::Press));
}

// Unlike LoadColors this takes the accent too, but not the Enabled setting.
void FXSingleColorStateSet::CopyFrom(const FXSingleColorStateSet& Colors) {
    FAccent = Colors.FAccent;
    FColors = Colors.FColors;
}

// FXColorStateSets

const Ui::ClassInfo& FXColorStateSets::StaticClass() {
    static const Ui::ClassInfo info = [] {
        Ui::ClassBuilder<FXColorStateSets> b(L"FXColorStateSets", &FXPersistentColor::StaticClass());
        b.Boolean(L"Enabled", &FXColorStateSets::Enabled, &FXColorStateSets::SetEnabled);
        b.Color(L"Accent", &FXColorStateSets::Accent, &FXColorStateSets::SetAccent);
        // The mixed capitalisation is that of the layout format.
        const wchar_t* const names[] = {
            L"LightBackgroundNone", L"LightBackgroundHover", L"LightBackgroundPress",
            L"LightForeGroundNone", L"LightForeGroundHover", L"LightForeGroundPress",
            L"DarkBackGroundNone",  L"DarkBackGroundHover",  L"DarkBackGroundPress",
            L"DarkForeGroundNone",  L"DarkForeGroundHover",  L"DarkForeGroundPress"};
        // Registration relies on the names standing in the order that GetColor computes: theme,
        // then background or foreground, then state.
        for (int i = 0; i < 12; ++i) Indexed(b, names[i], i);
        return b.Build();
    }();
    return info;
}

FXColorStateSets::FXColorStateSets()
    : FAccent(DefaultAccent),
      FColors{9145227,  10461087, 7697781,  1776411,  1776411,  8882055,
              10657693, 12039603, 9275783,  16777215, 16777215, 13553358} {}

FXColorStateSets::FXColorStateSets(Ui::Persistent* Owner) : FXPersistentColor(Owner) {}

FXColor FXColorStateSets::GetByIndex(int Index) const { return At(FColors, Index); }

void FXColorStateSets::SetByIndex(int Index, FXColor Value) {
    if (Index < 0 || Index >= static_cast<int>(FColors.size())) return;
    FColors[static_cast<size_t>(Index)] = Value;
    Changed();
}

// The theme selects a block of 6, the foreground a block of 3 within it, and the state an entry
// within that. Dark, foreground and Press give 6 + 3 + 2 = 11, the last colour.
FXColor FXColorStateSets::GetColor(bool DarkTheme, bool Foreground, FXControlState State) const {
    return At(FColors, 6 * (DarkTheme ? 1 : 0) + 3 * (Foreground ? 1 : 0) + static_cast<int>(State));
}

// FXColorStateSet

const Ui::ClassInfo& FXColorStateSet::StaticClass() {
    static const Ui::ClassInfo info = [] {
        Ui::ClassBuilder<FXColorStateSet> b(L"FXColorStateSet", &FXPersistentColor::StaticClass());
        b.Boolean(L"Enabled", &FXColorStateSet::Enabled, &FXColorStateSet::SetEnabled);
        b.Color(L"Accent", &FXColorStateSet::Accent, &FXColorStateSet::SetAccent);
        const wchar_t* const names[] = {L"BackgroundNone", L"BackgroundHover", L"BackgroundPress",
                                        L"ForeGroundNone", L"ForeGroundHover", L"ForeGroundPress"};
        for (int i = 0; i < 6; ++i) Indexed(b, names[i], i);
        return b.Build();
    }();
    return info;
}

FXColor FXColorStateSet::GetByIndex(int Index) const { return At(FColors, Index); }

// Stores the colour without calling Changed, unlike the method of the same name in
// FXColorStateSets.
void FXColorStateSet::SetByIndex(int Index, FXColor Value) {
    if (Index >= 0 && Index < static_cast<int>(FColors.size())) FColors[static_cast<size_t>(Index)] = Value;
}

FXColor FXColorStateSet::GetColor(bool Foreground, FXControlState State) const {
    return At(FColors, 3 * (Foreground ? 1 : 0) + static_cast<int>(State));
}

// Copies one theme's half: entries 0 to 5 for light, 6 to 11 for dark. Both classes keep
// backgrounds before foregrounds and the states in the same order, so entry 6 + i can go straight
// to i.
void FXColorStateSet::LoadFrom(const FXColorStateSets& Colors, bool DarkColor) {
    FAccent = Colors.Accent();
    for (int i = 0; i < 6; ++i) FColors[static_cast<size_t>(i)] = Colors.GetByIndex(6 * (DarkColor ? 1 : 0) + i);
}

}  // namespace Wisp
