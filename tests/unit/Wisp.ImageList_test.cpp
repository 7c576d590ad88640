/*
 * Checks a list of pictures and the component that offers it to icons. Each addition, effective
 * deletion or clearing must raise one change event, and added pictures are copies. Files are
 * decoded on adding, and a failed decode leaves the list as it was.
 */
#include <gtest/gtest.h>
#include "Core.Errors.h"
#include "Wisp.ImageList.h"
#include <windows.h>
#include <filesystem>
#include <fstream>
#include <string>

TEST(PictureList, AddDeleteClearRaiseChangesAndCopyPictures) {
    Wisp::FXPictureList list;
    int changes = 0;
    list.OnChange = [&](Ui::Persistent* sender) {
        EXPECT_EQ(sender, &list);
        ++changes;
    };
    Ui::Bitmap a(4, 3), b(2, 2);
    a.Clear(0xFF112233);
    EXPECT_EQ(list.AddNew(a), 0);
    EXPECT_EQ(list.AddNew(b), 1);
    a.Clear(0xFF000000);  // the list keeps its own copy
    EXPECT_EQ(list[0].PixelBGRA(1, 1), 0xFF112233u);
    EXPECT_EQ(list.Count(), 2);
    list.Delete(0);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0].Width(), 2);
    list.Delete(5);  // outside: ignored, no change
    list.Delete(-1);
    // Two additions and one deletion; the two indexes outside the list raised nothing.
    EXPECT_EQ(changes, 3);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(changes, 4);
    EXPECT_THROW((void)list.Item(0), std::out_of_range);
}

TEST(PictureList, FromFileAddsTheDecodedPictureOrNothing) {
    wchar_t folder[MAX_PATH];
    ::GetTempPathW(MAX_PATH, folder);
    const std::wstring bmp = std::wstring(folder) + L"picture-list-test.bmp";
    {
        // A 2 x 1 24-bit BMP: one blue and one red pixel.
        const unsigned char file[] = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0,
                                      0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0};
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the list reads it.
        std::ofstream(std::filesystem::path(bmp), std::ios::binary).write(reinterpret_cast<const char*>(file), sizeof file);
    }
    Wisp::FXPictureList list;
    EXPECT_EQ(list.AddNewFromFile(bmp), 0);
    EXPECT_EQ(list[0].Width(), 2);
    // BMP stores blue, green, red, so the bytes 255, 0, 0 are blue.
    EXPECT_EQ(list[0].PixelBGRA(0, 0) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(list[0].PixelBGRA(1, 0) & 0xFFFFFF, 0xFF0000u);
    const std::wstring bad = std::wstring(folder) + L"picture-list-test.txt";
    std::ofstream(std::filesystem::path(bad)) << "not a picture";
    EXPECT_THROW(list.AddNewFromFile(bad), Core::Exception);
    EXPECT_EQ(list.Count(), 1);
    ::DeleteFileW(bmp.c_str());
    ::DeleteFileW(bad.c_str());
}

TEST(ImageList, AnswersItsPicturesAsTheIconSeam) {
    Wisp::FXImageList images(nullptr);
    // Refers to the same object, so later additions show through it. Unlike Item, which throws,
    // ImageAt answers null for an index outside the list.
    const Wisp::IFXImageList& seam = images;
    EXPECT_EQ(seam.ImageCount(), 0);
    EXPECT_EQ(seam.ImageAt(0), nullptr);
    images.Pictures().AddNew(Ui::Bitmap(3, 3));
    EXPECT_EQ(seam.ImageCount(), 1);
    ASSERT_NE(seam.ImageAt(0), nullptr);
    EXPECT_EQ(seam.ImageAt(0)->Width(), 3);
    EXPECT_EQ(seam.ImageAt(-1), nullptr);
    EXPECT_EQ(Ui::GetPropertyText(images, L"Pictures.Count"), L"1");
}
