/*
 * Supplies the name tables of the toolkit's enums, one EnumInfoOf overload per type. The argument
 * has no name and its value is not used; its type alone selects the overload. The tables hold
 * names without numbers, so a name's place in its list is what ties it to a value, and a list must
 * keep the order of its enum.
 */
#include "Wisp.Types.h"

namespace Wisp {

const Ui::EnumInfo& EnumInfoOf(FXControlState) {
    // Built once on the first call, also when threads race for it, and alive until the program
    // ends, so callers may keep the reference.
    static const Ui::EnumInfo info(L"FXControlState", {L"None", L"Hover", L"Press"});
    return info;
}
const Ui::EnumInfo& EnumInfoOf(FXThemeType) {
    static const Ui::EnumInfo info(L"FXThemeType", {L"Redraw", L"Colorization", L"AppTheme"});
    return info;
}
const Ui::EnumInfo& EnumInfoOf(FXDarkSetting) {
    static const Ui::EnumInfo info(L"FXDarkSetting", {L"Auto", L"ForceLight", L"ForceDark"});
    return info;
}
const Ui::EnumInfo& EnumInfoOf(FXRedrawFlag) {
    static const Ui::EnumInfo info(L"FXRedrawFlag", {
        L"RedrawBuffer", L"Paint", L"Invalidate", L"UpdateChildren", L"UpdateAbove", L"Force"});
    return info;
}
const Ui::EnumInfo& EnumInfoOf(FXIconType) {
    static const Ui::EnumInfo info(L"FXIconType", {L"None", L"Image", L"BitMap", L"ImageList", L"SegoeIcon"});
    return info;
}
const Ui::EnumInfo& EnumInfoOf(FXFocusFlag) {
    static const Ui::EnumInfo info(L"FXFocusFlag", {
        L"CatchTab", L"CatchLeft", L"CatchUp", L"CatchRight", L"CatchDown"});
    return info;
}
const Ui::EnumInfo& EnumInfoOf(FXFormBackdropType) {
    // None is in second place here, first in FXIconType and last in FXBlurVersion, so a place of
    // zero does not mean none in general.
    static const Ui::EnumInfo info(L"FXFormBackdropType", {L"Automatic", L"None", L"Mica", L"Acrylic"});
    return info;
}
const Ui::EnumInfo& EnumInfoOf(FXTaskStatus) {
    static const Ui::EnumInfo info(L"FXTaskStatus", {L"Stopped", L"Running", L"Paused"});
    return info;
}
const Ui::EnumInfo& EnumInfoOf(FXAnimationKind) {
    static const Ui::EnumInfo info(L"FXAnimationKind", {
        L"Linear", L"Exponential", L"ReverseExpo", L"Random", L"Spring", L"Sinus", L"SinusArc", L"Wobbly",
        L"Pulse"});
    return info;
}
const Ui::EnumInfo& EnumInfoOf(FXDetailType) {
    static const Ui::EnumInfo info(L"FXDetailType", {L"None", L"Underline", L"Outline"});
    return info;
}
const Ui::EnumInfo& EnumInfoOf(FXBackgroundColor) {
    static const Ui::EnumInfo info(L"FXBackgroundColor", {L"Background", L"Content"});
    return info;
}
const Ui::EnumInfo& EnumInfoOf(FXButtonKind) {
    static const Ui::EnumInfo info(L"FXButtonKind", {
        L"Normal", L"Accent", L"Toggle", L"FlatToggle", L"Dropdown", L"Link", L"Flat"});
    return info;
}
const Ui::EnumInfo& EnumInfoOf(FXAnimateSelection) {
    static const Ui::EnumInfo info(L"FXAnimateSelection", {L"Instant", L"Opacity", L"Linear", L"Square"});
    return info;
}
const Ui::EnumInfo& EnumInfoOf(FXProgressKind) {
    static const Ui::EnumInfo info(L"FXProgressKind", {L"Normal", L"Intermediate", L"Paused", L"Error"});
    return info;
}
const Ui::EnumInfo& EnumInfoOf(FXCheckBoxState) {
    // Checked is in place 0 and Unchecked in place 1, the reverse of a false and true pair, so the
    // place cannot be read as a boolean.
    static const Ui::EnumInfo info(L"FXCheckBoxState", {L"Checked", L"Unchecked", L"Grayed"});
    return info;
}
const Ui::EnumInfo& EnumInfoOf(FXGlassRefreshMode) {
    static const Ui::EnumInfo info(L"FXGlassRefreshMode", {L"Automatic", L"Manual", L"Timer"});
    return info;
}
const Ui::EnumInfo& EnumInfoOf(FXBlurVersion) {
    static const Ui::EnumInfo info(L"FXBlurVersion", {L"WallpaperBlurred", L"Wallpaper", L"Screenshot", L"None"});
    return info;
}
const Ui::EnumInfo& EnumInfoOf(FXStandardIconType) {
    static const Ui::EnumInfo info(L"FXStandardIconType", {
        L"None", L"Checkmark", L"Error", L"Question", L"Information", L"Warning", L"Star"});
    return info;
}
const Ui::EnumInfo& EnumInfoOf(FXOrientation) {
    static const Ui::EnumInfo info(L"FXOrientation", {L"Horizontal", L"Vertical"});
    return info;
}
const Ui::EnumInfo& EnumInfoOf(FXContentJustify) {
    static const Ui::EnumInfo info(L"FXContentJustify", {
        L"Start", L"Center", L"SpaceBetween", L"SpaceAround", L"SpaceEvenly", L"Ending", L"Stretch"});
    return info;
}
const Ui::EnumInfo& EnumInfoOf(FXTextFlag) {
    // Counting from zero, WordWrap is in place 0 and TrimPath in place 15. A name inserted in the
    // middle shifts those after it, so the enum and this list have to change together.
    static const Ui::EnumInfo info(L"FXTextFlag", {
        L"WordWrap", L"Top", L"VerticalCenter", L"Bottom", L"Left", L"Center", L"Right", L"Auto", L"NoClip",
        L"HotkeyChars", L"ShowAccelChar", L"TrimCutoff", L"TrimDots", L"TrimCharacter", L"TrimWord", L"TrimPath"});
    return info;
}
const Ui::EnumInfo& EnumInfoOf(FXDrawLayout) {
    static const Ui::EnumInfo info(L"FXDrawLayout", {L"Left", L"Top", L"Right", L"Bottom"});
    return info;
}
const Ui::EnumInfo& EnumInfoOf(TLayout) {
    // Center also appears in FXContentJustify and FXTextFlag, there in places 1 and 5. A name has
    // a meaning only together with its own type's table.
    static const Ui::EnumInfo info(L"TLayout", {L"Beginning", L"Center", L"Ending"});
    return info;
}

}  // namespace Wisp
