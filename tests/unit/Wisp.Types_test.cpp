/*
 * Checks the name tables that EnumInfoOf returns against the compiled enumerations. A few tables
 * are compared in full through Names, and the rest through rows holding a member count, one
 * ordinal and its name. The ordinals come from casting real enumerators, so a table that drifts
 * from its declaration shows up as a mismatch.
 */
#include "Wisp.Types.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Wisp;

namespace {

// Layouts name enumeration members by text; the ordinals are the declaration order.
template <typename E>
std::vector<std::wstring> Names() {
    // The value-initialised E{} only selects the EnumInfoOf overload by type; its value does not
    // matter to the callers here, which want the whole name list.
    return EnumInfoOf(E{}).Members();
}

TEST(Enumerations, MemberNamesInOrdinalOrder) {
    using V = std::vector<std::wstring>;
    // Comparing whole vectors pins both length and order: Linear must sit at 0 and Pulse at 8, so
    // inserting, dropping or swapping a name fails.
    EXPECT_EQ(Names<FXAnimationKind>(), (V{L"Linear", L"Exponential", L"ReverseExpo", L"Random", L"Spring", L"Sinus",
                                           L"SinusArc", L"Wobbly", L"Pulse"}));
    EXPECT_EQ(Names<FXButtonKind>(), (V{L"Normal", L"Accent", L"Toggle", L"FlatToggle", L"Dropdown", L"Link", L"Flat"}));
    // For this longer list the size and one lookup stand in for the full text: the enumerator's
    // own value, used as index, must land on its name.
    EXPECT_EQ(Names<FXTextFlag>().size(), 16u);
    EXPECT_EQ(Names<FXTextFlag>()[static_cast<int>(FXTextFlag::TrimPath)], L"TrimPath");
    EXPECT_EQ(Names<FXContentJustify>()[static_cast<int>(FXContentJustify::Stretch)], L"Stretch");
    EXPECT_EQ(Names<TLayout>(), (V{L"Beginning", L"Center", L"Ending"}));

    struct Case { const Ui::EnumInfo& info; int count; int ordinal; const wchar_t* name; };
    const Case cases[] = {
        {EnumInfoOf(FXControlState{}), 3, static_cast<int>(FXControlState::Press), L"Press"},
        {EnumInfoOf(FXThemeType{}), 3, static_cast<int>(FXThemeType::AppTheme), L"AppTheme"},
        {EnumInfoOf(FXDarkSetting{}), 3, static_cast<int>(FXDarkSetting::ForceDark), L"ForceDark"},
        {EnumInfoOf(FXRedrawFlag{}), 6, static_cast<int>(FXRedrawFlag::Force), L"Force"},
        {EnumInfoOf(FXIconType{}), 5, static_cast<int>(FXIconType::SegoeIcon), L"SegoeIcon"},
        {EnumInfoOf(FXFocusFlag{}), 5, static_cast<int>(FXFocusFlag::CatchDown), L"CatchDown"},
        {EnumInfoOf(FXFormBackdropType{}), 4, static_cast<int>(FXFormBackdropType::Acrylic), L"Acrylic"},
        {EnumInfoOf(FXTaskStatus{}), 3, static_cast<int>(FXTaskStatus::Paused), L"Paused"},
        {EnumInfoOf(FXDetailType{}), 3, static_cast<int>(FXDetailType::Outline), L"Outline"},
        {EnumInfoOf(FXBackgroundColor{}), 2, static_cast<int>(FXBackgroundColor::Content), L"Content"},
        {EnumInfoOf(FXAnimateSelection{}), 4, static_cast<int>(FXAnimateSelection::Square), L"Square"},
        {EnumInfoOf(FXProgressKind{}), 4, static_cast<int>(FXProgressKind::Error), L"Error"},
        {EnumInfoOf(FXCheckBoxState{}), 3, static_cast<int>(FXCheckBoxState::Grayed), L"Grayed"},
        {EnumInfoOf(FXGlassRefreshMode{}), 3, static_cast<int>(FXGlassRefreshMode::Timer), L"Timer"},
        {EnumInfoOf(FXBlurVersion{}), 4, static_cast<int>(FXBlurVersion::None), L"None"},
        {EnumInfoOf(FXStandardIconType{}), 7, static_cast<int>(FXStandardIconType::Star), L"Star"},
        {EnumInfoOf(FXOrientation{}), 2, static_cast<int>(FXOrientation::Vertical), L"Vertical"},
        {EnumInfoOf(FXDrawLayout{}), 4, static_cast<int>(FXDrawLayout::Bottom), L"Bottom"},
    };
    // Each row is tried in both directions, ordinal to name and name to ordinal. The type's name
    // goes through PrintToString so that a failure says which row broke.
    for (const auto& c : cases) {
        EXPECT_EQ(c.info.Count(), c.count) << testing::PrintToString(c.info.Name());
        EXPECT_EQ(c.info.MemberName(c.ordinal), c.name) << testing::PrintToString(c.info.Name());
        EXPECT_EQ(c.info.Ordinal(c.name), c.ordinal) << testing::PrintToString(c.info.Name());
    }
}

}  // namespace
