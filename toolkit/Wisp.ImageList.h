#pragma once
// Picture lists for icons in image-list mode (FXIconSelect.SelectImageList).
#include "Wisp.Controls.h"
#include <string>
#include <vector>

namespace Wisp {

// An ordered list of pictures; every change raises OnChange.
class FXPictureList : public FXPersistent {
public:
    explicit FXPictureList(Ui::Persistent* Owner = nullptr) : FXPersistent(Owner) {}
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    int Count() const { return static_cast<int>(FPictures.size()); }
    // A copy of the picture is added; answers its index.
    int AddNew(const Ui::Bitmap& Picture);
    // Decodes a PNG, JPEG, BMP or GIF file; throws Core::Exception when it cannot (nothing is added).
    int AddNewFromFile(const std::wstring& FileName);
    // Indexes outside the list are ignored.
    void Delete(int Index);
    void Clear();
    // Throws std::out_of_range outside the list.
    const Ui::Bitmap& Item(int Index) const { return FPictures.at(static_cast<size_t>(Index)); }
    const Ui::Bitmap& operator[](int Index) const { return Item(Index); }

    FXPersistentNotify OnChange;

private:
    void Changed();
    std::vector<Ui::Bitmap> FPictures;
};

// A non-visual component owning a picture list.
class FXImageList : public FXComponent, public IFXImageList {
public:
    explicit FXImageList(Ui::Component* Owner);
    static const Ui::ClassInfo& StaticClass();
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    FXPictureList& Pictures() { return FPictures; }
    const FXPictureList& Pictures() const { return FPictures; }

    int ImageCount() const override { return FPictures.Count(); }
    const Ui::Bitmap* ImageAt(int Index) const override;

private:
    FXPictureList FPictures{this};
};

}  // namespace Wisp
