// Section "Icons": the standard dialog icons, icon views (glyphs, stacked glyphs, scaled, accent,
// disabled, image-list pictures) and picture controls in several draw modes. The pictures are made
// here: four coloured quadrants, so placement and mirroring can be checked by colour.
#include "Gallery.h"
#include "Vel.Visual.Image.h"
#include "Wisp.IconView.h"
#include "Wisp.ImageList.h"
#include "Wisp.StandardIcons.h"
#include <string>

namespace {

using namespace Wisp;

// 64 x 48: red top-left, green top-right, blue bottom-left, yellow bottom-right.
Ui::Bitmap Quadrants(int W = 64, int H = 48) {
    Ui::Bitmap b(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // The split falls at half of each side: for 64 x 48, x 0 to 31 is left and 32 to 63 is
            // right, y 0 to 23 is top and 24 to 47 is bottom. With an odd size, the right or
            // bottom part gets the extra pixel.
            const bool right = x >= W / 2, bottom = y >= H / 2;
            // Colours are 0xAARRGGBB with full alpha. For the pixel x 40, y 10, right is true and
            // bottom is false, which gives 0xFF00A000, the green quadrant.
            const std::uint32_t colour = !bottom ? (right ? 0xFF00A000u : 0xFFE01010u) : (right ? 0xFFF0D000u : 0xFF1040E0u);
            b.ScanLine(y)[x] = colour;
        }
    return b;
}

void BuildIcons(Ui::Form* Form, FXWindowsControl* Page) {
    const std::pair<const wchar_t*, FXStandardIconType> icons[] = {
        {L"Icon_None", FXStandardIconType::None},         {L"Icon_Checkmark", FXStandardIconType::Checkmark},
        {L"Icon_Error", FXStandardIconType::Error},       {L"Icon_Question", FXStandardIconType::Question},
        {L"Icon_Information", FXStandardIconType::Information}, {L"Icon_Warning", FXStandardIconType::Warning},
        {L"Icon_Star", FXStandardIconType::Star}};
    int x = 20;
    for (const auto& [name, type] : icons) {
        auto* icon = new FXStandardIcon(Form);
        icon->SetName(name);
        icon->SetSelectedIcon(type);
        icon->SetBounds(x, 20, 60, 60);
        icon->SetParent(Page);
        // A plain copy is captured because lambdas cannot capture a structured binding before
        // C++20, and the handler outlives the loop anyway.
        const std::wstring logged = name;
        icon->OnClick = [logged](Ui::Component*) { Gallery::Log(logged + L" click"); };
        x += 80;
    }
    auto* accent = new FXStandardIcon(Form);
    accent->SetName(L"Icon_Accent");
    accent->SetUseAccentColor(true);
    // After seven steps of 80, x is 20 + 560 = 580, so this icon continues the row and ends at
    // 640.
    accent->SetBounds(x, 20, 60, 60);
    accent->SetParent(Page);
    // Given 80 x 60: a proportional icon becomes 80 x 80.
    auto* wide = new FXStandardIcon(Form);
    wide->SetName(L"Icon_Proportional");
    wide->SetSelectedIcon(FXStandardIconType::Information);
    // If the height grows to 80 the icon ends at y 180, still above the pictures that start at
    // 190.
    wide->SetBounds(640, 100, 80, 60);
    wide->SetParent(Page);

    // Capturing by reference is fine here because the lambda is called only while BuildIcons runs
    // and no handler keeps it.
    auto view = [&](const wchar_t* Name, const std::wstring& Glyphs, RECT R) {
        auto* v = new FXIconView(Form);
        v->SetName(Name);
        v->Image().SetSelectSegoe(Glyphs);
        // The rectangle holds edges, not a size: {260, 110, 320, 150} becomes a view 60 wide and
        // 40 high at 260, 110.
        v->SetBounds(R.left, R.top, R.right - R.left, R.bottom - R.top);
        v->SetParent(Page);
        return v;
    };
    view(L"View_Star", std::wstring(1, wchar_t(0xE734)), RECT{20, 100, 80, 160});
    view(L"View_Copy", std::wstring(1, wchar_t(0xE8C8)), RECT{100, 100, 160, 160});
    // Both glyphs go into one string, and the view draws them over each other instead of side by
    // side.
    view(L"View_Stacked", std::wstring{wchar_t(0xE003), wchar_t(0xE73E)}, RECT{180, 100, 240, 160});
    view(L"View_Half", std::wstring(1, wchar_t(0xE735)), RECT{260, 110, 320, 150})->SetScale(0.5);
    view(L"View_Accent", std::wstring(1, wchar_t(0xE735)), RECT{340, 100, 400, 160})->SetUseAccentAsForeground(true);
    view(L"View_Disabled", std::wstring(1, wchar_t(0xE930)), RECT{420, 100, 480, 160})->SetEnabled(false);

    auto* pictures = new FXImageList(Form);
    pictures->SetName(L"Pictures");
    pictures->Pictures().AddNew(Quadrants(32, 32));
    auto* listed = view(L"View_ImageList", L"", RECT{500, 100, 560, 160});
    // The helper sets only a glyph string, so the list, the index and the icon type are set here.
    // Index 0 is the single 32 x 32 picture added above.
    listed->Image().SetSelectImageList(pictures);
    listed->Image().SetSelectImageIndex(0);
    listed->Image().SetIconType(FXIconType::ImageList);

    const std::pair<const wchar_t*, Vel::TDrawMode> modes[] = {
        {L"Image_CenterFit", Vel::TDrawMode::CenterFit}, {L"Image_Fill", Vel::TDrawMode::Fill},
        {L"Image_Stretch", Vel::TDrawMode::Stretch},     {L"Image_Center", Vel::TDrawMode::Center},
        {L"Image_Tile", Vel::TDrawMode::Tile},           {L"Image_Normal", Vel::TDrawMode::Normal}};
    x = 20;
    // One 64 x 48 bitmap serves all the picture controls. The 110 x 80 boxes are larger in both
    // directions and have another ratio (1.375 against 1.333), so the draw modes give results that
    // can be told apart.
    const Ui::Bitmap picture = Quadrants();
    for (const auto& [name, mode] : modes) {
        auto* image = new Vel::CImage(Form);
        image->SetName(name);
        image->SetBounds(x, 190, 110, 80);
        image->SetDrawMode(mode);
        image->SetPicture(picture);
        image->SetParent(Page);
        x += 120;
    }
    auto* flipped = new Vel::CImage(Form);
    flipped->SetName(L"Image_FlipX");
    flipped->SetBounds(20, 290, 110, 80);
    flipped->SetDrawMode(Vel::TDrawMode::Stretch);
    // Mirrored left to right, the picture shows green at the top left and red at the top right,
    // which a check of one corner pixel can tell from the unflipped one.
    flipped->SetFlipX(true);
    flipped->SetPicture(picture);
    flipped->SetParent(Page);
    auto* faded = new Vel::CImage(Form);
    faded->SetName(L"Image_HalfOpacity");
    faded->SetBounds(140, 290, 110, 80);
    faded->SetDrawMode(Vel::TDrawMode::Stretch);
    // Opacity goes up to 255, so 128 lets about half of the background through.
    faded->SetOpacity(128);
    faded->SetPicture(picture);
    faded->SetParent(Page);
    faded->OnClick = [](Ui::Component*) { Gallery::Log(L"Image_HalfOpacity click"); };
}

// The unnamed namespace keeps this constant and BuildIcons private to the file, so registration is
// the only way the gallery reaches the section.
const bool Registered = Gallery::RegisterSection(L"Icons", &BuildIcons);

}  // namespace
