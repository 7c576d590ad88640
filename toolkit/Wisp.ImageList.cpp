/*
 * Keeps an ordered list of bitmaps and hands them out by index through the component that owns it.
 * Additions, deletions and clearing end in Changed, so a handler of OnChange finds the list
 * already in its new state.
 */
#include "Wisp.ImageList.h"
#include <cstring>

namespace Wisp {

const Ui::ClassInfo& FXPictureList::StaticClass() {
    static const Ui::ClassInfo info = Ui::ClassBuilder<FXPictureList>(L"FXPictureList", &FXPersistent::StaticClass())
                                          .Integer(L"Count", &FXPictureList::Count)
                                          .Event(L"OnChange", &FXPictureList::OnChange)
                                          .Build();
    return info;
}

void FXPictureList::Changed() {
    if (OnChange) OnChange(this);
}

// Builds a new bitmap of the same size and alpha flag and copies it row by row at 4 bytes a pixel,
// so a row 16 pixels wide is 64 bytes. An empty picture still takes an index, as an empty bitmap.
int FXPictureList::AddNew(const Ui::Bitmap& Picture) {
    Ui::Bitmap copy;
    if (!Picture.Empty()) {
        copy.SetSize(Picture.Width(), Picture.Height());
        copy.SetHasAlpha(Picture.HasAlpha());
        for (int y = 0; y < Picture.Height(); ++y)
            std::memcpy(copy.ScanLine(y), Picture.ScanLine(y), static_cast<size_t>(Picture.Width()) * 4);
    }
    FPictures.push_back(std::move(copy));
    Changed();
    return Count() - 1;
}

int FXPictureList::AddNewFromFile(const std::wstring& FileName) {
    // Decoding runs before the push, so an exception leaves the list as it was and raises no
    // event.
    FPictures.push_back(Ui::LoadImageFromFile(FileName));
    Changed();
    return Count() - 1;
}

void FXPictureList::Delete(int Index) {
    if (Index < 0 || Index >= Count()) return;
    FPictures.erase(FPictures.begin() + Index);
    Changed();
}

void FXPictureList::Clear() {
    FPictures.clear();
    Changed();
}

FXImageList::FXImageList(Ui::Component* Owner) : FXComponent(Owner) {}

const Ui::ClassInfo& FXImageList::StaticClass() {
    static const Ui::ClassInfo info = Ui::ClassBuilder<FXImageList>(L"FXImageList", &FXComponent::StaticClass())
                                          .Object(L"Pictures", [](FXImageList& l) { return &l.Pictures(); })
                                          .Build();
    return info;
}

const Ui::Bitmap* FXImageList::ImageAt(int Index) const {
    // Answers null outside the list, where Item would throw. The pointer leads into the vector, so
    // a later addition or deletion can invalidate it.
    if (Index < 0 || Index >= FPictures.Count()) return nullptr;
    return &FPictures.Item(Index);
}

}  // namespace Wisp
