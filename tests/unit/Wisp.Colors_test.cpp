/*
 * Tests colour arithmetic and the colour sets that themed controls publish. The functions take one
 * integer per colour, with red in the low byte, and are checked against tables of inputs and
 * results. The set tests go from two-theme sets, which hold light and dark colours side by side,
 * to one-theme sets loaded from them with a dark flag. Values are read by accessor, by index and
 * by published name, since Assign copies what two sets publish in common. The last test checks
 * which writes reach the owner through UpdateTheme.
 */
#include "Wisp.Colors.h"
#include "Wisp.Linker.h"
#include "Ui.Components.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>

using namespace Wisp;

namespace {

// Colours below are written as #RRGGBB for reading; the values are 0x00BBGGRR.
constexpr FXColor Rgb(std::uint32_t rrggbb) {
    // Red and blue swap ends while green stays: 0x0078D4 becomes 0xD47800, which is 13924352 in
    // decimal.
    return static_cast<FXColor>(((rrggbb >> 16) & 0xFF) | (rrggbb & 0xFF00) | ((rrggbb & 0xFF) << 16));
}

TEST(ColorChannels, SplitAndJoin) {
    const FXColor c = Rgb(0x0078D4);
    EXPECT_EQ(c, 13924352);
    EXPECT_EQ(RedOf(c), 0x00);
    EXPECT_EQ(GreenOf(c), 0x78);
    EXPECT_EQ(BlueOf(c), 0xD4);
    EXPECT_EQ(MakeColor(0x00, 0x78, 0xD4), c);
    // Channels are clamped to 0..255 before packing, so -5 becomes 0 and 300 becomes 0xFF instead
    // of spilling into the next channel.
    EXPECT_EQ(MakeColor(-5, 300, 128), Rgb(0x00FF80));
}

TEST(ColorFunctions, ShiftColorLightness) {
    struct Case { FXColor color; int amount; FXColor expected; };
    // The amount is added to each channel on its own. For 0x0078D7 and 50: red 0 + 50 = 0x32,
    // green 120 + 50 = 0xAA, blue 215 + 50 = 265, cut to 0xFF. A clamped channel loses its old
    // value, so later shifts start from the limit: the press accent's blue is 255 - 25 = 0xE6.
    const Case cases[] = {
        {Rgb(0xF0F0F0), 50, Rgb(0xFFFFFF)},   // clamped at 255
        {Rgb(0x0078D7), 50, Rgb(0x32AAFF)},   // the default accent, brightened
        {Rgb(0x32AAFF), 25, Rgb(0x4BC3FF)},   // hover accent
        {Rgb(0x32AAFF), -25, Rgb(0x1991E6)},  // press accent
        {Rgb(0x102030), -0x20, Rgb(0x000010)},  // clamped at 0
        {Rgb(0x123456), 0, Rgb(0x123456)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShiftColorLightness(c.color, c.amount), c.expected) << std::hex << c.color << " + " << c.amount;
}

TEST(ColorFunctions, ShiftColorLightnessResolvesSystemColours) {
    // A negative value names a system colour; channel arithmetic needs its RGB first.
    const FXColor window = static_cast<FXColor>(0xFF000000 | COLOR_WINDOW);
    // The expected value is asked from Windows at run time, so the test holds under whatever
    // colour scheme is in use.
    const FXColor rgb = static_cast<FXColor>(::GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(ResolveColor(window), rgb);
    EXPECT_EQ(ShiftColorLightness(window, -10), ShiftColorLightness(rgb, -10));
    EXPECT_GE(ShiftColorLightness(window, -10), 0);
    EXPECT_EQ(ResolveColor(Rgb(0x123456)), Rgb(0x123456));
}

TEST(ColorFunctions, BlendColors) {
    struct Case { FXColor a, b; int amount; FXColor expected; };
    // Each channel is a + amount * (b - a) / 255 in integers, and dividing by 255 makes both ends
    // exact. In the last case red is 16 + 64 * 224 / 255 = 16 + 56 = 0x48, and green is 240 - 56 =
    // 0xB8.
    const Case cases[] = {
        {Rgb(0x000000), Rgb(0xFFFFFF), 128, Rgb(0x808080)},
        {Rgb(0x000000), Rgb(0xFFFFFF), 0, Rgb(0x000000)},
        {Rgb(0x000000), Rgb(0xFFFFFF), 255, Rgb(0xFFFFFF)},
        {Rgb(0x123456), Rgb(0xABCDEF), 0, Rgb(0x123456)},
        {Rgb(0x123456), Rgb(0xABCDEF), 255, Rgb(0xABCDEF)},
        // Towards darker: 255 + (100 * -255) / 255 = 155 exactly; 255 + (1 * -10) / 255 truncates to 255.
        {Rgb(0xFFFFFF), Rgb(0x000000), 100, Rgb(0x9B9B9B)},
        {Rgb(0xFFFFFF), Rgb(0xF5F5F5), 1, Rgb(0xFFFFFF)},
        // Channels move independently: red up, green down, blue unchanged.
        {Rgb(0x10F080), Rgb(0xF01080), 64, Rgb(0x48B880)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BlendColors(c.a, c.b, c.amount), c.expected)
            << std::hex << c.a << " -> " << c.b << " by " << std::dec << c.amount;
}

TEST(ColorFunctions, ChannelAverageAndContrastText) {
    struct Case { FXColor background; int average; FXColor text; };
    // The average is the unweighted sum of the channels over 3, cut to a whole number, and 150 or
    // less selects light text. 0x0078D4 gives (0 + 120 + 212) / 3 = 110, so its text is light.
    const Case cases[] = {
        {Rgb(0x969696), 150, Rgb(0xF3F3F3)},  // at the threshold: light text
        {Rgb(0x979797), 151, Rgb(0x202020)},
        {Rgb(0x000000), 0, Rgb(0xF3F3F3)},
        {Rgb(0xFFFFFF), 255, Rgb(0x202020)},
        {Rgb(0x0078D4), (0x00 + 0x78 + 0xD4) / 3, Rgb(0xF3F3F3)},
        {Rgb(0xFF0001), (0xFF + 0x00 + 0x01) / 3, Rgb(0xF3F3F3)},  // 85 after truncation
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ColorChannelAverage(c.background), c.average) << std::hex << c.background;
        EXPECT_EQ(ContrastTextColor(c.background), c.text) << std::hex << c.background;
    }
}

// --- Colour sets --------------------------------------------------------------------------------

// Reads every published colour of a set by name, in table order.
std::vector<FXColor> Published(const Ui::Persistent& set, std::initializer_list<const wchar_t*> names) {
    std::vector<FXColor> values;
    for (const wchar_t* name : names) values.push_back(static_cast<FXColor>(Ui::GetPropertyValue(set, name).AsInt64()));
    return values;
}

const std::initializer_list<const wchar_t*> ColorSetsNames = {L"Accent", L"LightBackGround", L"LightForeGround",
                                                              L"DarkBackGround", L"DarkForeGround"};
const std::initializer_list<const wchar_t*> SingleStateNames = {L"Accent", L"LightNone", L"LightHover", L"LightPress",
                                                                L"DarkNone", L"DarkHover", L"DarkPress"};
// After Accent, which has no index, the order matches the set's indexes: LightBackgroundNone is 0
// and DarkForeGroundPress, the thirteenth name, is 11.
const std::initializer_list<const wchar_t*> StateSetsNames = {
    L"Accent", L"LightBackgroundNone", L"LightBackgroundHover", L"LightBackgroundPress", L"LightForeGroundNone",
    L"LightForeGroundHover", L"LightForeGroundPress", L"DarkBackGroundNone", L"DarkBackGroundHover",
    L"DarkBackGroundPress", L"DarkForeGroundNone", L"DarkForeGroundHover", L"DarkForeGroundPress"};

TEST(ColorSets, ConstructorDefaults) {
    struct Case {
        const char* what;
        const Ui::Persistent* set;
        std::initializer_list<const wchar_t*> names;
        std::vector<std::uint32_t> rrggbb;
    };
    // Declared before the sets that point to it, so it is destroyed after them.
    Ui::Persistent owner;
    const FXColorSets plain;
    // The flag changes only the two backgrounds: 0xFBFBFB and 0x2B2B2B are the values a complete
    // set has as its interior colours.
    const FXColorSets focus(&owner, true);
    const FXColorSets owned(&owner);
    const FXCompleteColorSets complete;
    const FXCompleteColorSets completeOwned(&owner);
    const FXColorSet one;
    const FXSingleColorStateSets single;
    const FXSingleColorStateSets singleOwned(&owner);
    const FXColorStateSets states;
    const FXColorStateSets statesOwned(&owner);
    const Case cases[] = {
        {"FXColorSets", &plain, ColorSetsNames, {0x0078D4, 0xF3F3F3, 0x1A1B1B, 0x202020, 0xFFFFFF}},
        {"FXColorSets(owner)", &owned, ColorSetsNames, {0x0078D4, 0xF3F3F3, 0x1A1B1B, 0x202020, 0xFFFFFF}},
        {"FXColorSets(focus)", &focus, ColorSetsNames, {0x0078D4, 0xFBFBFB, 0x1A1B1B, 0x2B2B2B, 0xFFFFFF}},
        {"FXCompleteColorSets", &complete,
         {L"Accent", L"LightForeGround", L"LightBackGround", L"LightBackGroundInterior", L"DarkForeGround",
          L"DarkBackGround", L"DarkBackGroundInterior"},
         {0x0078D4, 0x1A1B1B, 0xF3F3F3, 0xFBFBFB, 0xFFFFFF, 0x202020, 0x2B2B2B}},
        {"FXCompleteColorSets(owner)", &completeOwned, {L"LightBackGroundInterior", L"DarkBackGroundInterior"},
         {0xFBFBFB, 0x2B2B2B}},
        {"FXColorSet", &one, {L"Accent", L"BackGround", L"ForeGround"}, {0x0078D4, 0, 0}},
        {"FXSingleColorStateSets", &single, SingleStateNames,
         {0x0078D4, 0x8B8B8B, 0x9F9F9F, 0x757575, 0x9D9FA2, 0xB3B5B7, 0x87898D}},
        // Sets made for an owner start all black; only Enabled makes controls use them.
        {"FXSingleColorStateSets(owner)", &singleOwned, SingleStateNames, {0, 0, 0, 0, 0, 0, 0}},
        {"FXColorStateSets", &states, StateSetsNames,
         {0x0078D4, 0x8B8B8B, 0x9F9F9F, 0x757575, 0x1B1B1B, 0x1B1B1B, 0x878787, 0x9D9FA2, 0xB3B5B7, 0x87898D,
          0xFFFFFF, 0xFFFFFF, 0xCECECE}},
        {"FXColorStateSets(owner)", &statesOwned, StateSetsNames, std::vector<std::uint32_t>(13, 0)},
    };
    for (const auto& c : cases) {
        std::vector<FXColor> expected;
        for (std::uint32_t v : c.rrggbb) expected.push_back(Rgb(v));
        EXPECT_EQ(Published(*c.set, c.names), expected) << c.what;
        if (auto* p = dynamic_cast<const FXPersistentColor*>(c.set)) {
            EXPECT_FALSE(p->Enabled()) << c.what;
        }
    }
    // The numbers as they are streamed.
    EXPECT_EQ(plain.Accent(), 13924352);
    EXPECT_EQ(plain.LightForeGround(), 1776410);
    EXPECT_EQ(states.GetByIndex(11), 13553358);
    EXPECT_EQ(owned.Owner(), &owner);
}

TEST(ColorSets, IndexedAccessAndStateLookups) {
    FXColorStateSets states(nullptr);
    // Each slot holds 100 plus its index, so a looked-up colour tells which slot it came from.
    for (int i = 0; i < 12; ++i) states.SetByIndex(i, 100 + i);
    states.SetByIndex(12, 999);  // outside the table: ignored
    states.SetByIndex(-1, 999);
    EXPECT_EQ(states.GetByIndex(12), 0);
    EXPECT_EQ(states.GetByIndex(-1), 0);
    struct Case { bool dark, foreground; FXControlState state; FXColor expected; };
    // The slot is 6 for dark, plus 3 for foreground, plus the state with None 0, Hover 1 and Press
    // 2: dark foreground Press is 6 + 3 + 2 = 11, hence 111. A state past Press yields 0, the same
    // as an index outside the table.
    const Case cases[] = {
        {false, false, FXControlState::None, 100}, {false, false, FXControlState::Press, 102},
        {false, true, FXControlState::None, 103},  {false, true, FXControlState::Hover, 104},
        {true, false, FXControlState::None, 106},  {true, false, FXControlState::Hover, 107},
        {true, true, FXControlState::Press, 111},  {true, true, static_cast<FXControlState>(3), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(states.GetColor(c.dark, c.foreground, c.state), c.expected)
            << c.dark << c.foreground << static_cast<int>(c.state);
    // The indexes are the published names' order.
    EXPECT_EQ(Ui::GetPropertyValue(states, L"DarkBackGroundHover").AsInt64(), 107);
    // Writing by name lands in the same storage: light foreground Press is 3 + 2 = slot 5.
    Ui::SetPropertyValue(states, L"LightForeGroundPress", 55);
    EXPECT_EQ(states.GetByIndex(5), 55);

    // One theme's half is taken over, so lookups no longer need a dark argument: dark background
    // Hover is slot 7, hence 107.
    FXColorStateSet one(states, true);
    EXPECT_EQ(one.Accent(), states.Accent());
    EXPECT_EQ(one.GetColor(false, FXControlState::Hover), 107);
    EXPECT_EQ(one.GetColor(true, FXControlState::Press), 111);
    EXPECT_EQ(Ui::GetPropertyValue(one, L"ForeGroundNone").AsInt64(), 109);
    one.LoadFrom(states, false);
    EXPECT_EQ(one.GetColor(true, FXControlState::None), 103);

    FXSingleColorStateSets single;
    struct SingleCase { bool dark; FXControlState state; std::uint32_t rrggbb; };
    for (const SingleCase c : {SingleCase{false, FXControlState::None, 0x8B8B8B}, SingleCase{false, FXControlState::Press, 0x757575},
                               SingleCase{true, FXControlState::Hover, 0xB3B5B7}, SingleCase{true, FXControlState::Press, 0x87898D}})
        EXPECT_EQ(single.GetColor(c.dark, c.state), Rgb(c.rrggbb)) << c.dark << static_cast<int>(c.state);
    // An unknown state gives 0 here too, rather than a colour of another state.
    EXPECT_EQ(single.GetColor(true, static_cast<FXControlState>(5)), 0);

    FXSingleColorStateSet resolved;
    resolved.LoadColors(single, true);
    EXPECT_EQ(resolved.None(), Rgb(0x9D9FA2));
    EXPECT_EQ(resolved.GetColor(FXControlState::Press), Rgb(0x87898D));
    // Differs from the default accent, so the copy can only have taken it from this object.
    resolved.SetAccent(7);
    FXSingleColorStateSet copy;
    copy.CopyFrom(resolved);
    EXPECT_EQ(copy.Accent(), 7);
    EXPECT_EQ(copy.Hover(), Rgb(0xB3B5B7));
}

TEST(ColorSets, LoadFromPicksTheTheme) {
    FXCompleteColorSets sets;
    for (bool dark : {false, true}) {
        FXCompleteColorSet one(sets, dark);
        EXPECT_EQ(one.Accent(), sets.Accent());
        EXPECT_EQ(one.BackGround(), dark ? Rgb(0x202020) : Rgb(0xF3F3F3)) << dark;
        EXPECT_EQ(one.ForeGround(), dark ? Rgb(0xFFFFFF) : Rgb(0x1A1B1B)) << dark;
        EXPECT_EQ(one.BackGroundInterior(), dark ? Rgb(0x2B2B2B) : Rgb(0xFBFBFB)) << dark;
    }
    // Loaded from a plain two-theme set, a complete set keeps its interior.
    FXCompleteColorSet one;
    one.SetBackGroundInterior(5);
    // The cast hides the interior colours from the call, so the 5 set just before has to survive
    // while the background turns dark.
    one.LoadFrom(static_cast<const FXColorSets&>(sets), true);
    EXPECT_EQ(one.BackGroundInterior(), 5);
    EXPECT_EQ(one.BackGround(), Rgb(0x202020));
}

TEST(ColorSets, AssignCopiesTheCommonPublishedProperties) {
    FXCompleteColorSet from;
    from.SetAccent(1);
    from.SetBackGround(2);
    from.SetForeGround(3);
    from.SetBackGroundInterior(4);
    FXColorSet to;
    // Only properties published by both sides are copied: the source's BackGroundInterior has no
    // counterpart in the target and is passed over without failing.
    to.Assign(from);
    EXPECT_EQ(Published(to, {L"Accent", L"BackGround", L"ForeGround"}), (std::vector<FXColor>{1, 2, 3}));
    EXPECT_EQ(to.GetClass().FindProperty(L"BackGroundInterior"), nullptr);

    // Two-theme sets: Enabled travels too; the interior colours only between complete sets.
    FXCompleteColorSets source;
    source.SetEnabled(true);
    source.SetDarkForeGround(9);
    source.SetLightBackGroundInterior(10);
    FXColorSets plain;
    plain.Assign(source);
    EXPECT_TRUE(plain.Enabled());
    EXPECT_EQ(plain.DarkForeGround(), 9);
    FXCompleteColorSets complete;
    complete.Assign(source);
    EXPECT_EQ(complete.LightBackGroundInterior(), 10);
    // Nothing in common but Accent and Enabled.
    FXSingleColorStateSets states;
    states.Assign(source);
    EXPECT_TRUE(states.Enabled());
    EXPECT_EQ(states.Accent(), source.Accent());
    // A colour the source does not publish keeps its constructor value.
    EXPECT_EQ(states.LightNone(), Rgb(0x8B8B8B));
}

// A component that follows the theme and counts the updates it gets.
class ThemedThing : public Ui::Component, public IFXComponent {
public:
    using Ui::Component::Component;
    // Only records the call, so tests see how often the owner was told and with which flag.
    void UpdateTheme(bool UpdateChildren) override {
        ++updates;
        lastUpdateChildren = UpdateChildren;
    }
    int updates = 0;
    // Holds the flag of the latest call and is not reset between cases, so it means something only
    // once updates has gone up.
    bool lastUpdateChildren = false;
};

TEST(ColorSets, ChangesTellTheOwner) {
    ThemedThing owner(nullptr);
    FXCompleteColorSets sets(&owner);
    FXSingleColorStateSets single(&owner);
    FXColorStateSets states(&owner);
    FXColorSet resolved;
    struct Case { const char* what; std::function<void()> change; int updates; };
    // The cases share these sets and run in order, so "Enabled unchanged" needs the case above it.
    // Colour setters tell the owner even when the value is the same, while SetEnabled tells it
    // only on a change. Assign therefore counts 5, for Accent and the four theme colours; Enabled
    // is already true on both sides and adds nothing.
    const Case cases[] = {
        {"indexed colour", [&] { sets.SetLightForeGround(1); }, 1},
        {"same colour again still tells", [&] { sets.SetByIndex(2, 1); }, 1},
        {"index outside the table", [&] { sets.SetByIndex(7, 1); }, 0},
        {"interior colour", [&] { sets.SetDarkBackGroundInterior(3); }, 1},
        {"Enabled changed", [&] { sets.SetEnabled(true); }, 1},
        {"Enabled unchanged", [&] { sets.SetEnabled(true); }, 0},
        {"state colour by name", [&] { Ui::SetPropertyValue(single, L"DarkHover", 4); }, 1},
        {"state sets colour", [&] { states.SetByIndex(11, 4); }, 1},
        {"state sets Enabled", [&] { states.SetEnabled(true); }, 1},
        {"Assign writes through the setters", [&] { FXColorSets other; other.SetEnabled(true); sets.Assign(other); }, 5},
    };
    for (const auto& c : cases) {
        owner.updates = 0;
        c.change();
        EXPECT_EQ(owner.updates, c.updates) << c.what;
        if (c.updates) {
            EXPECT_TRUE(owner.lastUpdateChildren) << c.what;
        }
    }
    // While the owner is being read from a layout, nothing is told.
    owner.updates = 0;
    owner.BeginLoading();
    // Values are still stored while loading; only the notice is held back, and EndLoading does not
    // send it later. Enabled goes from true to false here, a change that would otherwise count.
    sets.SetAccent(8);
    sets.SetEnabled(false);
    owner.EndLoading();
    EXPECT_EQ(owner.updates, 0);
    EXPECT_EQ(sets.Accent(), 8);
    // An owner that does not follow the theme is left alone.
    Ui::Component plainOwner(nullptr);
    // plainOwner lacks IFXComponent, through which an owner is told of changes; the colour is
    // stored all the same.
    FXColorSets quiet(&plainOwner);
    quiet.SetAccent(1);
    EXPECT_EQ(quiet.Accent(), 1);
}

}  // namespace
