/*
 * Drives an image control inside a real borderless form and checks its rectangles, painted pixels,
 * drawing cache, sizing and loading from a layout text. The fixture builds a new form and control
 * for each test that uses it. Pixel tests show the form first, then let the control paint through
 * its own window code into a bitmap and compare single pixels with the known colours of the test
 * picture or of the parent.
 */
#include <gtest/gtest.h>
#include "Ui.Application.h"
#include "Ui.Forms.h"
#include "Ui.Layout.h"
#include "Vel.Visual.Image.h"
#include "Wisp.Registration.h"

namespace {

// 20 x 10: red left half, green right half.
Ui::Bitmap Halves() {
    // The two halves differ, so a mirrored drawing can be told from a plain one; the top byte is
    // full alpha.
    Ui::Bitmap b(20, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) b.ScanLine(y)[x] = x < 10 ? 0xFFE01010u : 0xFF00A000u;
    return b;
}

// What the window shows: its own paint code into a bitmap.
Ui::Bitmap Painted(Ui::Control* c) {
    Ui::Bitmap b(c->Width(), c->Height());
    // Black is none of the colours the tests look for, so a pixel the control leaves unpainted
    // fails the comparison.
    b.Clear(0xFF000000);
    ::SendMessageW(c->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(b.DC()), PRF_CLIENT);
    return b;
}

// Compares blue, green and red separately and ignores the alpha byte. With tolerance 8, 0xE81010
// is near 0xE01010 but 0xE91010 is not. The casts to int keep a negative difference from wrapping.
bool Near(std::uint32_t pixel, std::uint32_t rgb, int tolerance = 8) {
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((pixel >> shift) & 0xFF) - static_cast<int>((rgb >> shift) & 0xFF)) > tolerance) return false;
    return true;
}

class Image : public ::testing::Test {
protected:
    void SetUp() override {
        Ui::App().Initialize();
        Form = new Ui::Form(nullptr);
        Form->SetBorderStyle(Ui::BorderStyle::None);
        Form->SetBounds(50, 50, 300, 200);
        Form->SetColor(Ui::MakeColor(0x30, 0x60, 0x90));
        Picture = new Vel::CImage(Form);
        Picture->SetParent(Form);
    }
    void TearDown() override {
        // The picture is not deleted separately, since it was created with the form as its owner.
        delete Form;
        Ui::App().ProcessMessages();
    }
    void Show() {
        Form->Show();
        Ui::App().ProcessMessages();
    }
    Ui::Form* Form = nullptr;
    Vel::CImage* Picture = nullptr;
};

}  // namespace

TEST_F(Image, StartsAsALightCenterFitPicture) {
    EXPECT_EQ(Picture->Width(), 150);
    EXPECT_EQ(Picture->Height(), 100);
    EXPECT_EQ(Picture->DrawMode(), Vel::TDrawMode::CenterFit);
    EXPECT_TRUE(Picture->Transparent());
    EXPECT_EQ(Picture->Opacity(), 255);
    EXPECT_TRUE(Picture->Smooth());
    EXPECT_FALSE(Picture->TabStop());
    EXPECT_TRUE(Picture->DrawRects().empty());  // no picture yet
}

TEST_F(Image, LogoFitsCentredIntoItsBox) {
    Picture->SetBounds(0, 0, 80, 70);
    Picture->SetPicture(Ui::Bitmap(512, 512));
    const std::vector<RECT> rects = Picture->DrawRects();
    ASSERT_EQ(rects.size(), 1u);
    // The 512 square shrinks to the shorter side of the 80 x 70 box, giving 70 x 70. The 10 spare
    // columns are halved, so it runs from 5 to 75.
    EXPECT_EQ(rects[0].left, 5);
    EXPECT_EQ(rects[0].right, 75);
    EXPECT_EQ(rects[0].top, 0);
    EXPECT_EQ(rects[0].bottom, 70);
}

TEST_F(Image, PaintsThePictureOverTheParentAndMirrors) {
    Picture->SetBounds(10, 10, 60, 40);
    Picture->SetDrawMode(Vel::TDrawMode::Center);
    Picture->SetPicture(Halves());
    Show();
    // Centred 20 x 10 at (20, 15); around it the parent's colour shows through.
    Ui::Bitmap shown = Painted(Picture);
    // From its left edge at 20 the picture is red up to 29 and green from 30 to 39, so 23 and 36
    // lie well away from the seam.
    EXPECT_TRUE(Near(shown.PixelBGRA(23, 20), 0xE01010)) << std::hex << shown.PixelBGRA(23, 20);
    EXPECT_TRUE(Near(shown.PixelBGRA(36, 20), 0x00A000)) << std::hex << shown.PixelBGRA(36, 20);
    EXPECT_TRUE(Near(shown.PixelBGRA(3, 3), 0x306090)) << std::hex << shown.PixelBGRA(3, 3);
    Picture->SetFlipX(true);
    shown = Painted(Picture);
    // Mirrored, column 3 of the drawing shows source column 19 - 3 = 16, which is green.
    EXPECT_TRUE(Near(shown.PixelBGRA(23, 20), 0x00A000)) << std::hex << shown.PixelBGRA(23, 20);
    EXPECT_TRUE(Near(shown.PixelBGRA(36, 20), 0xE01010)) << std::hex << shown.PixelBGRA(36, 20);
    // Half opacity blends with what is behind.
    Picture->SetFlipX(false);
    Picture->SetOpacity(128);
    shown = Painted(Picture);
    // Red is about (0xE0 + 0x30) / 2 = 0x88, green (0x10 + 0x60) / 2 = 0x38, blue (0x10 + 0x90) /
    // 2 = 0x50. The wider tolerance allows for 128 / 255 being slightly more than half.
    EXPECT_TRUE(Near(shown.PixelBGRA(23, 20), 0x883850, 10)) << std::hex << shown.PixelBGRA(23, 20);
    // Not transparent: the control's own colour instead of the parent's.
    Picture->SetOpacity(255);
    Picture->SetTransparent(false);
    Picture->SetColor(Ui::clWhite);
    shown = Painted(Picture);
    EXPECT_TRUE(Near(shown.PixelBGRA(3, 3), 0xFFFFFF)) << std::hex << shown.PixelBGRA(3, 3);
}

TEST_F(Image, DrawCacheRepeatsTheDrawing) {
    Picture->SetBounds(0, 0, 40, 20);
    Picture->SetDrawMode(Vel::TDrawMode::Stretch);
    Picture->SetDrawCache(true);
    Picture->SetPicture(Halves());
    Show();
    (void)Painted(Picture);
    // The cache is looked at only after a painting. Stretching doubles the 20 x 10 picture, so the
    // seam lies at x = 20 and the two probes fall on either side.
    ASSERT_FALSE(Picture->CachedBitmap().Empty());
    EXPECT_TRUE(Near(Picture->CachedBitmap().PixelBGRA(5, 10), 0xE01010));
    EXPECT_TRUE(Near(Picture->CachedBitmap().PixelBGRA(35, 10), 0x00A000));
}

TEST_F(Image, AutoSizeInflateOpacityAndOpaqueness) {
    Picture->SetAutoSize(true);
    Picture->SetPicture(Halves());
    EXPECT_EQ(Picture->Width(), 20);
    EXPECT_EQ(Picture->Height(), 10);
    Picture->SetAutoSize(false);
    Picture->SetBounds(10, 10, 20, 10);
    // Left becomes 10 - 4 = 6 and top 10 - 1 = 9; width grows by 2 + 4 to 26 and height by 1 + 3
    // to 14.
    Picture->Inflate(1, 2, 3, 4);  // up, right, down, left
    EXPECT_EQ(Picture->Left(), 6);
    EXPECT_EQ(Picture->Top(), 9);
    EXPECT_EQ(Picture->Width(), 26);
    EXPECT_EQ(Picture->Height(), 14);
    // Opacity is held within 0 to 255, whichever side the given value falls off.
    Picture->SetOpacity(300);
    EXPECT_EQ(Picture->Opacity(), 255);
    Picture->SetOpacity(-5);
    EXPECT_EQ(Picture->Opacity(), 0);
    Picture->SetOpacity(255);
    Picture->SetDrawMode(Vel::TDrawMode::Stretch);
    // Stretch covers the whole 26 x 14 box, while Center below leaves 3 columns and 2 rows
    // uncovered on each side of the 20 x 10 picture.
    EXPECT_TRUE(Picture->Opaque());
    Picture->SetDrawMode(Vel::TDrawMode::Center);
    EXPECT_FALSE(Picture->Opaque());  // the box is larger than the picture
    Picture->SetDrawMode(Vel::TDrawMode::Stretch);
    Picture->SetTransparentGraphic(true);
    // A picture marked as transparent may show what is behind it, so filling the box no longer
    // counts as opaque.
    EXPECT_FALSE(Picture->Opaque());
}

TEST_F(Image, ComesFromLayouts) {
    // Registration comes before loading, because the layout text names its classes only as
    // strings.
    Wisp::RegisterToolkitClasses();
    auto* root = new Ui::Form(nullptr);
    Ui::LoadLayout(*root, R"({"class": "Form", "children": [
        {"class": "CImage", "name": "Logo", "properties": {"DrawMode": "Tile", "Opacity": 200, "FlipY": true,
         "InflationValue": 2, "GifSettings.Enable": true, "Width": 64, "Height": 64}}]})",
                   L"image layout");
    // A component of another class gives null here as well, so the check below covers both the
    // name and the type.
    auto* logo = dynamic_cast<Vel::CImage*>(root->FindComponent(L"Logo"));
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->DrawMode(), Vel::TDrawMode::Tile);
    EXPECT_EQ(logo->Opacity(), 200);
    EXPECT_TRUE(logo->FlipY());
    EXPECT_EQ(logo->InflationValue(), 2);
    // The dotted property name in the layout reaches into the settings object of the control.
    EXPECT_TRUE(logo->GifSettings().Enable());
    delete root;
}
