#pragma once
// Colour arithmetic over 0x00BBGGRR colour values, and the colour sets that controls publish as
// CustomColors: a two-theme set (Light and Dark members) is what a layout sets; a one-theme set holds
// the colours resolved for the current theme.
#include "Wisp.Types.h"
#include <array>

namespace Wisp {

// A system colour (negative value) becomes its current RGB; any other value is returned as is.
FXColor ResolveColor(FXColor Color);

std::uint8_t RedOf(FXColor Color);
std::uint8_t GreenOf(FXColor Color);
std::uint8_t BlueOf(FXColor Color);
FXColor MakeColor(int R, int G, int B);  // each channel clamped to 0..255

// Adds the signed Amount to each channel of the resolved colour.
FXColor ShiftColorLightness(FXColor Color, int Amount);
// Amount 0 gives A, 255 gives B. System colours are not resolved.
FXColor BlendColors(FXColor A, FXColor B, int Amount);
// (R + G + B) / 3 of the raw value.
int ColorChannelAverage(FXColor Color);
// Light text on dark backgrounds, dark text on light ones.
FXColor ContrastTextColor(FXColor Background);

// Base of the colour sets: the publishing object (may be null) and whether the set is in use
// instead of the theme's colours. Changing an indexed colour or Enabled of a two-theme set tells an
// owner that implements IFXComponent (UpdateTheme(true)), unless the owner is still being loaded.
class FXPersistentColor : public Ui::Persistent {
public:
    explicit FXPersistentColor(Ui::Persistent* Owner = nullptr) : FOwner(Owner) {}
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    Ui::Persistent* Owner() const { return FOwner; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);

    // Copies every published property of Source that this set also publishes, through this set's
    // setters: an FXCompleteColorSet assigned to an FXColorSet gives Accent, BackGround, ForeGround.
    void Assign(const FXPersistentColor& Source);

protected:
    void Changed();

private:
    Ui::Persistent* FOwner;
    bool FEnabled = false;
};

// Accent plus a background/foreground pair per theme.
class FXColorSets : public FXPersistentColor {
public:
    FXColorSets();
    // A focus control's backgrounds are the lighter interior ones.
    explicit FXColorSets(Ui::Persistent* Owner, bool FocusControl = false);
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    FXColor Accent() const { return FColors[0]; }
    FXColor LightBackGround() const { return FColors[1]; }
    FXColor LightForeGround() const { return FColors[2]; }
    FXColor DarkBackGround() const { return FColors[3]; }
    FXColor DarkForeGround() const { return FColors[4]; }
    void SetAccent(FXColor Value) { SetByIndex(0, Value); }
    void SetLightBackGround(FXColor Value) { SetByIndex(1, Value); }
    void SetLightForeGround(FXColor Value) { SetByIndex(2, Value); }
    void SetDarkBackGround(FXColor Value) { SetByIndex(3, Value); }
    void SetDarkForeGround(FXColor Value) { SetByIndex(4, Value); }
    // Index 0..4 in the order above; any other index is ignored (and reads as 0).
    FXColor GetByIndex(int Index) const;
    void SetByIndex(int Index, FXColor Value);

private:
    std::array<FXColor, 5> FColors{};
};

// Adds the interior background used inside boxes (button faces, edit fields).
class FXCompleteColorSets : public FXColorSets {
public:
    FXCompleteColorSets();
    explicit FXCompleteColorSets(Ui::Persistent* Owner);
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    FXColor LightBackGroundInterior() const { return FLightInterior; }
    FXColor DarkBackGroundInterior() const { return FDarkInterior; }
    void SetLightBackGroundInterior(FXColor Value);
    void SetDarkBackGroundInterior(FXColor Value);

private:
    FXColor FLightInterior = 0;
    FXColor FDarkInterior = 0;
};

// One theme's colours, resolved from a two-theme set.
class FXColorSet : public FXPersistentColor {
public:
    FXColorSet();
    FXColorSet(const FXColorSets& Colors, bool DarkColor);
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    FXColor Accent() const { return FAccent; }
    FXColor BackGround() const { return FBackGround; }
    FXColor ForeGround() const { return FForeGround; }
    void SetAccent(FXColor Value) { FAccent = Value; }
    void SetBackGround(FXColor Value) { FBackGround = Value; }
    void SetForeGround(FXColor Value) { FForeGround = Value; }

    void LoadFrom(const FXColorSets& Colors, bool DarkColor);

private:
    FXColor FAccent = 13924352;  // #0078D4
    FXColor FBackGround = 0;
    FXColor FForeGround = 0;
};

class FXCompleteColorSet : public FXColorSet {
public:
    FXCompleteColorSet() = default;
    FXCompleteColorSet(const FXCompleteColorSets& Colors, bool DarkColor);
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    FXColor BackGroundInterior() const { return FInterior; }
    void SetBackGroundInterior(FXColor Value) { FInterior = Value; }

    using FXColorSet::LoadFrom;
    void LoadFrom(const FXCompleteColorSets& Colors, bool DarkColor);

private:
    FXColor FInterior = 0;
};

// One colour per interaction state per theme.
class FXSingleColorStateSets : public FXPersistentColor {
public:
    FXSingleColorStateSets();
    // Owned sets start all black (0).
    explicit FXSingleColorStateSets(Ui::Persistent* Owner);
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    FXColor Accent() const { return FAccent; }
    void SetAccent(FXColor Value) { FAccent = Value; }
    // LightNone, LightHover, LightPress, DarkNone, DarkHover, DarkPress: indexes 0..5.
    FXColor GetByIndex(int Index) const;
    void SetByIndex(int Index, FXColor Value);
    FXColor LightNone() const { return GetByIndex(0); }
    FXColor LightHover() const { return GetByIndex(1); }
    FXColor LightPress() const { return GetByIndex(2); }
    FXColor DarkNone() const { return GetByIndex(3); }
    FXColor DarkHover() const { return GetByIndex(4); }
    FXColor DarkPress() const { return GetByIndex(5); }
    // Index State + 3 * DarkTheme; outside the table 0.
    FXColor GetColor(bool DarkTheme, FXControlState State) const;

private:
    FXColor FAccent = 0;
    std::array<FXColor, 6> FColors{};
};

class FXSingleColorStateSet : public FXPersistentColor {
public:
    FXSingleColorStateSet() = default;
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    FXColor Accent() const { return FAccent; }
    FXColor None() const { return FColors[0]; }
    FXColor Hover() const { return FColors[1]; }
    FXColor Press() const { return FColors[2]; }
    void SetAccent(FXColor Value) { FAccent = Value; }
    void SetNone(FXColor Value) { FColors[0] = Value; }
    void SetHover(FXColor Value) { FColors[1] = Value; }
    void SetPress(FXColor Value) { FColors[2] = Value; }
    FXColor GetColor(FXControlState State) const;

    void LoadColors(FXColor None, FXColor Hover, FXColor Press);
    void LoadColors(const FXSingleColorStateSets& Colors, bool DarkTheme);
    // Accent and the three state colours.
    void CopyFrom(const FXSingleColorStateSet& Colors);

private:
    FXColor FAccent = 0;
    std::array<FXColor, 3> FColors{};
};

// Background and foreground per state per theme.
class FXColorStateSets : public FXPersistentColor {
public:
    FXColorStateSets();
    // Owned sets start all black (0).
    explicit FXColorStateSets(Ui::Persistent* Owner);
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    FXColor Accent() const { return FAccent; }
    void SetAccent(FXColor Value) { FAccent = Value; }
    // LightBackgroundNone/Hover/Press, LightForeGroundNone/Hover/Press, DarkBackGroundNone/Hover/Press,
    // DarkForeGroundNone/Hover/Press: indexes 0..11.
    FXColor GetByIndex(int Index) const;
    void SetByIndex(int Index, FXColor Value);
    // Index 6 * DarkTheme + 3 * Foreground + State; outside the table 0.
    FXColor GetColor(bool DarkTheme, bool Foreground, FXControlState State) const;

private:
    FXColor FAccent = 0;
    std::array<FXColor, 12> FColors{};
};

class FXColorStateSet : public FXPersistentColor {
public:
    FXColorStateSet() = default;
    FXColorStateSet(const FXColorStateSets& Colors, bool DarkColor) { LoadFrom(Colors, DarkColor); }
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    FXColor Accent() const { return FAccent; }
    void SetAccent(FXColor Value) { FAccent = Value; }
    // BackgroundNone, BackgroundHover, BackgroundPress, ForeGroundNone, ForeGroundHover,
    // ForeGroundPress: indexes 0..5.
    FXColor GetByIndex(int Index) const;
    void SetByIndex(int Index, FXColor Value);
    // Index 3 * Foreground + State; outside the table 0.
    FXColor GetColor(bool Foreground, FXControlState State) const;

    void LoadFrom(const FXColorStateSets& Colors, bool DarkColor);

private:
    FXColor FAccent = 0;
    std::array<FXColor, 6> FColors{};
};

}  // namespace Wisp
