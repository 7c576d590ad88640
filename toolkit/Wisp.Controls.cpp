/*
 * Provides the shared base of the toolkit's controls: property objects that report changes to
 * margins, corners and icons, and a windowed control that paints off screen. A drawing pass fills
 * the back buffer, swaps the two buffers, puts the front one on the window, then redraws
 * transparent children and, if asked, the overlapping transparent siblings above. Transparency is
 * composed by hand from the front buffers of the parent and lower siblings, so whatever lies
 * beneath must be drawn first. Property changes lead into the same pass, which unless forced does
 * nothing until loading is over and the control has a parent and a window.
 */
#include "Wisp.Controls.h"
#include <windows.h>
#include <oleacc.h>
#include "Wisp.Colors.h"
#include "Wisp.IconGlyphs.h"
#include "Wisp.ThemeManager.h"
#include "Ui.Graphics.h"
#include <algorithm>
#include <cmath>
#include <cstring>

#ifndef WM_DPICHANGED_AFTERPARENT
// Windows headers define this message only for newer target versions; the fallback lets WndProc
// handle it whatever the build targets.
#define WM_DPICHANGED_AFTERPARENT 0x02E3
#endif

namespace Wisp {

namespace {
// Searches the subtree from the last child backwards. A hidden control rules out everything inside
// it, and a static text ends its branch: without a name it gives null, and its children are not
// looked at.
Ui::Control* LastStaticText(Ui::Control& Control) {
    if (!Control.Visible()) return nullptr;
    if (Control.AccessibleRole() == ROLE_SYSTEM_STATICTEXT) return Control.AccessibleName().empty() ? nullptr : &Control;
    const auto& children = Control.Controls();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (Ui::Control* found = LastStaticText(**it)) return found;
    return nullptr;
}
}  // namespace

// Depth-first search in child order for the first visible static text with a name. Container
// itself is not tested, and an unnamed static text is passed over without searching inside it. An
// empty result means nothing was found.
std::wstring HeadingText(Ui::Control& Container) {
    for (Ui::Control* child : Container.Controls()) {
        if (!child->Visible()) continue;
        if (child->AccessibleRole() == ROLE_SYSTEM_STATICTEXT) {
            if (std::wstring name = child->AccessibleName(); !name.empty()) return name;
        } else if (std::wstring inner = HeadingText(*child); !inner.empty()) {
            return inner;
        }
    }
    return {};
}

// Looks through the siblings listed before the control, nearest first, then repeats this for its
// parent and grandparent. An edit field that comes first in its panel thus finds nothing at level
// 0 and gets the label listed before the panel at level 1.
std::wstring DescribingLabelText(Ui::Control& Control) {
    Ui::Control* c = &Control;
    for (int level = 0; level < 3 && c->Parent(); ++level, c = c->Parent()) {
        const auto& siblings = c->Parent()->Controls();
        auto it = std::find(siblings.begin(), siblings.end(), c);
        // The iterator starts on c itself and is stepped back before use, so c's own texts are not
        // taken for its label.
        while (it != siblings.begin()) {
            --it;
            if (Ui::Control* label = LastStaticText(**it)) return label->AccessibleName();
        }
    }
    return {};
}

namespace {

// The toolkit's own window messages, passed on from every toolkit control to its children.
constexpr UINT ToolkitMessageFirst = 0x600;
// Inclusive bound: 1536 + 500 = 2036 (0x7F4), within the range from WM_USER (0x400) to 0x7FFF that
// Windows leaves to window classes.
constexpr UINT ToolkitMessageLast = 0x600 + 500;

// Makes an independent copy, so the source may change or be freed afterwards. Rows are copied one
// at a time through ScanLine, at 4 bytes a pixel, which assumes nothing about how rows follow each
// other in memory.
Ui::Bitmap CopyOf(const Ui::Bitmap& source) {
    if (source.Empty()) return Ui::Bitmap();
    Ui::Bitmap copy(source.Width(), source.Height());
    // The alpha flag is set separately from the pixels; copying the rows alone would lose it.
    copy.SetHasAlpha(source.HasAlpha());
    for (int y = 0; y < source.Height(); ++y)
        std::memcpy(copy.ScanLine(y), source.ScanLine(y), static_cast<size_t>(source.Width()) * 4);
    return copy;
}

RECT Intersection(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

RECT Offset(RECT r, int dx, int dy) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
    return r;
}

// Lowest first: by component index when all share one owner (layouts make the form the owner of
// every control), else by the order of the parent's list.
template <typename T>
void SortByStacking(std::vector<T*>& list) {
    // The sort is stable, so controls that IsBelow cannot rank against each other keep the order
    // in which they were collected.
    std::stable_sort(list.begin(), list.end(), [](const T* a, const T* b) { return FXWindowsControl::IsBelow(a, b); });
}

}  // namespace

// --- Persistent objects -----------------------------------------------------------------------------

const Ui::ClassInfo& FXPersistent::StaticClass() {
    // Built on the first call, which needs the base class's info and so builds that first; no
    // initialisation order between source files is involved. The other StaticClass methods work
    // the same way.
    static const Ui::ClassInfo info = Ui::ClassBuilder<FXPersistent>(L"FXPersistent", &Ui::Persistent::StaticClass()).Build();
    return info;
}

const Ui::ClassInfo& FXAssignPersistent::StaticClass() {
    static const Ui::ClassInfo info =
        Ui::ClassBuilder<FXAssignPersistent>(L"FXAssignPersistent", &FXPersistent::StaticClass()).Build();
    return info;
}

// Goes through the published properties, so what a class does not publish is not copied.
// FXSideValues and FXIconSelect copy their fields directly for a source of their own type and fall
// back to this for other types.
void FXAssignPersistent::Assign(const Ui::Persistent& Source) { Ui::CopyPublishedProperties(Source, *this); }

const Ui::ClassInfo& FXSideValues::StaticClass() {
    static const Ui::ClassInfo info = Ui::ClassBuilder<FXSideValues>(L"FXSideValues", &FXAssignPersistent::StaticClass())
                                          .Integer(L"Top", &FXSideValues::Top, &FXSideValues::SetTop)
                                          .Integer(L"Left", &FXSideValues::Left, &FXSideValues::SetLeft)
                                          .Integer(L"Bottom", &FXSideValues::Bottom, &FXSideValues::SetBottom)
                                          .Integer(L"Right", &FXSideValues::Right, &FXSideValues::SetRight)
                                          .Integer(L"Around", &FXSideValues::Around, &FXSideValues::SetAround)
                                          .Integer(L"Horizontal", &FXSideValues::Horizontal, &FXSideValues::SetHorizontal)
                                          .Integer(L"Vertical", &FXSideValues::Vertical, &FXSideValues::SetVertical)
                                          .Event(L"OnChange", &FXSideValues::OnChange)
                                          .Build();
    return info;
}

// Writing the value already held raises no event, which spares the listening control a needless
// realign and redraw.
void FXSideValues::Change(int& Field, int Value) {
    if (Field == Value) return;
    Field = Value;
    if (OnChange) OnChange(this);
}

// Moves the edges inwards despite the name: with 4 on each side, (0, 0, 100, 50) becomes (4, 4,
// 96, 46). Edges may cross when the margins exceed the rectangle; ClientRect and GetContentRect of
// FXWindowsControl correct that themselves.
RECT FXSideValues::RectangleInflate(RECT R) const {
    R.left += AbsoluteLeft();
    R.top += AbsoluteTop();
    R.right -= AbsoluteRight();
    R.bottom -= AbsoluteBottom();
    return R;
}

// The reverse of RectangleInflate: with the same 4 on each side, (4, 4, 96, 46) becomes (0, 0,
// 100, 50) again.
RECT FXSideValues::RectangleExpand(RECT R) const {
    R.left -= AbsoluteLeft();
    R.top -= AbsoluteTop();
    R.right += AbsoluteRight();
    R.bottom += AbsoluteBottom();
    return R;
}

// Writes the fields directly, so the listener gets one event after all seven are scaled, not one
// for each. Fractions are cut towards zero: 5 at a scale of 1.25 is 6.25 and becomes 6.
void FXSideValues::ScaleChanged(float Scaling) {
    for (int* field : {&FTop, &FLeft, &FBottom, &FRight, &FAround, &FHorizontal, &FVertical})
        *field = static_cast<int>(std::trunc(*field * Scaling));
    if (OnChange) OnChange(this);
}

void FXSideValues::Assign(const Ui::Persistent& Source) {
    const auto* other = dynamic_cast<const FXSideValues*>(&Source);
    if (!other) {
        FXAssignPersistent::Assign(Source);
        return;
    }
    // Assigning an object to itself ends here without raising OnChange.
    if (other == this) return;
    FTop = other->FTop;
    FLeft = other->FLeft;
    FBottom = other->FBottom;
    FRight = other->FRight;
    FAround = other->FAround;
    FHorizontal = other->FHorizontal;
    FVertical = other->FVertical;
    // One event covers the whole copy. The handler is not among the copied fields, so this object
    // keeps reporting to its own listener.
    if (OnChange) OnChange(this);
}

const Ui::ClassInfo& FXRoundEllipseSettings::StaticClass() {
    static const Ui::ClassInfo info =
        Ui::ClassBuilder<FXRoundEllipseSettings>(L"FXRoundEllipseSettings", &FXAssignPersistent::StaticClass())
            .Integer(L"RoundWidth", &FXRoundEllipseSettings::RoundWidth, &FXRoundEllipseSettings::SetRoundWidth)
            .Integer(L"RoundHeight", &FXRoundEllipseSettings::RoundHeight, &FXRoundEllipseSettings::SetRoundHeight)
            .Event(L"OnChange", &FXRoundEllipseSettings::OnChange)
            .Build();
    return info;
}

void FXRoundEllipseSettings::SetRoundWidth(int Value) {
    if (Value == FRoundWidth) return;
    FRoundWidth = Value;
    if (OnChange) OnChange(this);
}

void FXRoundEllipseSettings::SetRoundHeight(int Value) {
    if (Value == FRoundHeight) return;
    FRoundHeight = Value;
    if (OnChange) OnChange(this);
}

// Both fields are scaled before the single event, so a listener does not see a half-scaled pair.
// Fractions are cut: 5 at 1.5 gives 7.
void FXRoundEllipseSettings::ScaleChanged(float Scaling) {
    FRoundWidth = static_cast<int>(std::trunc(FRoundWidth * Scaling));
    FRoundHeight = static_cast<int>(std::trunc(FRoundHeight * Scaling));
    if (OnChange) OnChange(this);
}

// Holds no numbers of its own: X and Y read and write the control's width and height directly. The
// control is used without a null check, so Owner must be a live control for as long as this object
// is used.
FXControlSize::FXControlSize(FXWindowsControl* Owner) : FXPersistent(Owner), FControl(Owner) {}

const Ui::ClassInfo& FXControlSize::StaticClass() {
    static const Ui::ClassInfo info = Ui::ClassBuilder<FXControlSize>(L"FXControlSize", &FXPersistent::StaticClass())
                                          .Integer(L"X", &FXControlSize::X, &FXControlSize::SetX)
                                          .Integer(L"Y", &FXControlSize::Y, &FXControlSize::SetY)
                                          .Build();
    return info;
}

int FXControlSize::X() const { return FControl->Width(); }
int FXControlSize::Y() const { return FControl->Height(); }
void FXControlSize::SetX(int Value) { FControl->SetWidth(Value); }
void FXControlSize::SetY(int Value) { FControl->SetHeight(Value); }

// Like FXControlSize, a view on the control and not a store, here for Left and Top; Owner must not
// be null.
FXControlPosition::FXControlPosition(FXWindowsControl* Owner) : FXPersistent(Owner), FControl(Owner) {}

const Ui::ClassInfo& FXControlPosition::StaticClass() {
    static const Ui::ClassInfo info = Ui::ClassBuilder<FXControlPosition>(L"FXControlPosition", &FXPersistent::StaticClass())
                                          .Integer(L"X", &FXControlPosition::X, &FXControlPosition::SetX)
                                          .Integer(L"Y", &FXControlPosition::Y, &FXControlPosition::SetY)
                                          .Build();
    return info;
}

int FXControlPosition::X() const { return FControl->Left(); }
int FXControlPosition::Y() const { return FControl->Top(); }
void FXControlPosition::SetX(int Value) { FControl->SetLeft(Value); }
void FXControlPosition::SetY(int Value) { FControl->SetTop(Value); }
// Sets both coordinates in one SetBounds call, so the siblings that overlap the old place are
// recomposed once and not once per axis.
void FXControlPosition::SetPoint(POINT Value) {
    FControl->SetBounds(Value.x, Value.y, FControl->Width(), FControl->Height());
}

// --- FXIconSelect -----------------------------------------------------------------------------------

// Forgets the image list when it is freed.
class FXIconSelect::ListWatch : public Ui::Component {
public:
    // FXIconSelect is not a component and cannot receive free notifications, so this ownerless
    // component receives them for it. It is held by the icon object's FWatch, which ties its life
    // to FOwner's.
    explicit ListWatch(FXIconSelect& Owner) : Ui::Component(nullptr), FOwner(Owner) {}

protected:
    void Notification(Ui::Component* AComponent, Ui::Operation Operation) override {
        Ui::Component::Notification(AComponent, Operation);
        // Notifications can concern other components too, hence the comparison with the list in
        // use.
        if (Operation == Ui::Operation::Remove && AComponent == FOwner.FImageList) {
            // Cleared before Changed runs, so a handler that redraws at once finds no list instead
            // of one that is being destroyed.
            FOwner.FImageList = nullptr;
            FOwner.Changed();
        }
    }

private:
    FXIconSelect& FOwner;
};

FXIconSelect::FXIconSelect(Ui::Persistent* Owner) : FXAssignPersistent(Owner), FWatch(std::make_unique<ListWatch>(*this)) {}

// Defined after ListWatch because destroying the unique_ptr needs the complete type.
FXIconSelect::~FXIconSelect() = default;

const Ui::ClassInfo& FXIconSelect::StaticClass() {
    static const Ui::ClassInfo info =
        Ui::ClassBuilder<FXIconSelect>(L"FXIconSelect", &FXAssignPersistent::StaticClass())
            .Boolean(L"Enabled", &FXIconSelect::Enabled, &FXIconSelect::SetEnabled)
            .Enumeration(L"IconType", &FXIconSelect::IconType, &FXIconSelect::SetIconType)
            .String(L"SelectSegoe", &FXIconSelect::SelectSegoe, &FXIconSelect::SetSelectSegoe)
            .Integer(L"SelectImageIndex", &FXIconSelect::SelectImageIndex, &FXIconSelect::SetSelectImageIndex)
            .Reference(L"SelectImageList", &FXIconSelect::SelectImageList, &FXIconSelect::SetSelectImageList)
            .Build();
    return info;
}

void FXIconSelect::Changed() {
    if (OnChange) OnChange(this);
}

// There is no separate flag to set: switching off selects the type None, and switching on brings
// back the last other type. A SegoeIcon switched off and on is a SegoeIcon again.
void FXIconSelect::SetEnabled(bool Value) {
    if (Value == Enabled()) return;
    SetIconType(Value ? FLastType : FXIconType::None);
}

void FXIconSelect::SetIconType(FXIconType Value) {
    if (Value == FIconType) return;
    FIconType = Value;
    // None is not remembered, otherwise SetEnabled(true) would have no type to return to.
    if (Value != FXIconType::None) FLastType = Value;
    Changed();
}

// Bitmaps are not compared, so each assignment raises Changed, even with the same picture. The
// pixels are copied and Value stays the caller's.
void FXIconSelect::SetSelectPicture(const Ui::Bitmap& Value) {
    FPicture = CopyOf(Value);
    Changed();
}

void FXIconSelect::SetSelectBitmap(const Ui::Bitmap& Value) {
    FBitmap = CopyOf(Value);
    Changed();
}

void FXIconSelect::SetSelectSegoe(const std::wstring& Value) {
    if (Value == FSegoe) return;
    FSegoe = Value;
    Changed();
}

void FXIconSelect::SetSelectImageIndex(int Value) {
    if (Value == FImageIndex) return;
    // The index is stored without a range check, as the list may be set later or change its size;
    // DrawIcon checks it at the time of use.
    FImageIndex = Value;
    Changed();
}

// The type is checked before anything is altered, so after the exception the old list and its
// notification are still in place. The list is borrowed, not owned, and null simply clears it.
void FXIconSelect::SetSelectImageList(Ui::Component* Value) {
    if (Value == FImageList) return;
    if (Value && !dynamic_cast<IFXImageList*>(Value))
        throw Ui::EPropertyError(L"The component " + Value->NamePath() + L" is not an image list.");
    // The notification has to move along with the pointer, so that the watch hears of the new
    // list's end and no longer of the old one's.
    if (FImageList) FWatch->RemoveFreeNotification(FImageList);
    FImageList = Value;
    if (FImageList) FWatch->FreeNotification(FImageList);
    Changed();
}

void FXIconSelect::SetTo(FXIconType Type, bool Enabled) {
    // Remembered before the early return and even when Enabled is false: SetTo(ImageList, false)
    // shows nothing now, but a later SetEnabled(true) shows the image list.
    if (Type != FXIconType::None) FLastType = Type;
    const FXIconType wanted = Enabled ? Type : FXIconType::None;
    if (wanted == FIconType) return;
    FIconType = wanted;
    Changed();
}

// Frees the pictures that the current type does not draw. With the type None both go, so switching
// the icon on again afterwards does not bring a picture back. No change is reported because what
// is drawn stays the same.
void FXIconSelect::FreeUnusedAssets() {
    if (FIconType != FXIconType::Image) FPicture = Ui::Bitmap();
    if (FIconType != FXIconType::BitMap) FBitmap = Ui::Bitmap();
}

// Copies fields directly because the two bitmaps and the remembered type are not published, so a
// copy by properties would miss them. OnChange is left alone and is raised once at the end.
void FXIconSelect::Assign(const Ui::Persistent& Source) {
    const auto* other = dynamic_cast<const FXIconSelect*>(&Source);
    if (!other) {
        FXAssignPersistent::Assign(Source);
        return;
    }
    if (other == this) return;
    FIconType = other->FIconType;
    FLastType = other->FLastType;
    FPicture = CopyOf(other->FPicture);
    FBitmap = CopyOf(other->FBitmap);
    FSegoe = other->FSegoe;
    FImageIndex = other->FImageIndex;
    if (FImageList) FWatch->RemoveFreeNotification(FImageList);
    FImageList = other->FImageList;
    if (FImageList) FWatch->FreeNotification(FImageList);
    Changed();
}

// Draws the source that matches the current type. A missing list, an index outside it or an empty
// image leaves the canvas as it was.
void FXIconSelect::DrawIcon(Ui::Canvas& Canvas, const RECT& Rect) const {
    switch (FIconType) {
    case FXIconType::Image: DrawImageInRect(Canvas, Rect, FPicture); break;
    case FXIconType::BitMap: DrawImageInRect(Canvas, Rect, FBitmap); break;
    case FXIconType::ImageList:
        try {
            const auto* list = dynamic_cast<const IFXImageList*>(FImageList);
            // The cast gives null for a null FImageList as well, so this one test covers no list,
            // a negative index and an index past the end.
            if (!list || FImageIndex < 0 || FImageIndex >= list->ImageCount()) break;
            if (const Ui::Bitmap* image = list->ImageAt(FImageIndex); image && !image->Empty())
                DrawImageInRect(Canvas, Rect, *image);
        } catch (...) {
            // A broken picture draws nothing.
        }
        break;
    case FXIconType::SegoeIcon: DrawIconGlyphs(Canvas, Rect, FSegoe); break;
    case FXIconType::None: break;
    }
}

// --- FXComponent ------------------------------------------------------------------------------------

FXComponent::FXComponent(Ui::Component* Owner) : Ui::Component(Owner) {}

const Ui::ClassInfo& FXComponent::StaticClass() {
    static const Ui::ClassInfo info = Ui::ClassBuilder<FXComponent>(L"FXComponent", &Ui::Component::StaticClass()).Build();
    return info;
}

void FXComponent::UpdateTheme(bool UpdateChildren) {
    ApplyTheme();
    if (!UpdateChildren) return;
    // The loop runs over a copy, since a theme update that adds or removes owned components would
    // otherwise change the list being walked.
    const std::vector<Ui::Component*> owned = Components();
    for (Ui::Component* c : owned)
        if (auto* themed = dynamic_cast<IFXComponent*>(c)) themed->UpdateTheme(UpdateChildren);
}

const Ui::ClassInfo& FXCustomControl::StaticClass() {
    static const Ui::ClassInfo info =
        Ui::ClassBuilder<FXCustomControl>(L"FXCustomControl", &Ui::CustomControl::StaticClass()).Build();
    return info;
}

// --- FXWindowsControl -------------------------------------------------------------------------------

const Ui::ClassInfo& FXWindowsControl::StaticClass() {
    // Opacity needs lambdas to convert between FXPercent and double, and the object properties
    // need them to turn the references returned by the accessors into pointers.
    static const Ui::ClassInfo info =
        Ui::ClassBuilder<FXWindowsControl>(L"FXWindowsControl", &FXCustomControl::StaticClass())
            .Boolean(L"Transparent", &FXWindowsControl::Transparent, &FXWindowsControl::SetTransparent)
            .Boolean(L"Invisible", &FXWindowsControl::Invisible, &FXWindowsControl::SetInvisible)
            .Float(L"Opacity", [](const FXWindowsControl& c) { return static_cast<double>(c.Opacity()); },
                   [](FXWindowsControl& c, double v) { c.SetOpacity(static_cast<FXPercent>(v)); })
            .Reference(L"PopupMenu", &FXWindowsControl::PopupMenu, &FXWindowsControl::SetPopupMenu)
            .Object(L"InnerMarginsFill", [](FXWindowsControl& c) { return &c.InnerMarginsFill(); })
            .Object(L"MarginsFill", [](FXWindowsControl& c) { return &c.MarginsFill(); })
            .Object(L"Size", [](FXWindowsControl& c) { return &c.Size(); })
            .Object(L"Position", [](FXWindowsControl& c) { return &c.Position(); })
            .Boolean(L"HitTest", &FXWindowsControl::HitTest, &FXWindowsControl::SetHitTest)
            .Set(L"FocusFlags", &FXWindowsControl::FocusFlags, &FXWindowsControl::SetFocusFlags)
            .Event(L"OnPaint", &FXWindowsControl::OnPaint)
            .Event(L"OnPaintBuffer", &FXWindowsControl::OnPaintBuffer)
            .Build();
    return info;
}

// Marks the window with a property while its text is cut and removes the mark when it fits. The
// value 1 serves just to be non-null, because a null would look like a missing property. Without a
// window nothing is recorded.
void NoteTextFit(Ui::Control& Control, bool Fits) {
    if (!Control.HandleAllocated()) return;
    if (Fits) ::RemovePropW(Control.Handle(), TextCutProperty);
    else ::SetPropW(Control.Handle(), TextCutProperty, reinterpret_cast<HANDLE>(1));
}

FXWindowsControl::FXWindowsControl(Ui::Component* Owner) : FXCustomControl(Owner) {
    SetAlignWithMargins(true);
    SetTabStop(true);
    Font().SetName(L"Segoe UI");
    Font().SetHeight(ThemeManager().FormFontHeight());
    FInnerMarginsFill.OnChange = [this](Ui::Persistent*) { InnerMarginsChanged(); };
    FPaddingFill.OnChange = [this](Ui::Persistent*) { PaddingChanged(); };
    // These margins lie outside the control, so they are passed on to the alignment margins of the
    // base class. The inner margins and padding lie inside and instead have the control lay itself
    // out again.
    FMarginsFill.OnChange = [this](Ui::Persistent*) {
        Margins().SetBounds(FMarginsFill.AbsoluteLeft(), FMarginsFill.AbsoluteTop(), FMarginsFill.AbsoluteRight(),
                            FMarginsFill.AbsoluteBottom());
    };
}

FXWindowsControl::~FXWindowsControl() {
    // Animations are stopped first, before the children and the window they may be acting on are
    // taken down.
    DisableAllAnimations();
    // Children compose from this control's buffers: they go while the buffers still exist.
    DestroyChildrenAndWindow();
}

// --- Appearance

void FXWindowsControl::SetOpacity(FXPercent Value) {
    // Values outside 0..100 are ignored, not clamped. Writing the range test as a negation also
    // rejects NaN, for which every comparison is false.
    if (!(Value >= 0 && Value <= 100) || Value == FOpacity) return;
    FOpacity = Value;
    RedrawIfReady();
}

// Multiplies the opacities up the chain of transparent parents; the first opaque parent ends it
// with its own value. A control at 50 in a transparent parent at 50 inside an opaque one at 80
// gets 50 * (40 / 100) = 20.
FXPercent FXWindowsControl::EffectiveOpacity() const {
    if (const auto* parent = dynamic_cast<const FXWindowsControl*>(Parent())) {
        const FXPercent parentValue = parent->Transparent() ? parent->EffectiveOpacity() : parent->Opacity();
        return FOpacity * (parentValue / 100);
    }
    return FOpacity;
}

// Maps percent to 0..255 with rounding: 50 gives 127.5 and so 128. The clamp keeps the conversion
// to BYTE within range.
BYTE FXWindowsControl::EffectiveAlpha() const {
    const double share = std::clamp(static_cast<double>(EffectiveOpacity()) / 100.0, 0.0, 1.0);
    return static_cast<BYTE>(std::lround(share * 255));
}

void FXWindowsControl::SetTransparent(bool Value) {
    if (Value == FTransparent) return;
    FTransparent = Value;
    RedrawIfReady();
}

void FXWindowsControl::SetPopupMenu(Ui::Component* Value) {
    if (Value == FPopupMenu) return;
    if (Value && !dynamic_cast<IFXPopupMenu*>(Value))
        throw Ui::EPropertyError(L"The component " + Value->NamePath() + L" is not a popup menu.");
    // The menu is borrowed. The notification follows the pointer, so Notification can clear
    // FPopupMenu when the menu is freed.
    if (FPopupMenu) RemoveFreeNotification(FPopupMenu);
    FPopupMenu = Value;
    if (FPopupMenu) FreeNotification(FPopupMenu);
}

void FXWindowsControl::Notification(Ui::Component* AComponent, Ui::Operation Operation) {
    FXCustomControl::Notification(AComponent, Operation);
    if (Operation == Ui::Operation::Remove && AComponent == FPopupMenu) FPopupMenu = nullptr;
}

// Both states are stored before the hook runs, so it can compare old and new. The hook may run
// code that destroys the control, which is why it comes last and the mouse handlers hold an
// AliveToken around this call.
void FXWindowsControl::SetInteractionState(FXControlState Value) {
    if (Value == FInteractionState) return;
    FPreviousInteraction = FInteractionState;
    FInteractionState = Value;
    InteractionStateChanged(Value);
}

void FXWindowsControl::InteractionStateChanged(FXControlState) { Redraw(); }

// Margins wider than the control give an empty rectangle, not a reversed one: at width 10 with 8
// on both sides, left is 8 and right 2, so left is set to 2.
RECT FXWindowsControl::ClientRect() const {
    RECT r = FInnerMarginsFill.RectangleInflate(AbsoluteRect());
    if (r.right < r.left) r.left = r.right;
    if (r.bottom < r.top) r.top = r.bottom;
    return r;
}

RECT FXWindowsControl::GetContentRect() const {
    RECT r = FPaddingFill.RectangleInflate(ClientRect());
    if (r.right < r.left) r.left = r.right;
    if (r.bottom < r.top) r.top = r.bottom;
    return r;
}

// Kept 2 short on the right and bottom; PresentTo adds 1 back before drawing. A control 100 wide
// without inner margins has its line drawn from 0 to 99, so the pen's outer half is not cut off.
void FXWindowsControl::UpdateFocusRect() {
    FFocusRect = ClientRect();
    FFocusRect.right -= 2;
    FFocusRect.bottom -= 2;
}

// --- Buffers and drawing

Ui::Canvas& FXWindowsControl::Buffer() { return BackBitmap().Canvas(); }

bool FXWindowsControl::IsReadyToDraw() const { return !Loading() && Parent() && HandleAllocated(); }

void FXWindowsControl::RedrawIfReady() {
    if (IsReadyToDraw()) Redraw();
}

void FXWindowsControl::RefreshRectsAndDraw() {
    if (!IsReadyToDraw()) return;
    RecalculateRects();
    Redraw();
}

// The order matters: PaintBuffer runs inside Redraw and would otherwise use the old colours and
// rectangles.
void FXWindowsControl::RefreshColorsAndDraw() {
    if (!IsReadyToDraw()) return;
    UpdateColors();
    RecalculateRects();
    Redraw();
}

void FXWindowsControl::Redraw(bool RedrawAbove) {
    FXRedrawFlags flags{FXRedrawFlag::RedrawBuffer, FXRedrawFlag::Paint, FXRedrawFlag::UpdateChildren};
    if (RedrawAbove) flags.Include(FXRedrawFlag::UpdateAbove);
    Redraw(flags);
}

void FXWindowsControl::Redraw(FXRedrawFlags Flags) {
    // Force skips both conditions, so its caller answers for the control being fit to draw.
    if (!Flags.Contains(FXRedrawFlag::Force) && (!FBufferedComponent || !IsReadyToDraw())) return;
    if (Flags.Contains(FXRedrawFlag::RedrawBuffer)) {
        Ui::Bitmap& back = BackBitmap();
        back.SetSize(Width(), Height());
        FBackground.SetSize(Width(), Height());
        // A control with no area has nothing to paint, but the rest of the pass still runs.
        if (!back.Empty()) {
            // Filling first keeps remains of an earlier pass from showing where PaintBuffer does
            // not paint.
            back.Canvas().FillRect(AbsoluteRect(), Color());
            PaintBuffer();
        }
        // Makes the bitmap just painted the front buffer. This must come before the steps below:
        // PresentBuffer shows the front buffer, and children and siblings compose their
        // backgrounds from it.
        FSecondary = !FSecondary;
    }
    if (Flags.Contains(FXRedrawFlag::Paint)) PresentBuffer();
    if (Flags.Contains(FXRedrawFlag::Invalidate)) FXCustomControl::Invalidate();
    if (Flags.Contains(FXRedrawFlag::UpdateChildren)) RedrawChildren();
    if (Flags.Contains(FXRedrawFlag::UpdateAbove)) RedrawControlsAbove();
    FLastDraw = std::chrono::steady_clock::now();
}

// Draws a focus ring around a focused child that is not a toolkit control; toolkit controls draw
// their own line in PresentTo. The ring lies outside the child's bounds, on this control's buffer,
// as the child's window would cover it otherwise. OnPaintBuffer comes last and can paint over it.
void FXWindowsControl::PaintBuffer() {
    for (Ui::Control* child : Controls()) {
        if (dynamic_cast<FXWindowsControl*>(child) || !child->Visible() || !child->Focused()) continue;
        RECT r = child->BoundsRect();
        // At least 1, so that a small scale cannot make the ring vanish. With 2, a child at (10,
        // 10, 110, 34) gets its ring along (8, 8, 112, 36).
        const int ring = std::max(1, Scaled(2));
        ::InflateRect(&r, ring, ring);
        GPRoundRect(Buffer(), r, FXCorners(Scaled(4)), std::nullopt, GPPen{ThemeManager().SystemColor().ForeGround(), static_cast<float>(ring), 255});
    }
    if (OnPaintBuffer) OnPaintBuffer(this);
}

void FXWindowsControl::DescendantFocusChanged(Ui::Control* Control, bool Focused) {
    FXCustomControl::DescendantFocusChanged(Control, Focused);
    // The same test as in PaintBuffer: the ring there depends on this child's focus, so the buffer
    // is rebuilt both when focus comes and when it goes.
    if (Control->Parent() == this && !dynamic_cast<FXWindowsControl*>(Control)) RedrawIfReady();
}

// Composes what shows beneath the control, in layers: its own colour, then the parent's picture,
// then the lower siblings that overlap it. An opaque control, one without a parent, or a call with
// NoParent stops at the plain colour.
void FXWindowsControl::DrawBackground(Ui::Bitmap& Bitmap, bool NoParent) {
    if (Bitmap.Empty()) return;
    Ui::Canvas& canvas = Bitmap.Canvas();
    const RECT all{0, 0, Bitmap.Width(), Bitmap.Height()};
    canvas.FillRect(all, Color());
    if (NoParent || !FTransparent || !Parent()) return;
    Ui::Control* parent = Parent();
    if (auto* fxParent = dynamic_cast<FXWindowsControl*>(parent)) {
        const Ui::Bitmap& under = fxParent->FrontBuffer();
        // Clipped to the parent's buffer because the control may reach beyond it. With Left at -10
        // and width 50, the source is 0..40 and is copied to x = 0 - (-10) = 10.
        const RECT source = Intersection(BoundsRect(), RECT{0, 0, under.Width(), under.Height()});
        if (RectWidth(source) > 0 && RectHeight(source) > 0)
            ::BitBlt(canvas.Handle(), source.left - Left(), source.top - Top(), RectWidth(source), RectHeight(source), under.DC(),
                     source.left, source.top, SRCCOPY);
    } else if (auto* themed = dynamic_cast<IFXControl*>(parent)) {
        // Such a parent offers no buffer to copy from, so its background colour stands in for its
        // picture.
        canvas.FillRect(all, themed->Background());
    }
    std::vector<FXWindowsControl*> below;
    for (Ui::Control* sibling : parent->Controls()) {
        auto* fx = dynamic_cast<FXWindowsControl*>(sibling);
        if (!fx || fx == this || !fx->Visible() || !IsBelow(fx, this) || !RectsIntersect(fx->BoundsRect(), BoundsRect())) continue;
        below.push_back(fx);
    }
    SortByStacking(below);
    // Bounds are in the parent's coordinates; subtracting Left and Top moves them into this
    // control's, so a sibling at 30 is drawn at 10 when this control is at 20. Going from the
    // lowest up lets higher siblings cover lower ones.
    for (FXWindowsControl* fx : below) fx->DrawTo(canvas, Offset(fx->BoundsRect(), -Left(), -Top()));
}

// Leaves the background in two places: in the back buffer to be painted over, and in FBackground,
// which PresentTo needs untouched to blend a partly transparent control.
void FXWindowsControl::PaintBackground(bool NoParent) {
    Ui::Bitmap& back = BackBitmap();
    FBackground.SetSize(Width(), Height());
    DrawBackground(FBackground, NoParent);
    if (!back.Empty() && !FBackground.Empty())
        ::BitBlt(back.DC(), 0, 0, back.Width(), back.Height(), FBackground.DC(), 0, 0, SRCCOPY);
}

void FXWindowsControl::DrawTo(Ui::Canvas& Canvas, const RECT& Destination) { DrawTo(AbsoluteRect(), Canvas, Destination); }

// Draws the Client part of this control and then of its visible toolkit children, level by level.
// Of Destination just the left and top count; nothing is scaled. Children that are not toolkit
// controls have no such buffer and are left out.
void FXWindowsControl::DrawTo(const RECT& Client, Ui::Canvas& Canvas, const RECT& Destination) {
    const Ui::Bitmap& front = FrontBuffer();
    const RECT part = Intersection(Client, RECT{0, 0, front.Width(), front.Height()});
    const int dx = Destination.left - Client.left, dy = Destination.top - Client.top;
    if (RectWidth(part) > 0 && RectHeight(part) > 0) AlphaDraw(Canvas, Offset(part, dx, dy), front, part, EffectiveAlpha());
    for (Ui::Control* child : Controls()) {
        auto* fx = dynamic_cast<FXWindowsControl*>(child);
        if (!fx || !fx->Visible()) continue;
        const RECT shared = Intersection(fx->BoundsRect(), Client);
        if (RectWidth(shared) <= 0 || RectHeight(shared) <= 0) continue;
        // The shared part is shifted once into the child's coordinates and once into the canvas's.
        // With Client 0..100, Destination at 20 and a child at 30 that is 50 wide, shared is
        // 30..80, the child draws its 0..50 and it lands at 50..100.
        fx->DrawTo(Offset(shared, -fx->Left(), -fx->Top()), Canvas, Offset(shared, dx, dy));
    }
}

// Draws on the window directly without waiting for WM_PAINT, so the new picture shows at once.
void FXWindowsControl::PresentBuffer() {
    if (!HandleAllocated()) return;
    HWND window = Handle();
    HDC dc = ::GetDC(window);
    if (!dc) return;
    {
        // The inner scope destroys the canvas before the device context it draws on is released.
        Ui::Canvas canvas(dc);
        PresentTo(canvas);
    }
    ::ReleaseDC(window, dc);
}

// FHasEnteredTab is set when focus arrives and cleared by a mouse press, so the line is meant for
// focus that came without a click.
bool FXWindowsControl::FocusLineDue() const { return FAutoFocusLine && FHasEnteredTab && Focused(); }

void FXWindowsControl::PresentTo(Ui::Canvas& Canvas) {
    if (FBufferedComponent) {
        const Ui::Bitmap& front = FrontBuffer();
        if (!front.Empty()) {
            const BYTE alpha = EffectiveAlpha();
            if (alpha == 255) {
                Canvas.Draw(0, 0, front);
            } else {
                // Blended off screen over the stored background and drawn in one step. Blending
                // onto the window itself would add to what is already there and grow denser with
                // each paint.
                Ui::Bitmap composed(front.Width(), front.Height());
                composed.Canvas().Draw(0, 0, FBackground);
                const RECT all{0, 0, front.Width(), front.Height()};
                AlphaDraw(composed.Canvas(), all, front, all, alpha);
                Canvas.Draw(0, 0, composed);
            }
        }
    }
    if (FocusLineDue()) {
        UpdateFocusRect();
        RECT r = FFocusRect;
        r.right += 1;
        r.bottom += 1;
        GPRoundRect(Canvas, r, FXCorners(8), std::nullopt, GPPen{ThemeManager().SystemColor().ForeGround(), 2, 255});
    }
    if (OnPaint) OnPaint(this);
}

void FXWindowsControl::Paint(Ui::Canvas& Canvas) {
    // A window shown before its first buffer (or resized by Windows alone) gets one now.
    if (FBufferedComponent && IsReadyToDraw() && (FrontBuffer().Width() != Width() || FrontBuffer().Height() != Height()))
        Redraw(FXRedrawFlags{FXRedrawFlag::RedrawBuffer});
    // The step above rebuilds just the buffer, without the Paint flag, because showing it is done
    // here on the canvas that was passed in.
    PresentTo(Canvas);
}

// Shows the present front buffer again but does not rebuild it; a change in what the control looks
// like needs Redraw.
void FXWindowsControl::Invalidate() {
    if (Visible() && !Loading() && HandleAllocated()) PresentBuffer();
    FXCustomControl::Invalidate();
}

// An opaque control does not compose from what lies beneath, so it is skipped. Redraw(false) goes
// down into the children but not up to the siblings above, since those are already in this list;
// the sort makes sure each one finds the finished picture of those below it.
void FXWindowsControl::RedrawList(std::vector<FXWindowsControl*> List) {
    SortByStacking(List);
    for (FXWindowsControl* c : List)
        if (c->Transparent() && c->Visible() && c->Width() > 0 && c->Height() > 0) c->Redraw(false);
}

void FXWindowsControl::RedrawChildren() {
    std::vector<FXWindowsControl*> children;
    for (Ui::Control* c : Controls())
        if (auto* fx = dynamic_cast<FXWindowsControl*>(c)) children.push_back(fx);
    RedrawList(std::move(children));
}

void FXWindowsControl::RedrawControlsAbove() { RedrawList(GetControlsAbove()); }

// Updates itself first because the children compose from its buffer. Children and owned components
// are separate lists: a non-visual component is found just in the second, and a child may have
// another owner.
void FXWindowsControl::UpdateTheme(bool UpdateChildren) {
    UpdateColors();
    RecalculateRects();
    Redraw(false);
    if (!UpdateChildren) return;
    const std::vector<Ui::Control*> children = Controls();
    for (Ui::Control* c : children)
        if (auto* themed = dynamic_cast<IFXComponent*>(c)) themed->UpdateTheme(UpdateChildren);
    const std::vector<Ui::Component*> owned = Components();
    for (Ui::Component* c : owned)
        if (auto* themed = dynamic_cast<IFXComponent*>(c)) themed->UpdateTheme(UpdateChildren);
}

// --- Tree and bounds

bool FXWindowsControl::IsBelow(const Ui::Control* A, const Ui::Control* B) {
    // Together with the rules below this gives a strict order, as sorting needs: no control is
    // below itself. The owner's order goes first, so of two controls with one owner, index 3 is
    // below index 7 whatever the parent's list says. Without a common owner or parent the answer
    // is false.
    if (!A || !B || A == B) return false;
    if (A->Owner() && A->Owner() == B->Owner()) return A->ComponentIndex() < B->ComponentIndex();
    if (A->Parent() && A->Parent() == B->Parent()) {
        const auto& list = A->Parent()->Controls();
        return std::find(list.begin(), list.end(), A) < std::find(list.begin(), list.end(), B);
    }
    return false;
}

// Collects overlapping toolkit siblings, lowest first, including hidden and opaque ones;
// RedrawList drops those.
std::vector<FXWindowsControl*> FXWindowsControl::GetControlsAbove() const {
    std::vector<FXWindowsControl*> result;
    if (!Parent()) return result;
    const RECT mine = BoundsRect();
    for (Ui::Control* c : Parent()->Controls()) {
        auto* fx = dynamic_cast<FXWindowsControl*>(c);
        if (fx && fx != this && IsBelow(this, fx) && RectsIntersect(mine, fx->BoundsRect())) result.push_back(fx);
    }
    SortByStacking(result);
    return result;
}

std::vector<Ui::Control*> FXWindowsControl::GetChildControls() const { return Controls(); }

// Uses its own stack instead of recursion and leaves out the control itself. Children of one
// parent stay together, but the last child's subtree comes first: A and B holding A1 and B1 give
// A, B, B1, A1.
std::vector<Ui::Control*> FXWindowsControl::GetChildControlsRecursively() const {
    std::vector<Ui::Control*> result;
    std::vector<const Ui::Control*> pending{this};
    while (!pending.empty()) {
        const Ui::Control* c = pending.back();
        pending.pop_back();
        for (Ui::Control* child : c->Controls()) {
            result.push_back(child);
            pending.push_back(child);
        }
    }
    return result;
}

std::vector<Ui::Component*> FXWindowsControl::GetChildComponents() const { return Components(); }

// Default is returned both when there is no parent and when the parent is not a toolkit control.
FXColor FXWindowsControl::GetParentBackgroundColor(FXColor Default) const {
    if (auto* themed = dynamic_cast<IFXControl*>(Parent())) return themed->Background();
    return Default;
}

void FXWindowsControl::CenterInParent() {
    if (!Parent()) return;
    // Uses the parent's full size, not its area inside the margins. A control larger than its
    // parent gets a negative position: 140 in 100 gives -20.
    SetBounds((Parent()->Width() - Width()) / 2, (Parent()->Height() - Height()) / 2, Width(), Height());
}

// AWidth and AHeight are the total growth, not the growth per side: adding 5 all round takes
// Inflate(5, 5, 10, 10).
void FXWindowsControl::Inflate(int ALeft, int ATop, int AWidth, int AHeight) {
    SetBounds(Left() - ALeft, Top() - ATop, Width() + AWidth, Height() + AHeight);
}

// Creates this window before the children's, which need it as their parent. The walk goes on
// through toolkit children alone.
void FXWindowsControl::AllocateHandles() {
    HandleNeeded();
    for (Ui::Control* c : Controls())
        if (auto* fx = dynamic_cast<FXWindowsControl*>(c)) fx->AllocateHandles();
}

void FXWindowsControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // Clamped before the comparison below, so asking for a negative size on a control that already
    // has size 0 counts as no change.
    AWidth = std::max(AWidth, 0);
    AHeight = std::max(AHeight, 0);
    if (ALeft == Left() && ATop == Top() && AWidth == Width() && AHeight == Height()) return;
    // The controls above that overlap the old place must be recomposed once this one has moved.
    std::vector<FXWindowsControl*> above;
    // Has to be collected before the base class moves the control, as the overlap is worked out
    // from the current bounds.
    if (!Loading()) above = GetControlsAbove();
    FXCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (!Loading()) RedrawList(std::move(above));
    BoundsChanged();
}

void FXWindowsControl::ScaleChanged(float Scaling) {
    // Rounds to the nearest whole value, halves away from zero, so negative font heights work too:
    // -12 at 1.25 is -15 and -9 at 1.5 is -14.
    Font().SetHeight(static_cast<int>(std::lround(Font().Height() * Scaling)));
    // Raises OnChange and so lays the control out at once, with the padding still unscaled; the
    // padding's own event below repeats that with both scaled.
    FInnerMarginsFill.ScaleChanged(Scaling);
    // The fill pushes its values into the alignment margins, which have been scaled already: a layout
    // that gives only the alignment margins (all fill values 0) keeps them.
    const FXSideValues& m = FMarginsFill;
    if (m.AbsoluteLeft() || m.AbsoluteTop() || m.AbsoluteRight() || m.AbsoluteBottom()) FMarginsFill.ScaleChanged(Scaling);
    FPaddingFill.ScaleChanged(Scaling);
    RecalculateRects();
}

void FXWindowsControl::Sized() {
    // Skipped while loading; Loaded or ComponentCreated works out the rectangles later.
    if (!Loading()) RecalculateRects();
}

void FXWindowsControl::Resize() {
    Sized();
    FXCustomControl::Resize();
}

// Children are placed first, then Resize lets the size handling run although the size itself is
// the same. The rectangles are worked out again here because Resize is skipped without a window
// and Sized does nothing while loading.
void FXWindowsControl::InnerMarginsChanged() {
    Realign();
    if (HandleAllocated()) Resize();
    RecalculateRects();
    RedrawIfReady();
}

void FXWindowsControl::PaddingChanged() { InnerMarginsChanged(); }

// Narrows the area before the base class places the aligned children: with an inner margin of 2
// and padding of 8 on the left, they start 10 pixels in.
void FXWindowsControl::AlignControls(RECT& Rect) {
    Rect.left += FInnerMarginsFill.AbsoluteLeft() + FPaddingFill.AbsoluteLeft();
    Rect.top += FInnerMarginsFill.AbsoluteTop() + FPaddingFill.AbsoluteTop();
    Rect.right -= FInnerMarginsFill.AbsoluteRight() + FPaddingFill.AbsoluteRight();
    Rect.bottom -= FInnerMarginsFill.AbsoluteBottom() + FPaddingFill.AbsoluteBottom();
    FXCustomControl::AlignControls(Rect);
}

// --- Life cycle

void FXWindowsControl::HandleCreated() {
    FXCustomControl::HandleCreated();
    // Windows puts a new child window below its siblings; a later control belongs above them.
    ::SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Set first, so code run from ComponentCreated already finds the control marked as created.
    FCreated = true;
    ComponentCreated();
}

void FXWindowsControl::ComponentCreated() {
    UpdateColors();
    RecalculateRects();
    Redraw();
}

void FXWindowsControl::Loaded() {
    FXCustomControl::Loaded();
    // Loading and window creation may end in either order. If there is no window yet,
    // ComponentCreated does the first drawing; if the window came first, its Redraw had no effect
    // while loading and the drawing happens here.
    if (!IsReadyToDraw()) return;
    UpdateColors();
    RecalculateRects();
    Redraw();
}

void FXWindowsControl::EnabledChanged() {
    FXCustomControl::EnabledChanged();
    // A disabled window gets no mouse input, so no MouseLeave could be relied on to clear a hover
    // or press state.
    SetInteractionState(FXControlState::None);
    UpdateTheme(false);
    Redraw();
}

void FXWindowsControl::VisibleChanged() {
    FXCustomControl::VisibleChanged();
    // Shown: draw afresh; hidden: the controls above showed it in their background.
    if (Visible()) Redraw();
    else if (IsReadyToDraw()) RedrawControlsAbove();
}

// --- Mouse, focus, keys

void FXWindowsControl::MouseEnter() {
    // A state change redraws and so can run an OnPaintBuffer handler, which may destroy this
    // control. The local token can still be read then, and no member may be touched once it reads
    // false. The other mouse handlers follow the same pattern.
    auto alive = AliveToken();
    SetInteractionState(FXControlState::Hover);
    if (*alive) FXCustomControl::MouseEnter();
}

void FXWindowsControl::MouseLeave() {
    auto alive = AliveToken();
    SetInteractionState(FXControlState::None);
    if (*alive) FXCustomControl::MouseLeave();
}

void FXWindowsControl::MouseDown(Ui::MouseButton Button, Ui::ShiftState Shift, int X, int Y) {
    auto alive = AliveToken();
    // Press is entered from Hover alone, and by the left button alone; a right click leaves the
    // state as it is.
    if (Button == Ui::MouseButton::Left && FInteractionState == FXControlState::Hover) SetInteractionState(FXControlState::Press);
    if (!*alive) return;
    if (FInteractionState == FXControlState::Press && CanFocus() && !Focused()) SetFocus();
    if (!*alive) return;
    // Must follow SetFocus: gaining focus sets this flag through DoEnter, and clearing it here
    // keeps the focus line from showing after a click.
    if (FHasEnteredTab) {
        FHasEnteredTab = false;
        if (FAutoFocusLine) Redraw();
    }
    if (*alive) FXCustomControl::MouseDown(Button, Shift, X, Y);
}

void FXWindowsControl::MouseUp(Ui::MouseButton Button, Ui::ShiftState Shift, int X, int Y) {
    auto alive = AliveToken();
    // Set by the double-click messages in WndProc, so it holds from the second press until this
    // release.
    FDoubleClick = false;
    // Goes back to Hover rather than None because the pointer counts as inside until MouseLeave.
    if (FInteractionState == FXControlState::Press) SetInteractionState(FXControlState::Hover);
    // Opening the menu can run code that destroys the control, hence the new test of the token
    // before the base call.
    if (*alive && Button == Ui::MouseButton::Right) OpenPopupMenu(X, Y);
    if (*alive) FXCustomControl::MouseUp(Button, Shift, X, Y);
}

void FXWindowsControl::OpenPopupMenu(int X, int Y) {
    auto* menu = dynamic_cast<IFXPopupMenu*>(FPopupMenu);
    if (!menu || !HandleAllocated()) return;
    // The mouse position is relative to this window, while the menu is placed in screen
    // coordinates.
    POINT p{X, Y};
    ::ClientToScreen(Handle(), &p);
    menu->PopupAtPoint(p);
}

void FXWindowsControl::DoEnter() {
    TabFocusChanged(true);
    FXCustomControl::DoEnter();
}

void FXWindowsControl::DoExit() {
    TabFocusChanged(false);
    FXCustomControl::DoExit();
}

void FXWindowsControl::TabFocusChanged(bool Entered) {
    if (!FAutoFocusLine) return;
    FHasEnteredTab = Entered;
    // The focus line is drawn in PresentTo and is not part of the buffer, so showing the buffer
    // again is enough to add or remove it.
    Invalidate();
}

// Clears CanHandle for keys that the focus flags catch; WndProc then returns 0 and the base class
// does not see the key. It does not set CanHandle back to true, so a refusal made earlier stands.
void FXWindowsControl::HandleKeyDown(bool& CanHandle, WORD Key, Ui::ShiftState) {
    switch (Key) {
    case VK_TAB: if (FFocusFlags.Contains(FXFocusFlag::CatchTab)) CanHandle = false; break;
    case VK_LEFT: if (FFocusFlags.Contains(FXFocusFlag::CatchLeft)) CanHandle = false; break;
    case VK_UP: if (FFocusFlags.Contains(FXFocusFlag::CatchUp)) CanHandle = false; break;
    case VK_RIGHT: if (FFocusFlags.Contains(FXFocusFlag::CatchRight)) CanHandle = false; break;
    case VK_DOWN: if (FFocusFlags.Contains(FXFocusFlag::CatchDown)) CanHandle = false; break;
    default: break;
    }
}

void FXWindowsControl::HandleKeyUp(bool&, WORD, Ui::ShiftState) {}

// Reads the same five flags as HandleKeyDown and the WM_GETDLGCODE case of WndProc; a new flag has
// to be added to all three places. Keys that are not caught are left to the base class.
bool FXWindowsControl::WantsKey(WORD Key) {
    switch (Key) {
    case VK_TAB: if (FFocusFlags.Contains(FXFocusFlag::CatchTab)) return true; break;
    case VK_LEFT: if (FFocusFlags.Contains(FXFocusFlag::CatchLeft)) return true; break;
    case VK_UP: if (FFocusFlags.Contains(FXFocusFlag::CatchUp)) return true; break;
    case VK_RIGHT: if (FFocusFlags.Contains(FXFocusFlag::CatchRight)) return true; break;
    case VK_DOWN: if (FFocusFlags.Contains(FXFocusFlag::CatchDown)) return true; break;
    default: break;
    }
    return FXCustomControl::WantsKey(Key);
}

LRESULT FXWindowsControl::WndProc(UINT Message, WPARAM wParam, LPARAM lParam) {
    switch (Message) {
    case WM_NCHITTEST:
        // Tells Windows to look for a window beneath this one in the same thread, so mouse input
        // passes through the control.
        if (!FHitTest) return HTTRANSPARENT;
        break;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK: FDoubleClick = true; break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        bool canHandle = true;
        HandleKeyDown(canHandle, static_cast<WORD>(wParam), Ui::KeyboardShiftState());
        if (!canHandle) return 0;
        break;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        bool canHandle = true;
        HandleKeyUp(canHandle, static_cast<WORD>(wParam), Ui::KeyboardShiftState());
        if (!canHandle) return 0;
        break;
    }
    case WM_GETDLGCODE: {
        // Starts from the base class's answer and adds bits to it, so what the base asks for is
        // kept.
        LRESULT code = FXCustomControl::WndProc(Message, wParam, lParam);
        if (FFocusFlags.Contains(FXFocusFlag::CatchTab)) code |= DLGC_WANTTAB;
        // Windows has one bit for all four arrows, so catching just one of them already claims
        // them all from dialog navigation.
        if (!(FFocusFlags * FXFocusFlags{FXFocusFlag::CatchLeft, FXFocusFlag::CatchUp, FXFocusFlag::CatchRight,
                                          FXFocusFlag::CatchDown})
                 .Empty())
            code |= DLGC_WANTARROWS;
        return code;
    }
    case WM_DPICHANGED_AFTERPARENT:
        // Windows sends this to child windows once the top-level window's DPI change has been
        // handled; rectangles and buffer are brought up to date with it here.
        RecalculateRects();
        Redraw();
        return 0;
    default: break;
    }
    // Handles the message here first, then sends it to each child that has a window; toolkit
    // children do the same, so it travels down the tree. The children's results are dropped and
    // the caller gets this control's own.
    if (Message >= ToolkitMessageFirst && Message <= ToolkitMessageLast) {
        auto alive = AliveToken();
        const LRESULT result = FXCustomControl::WndProc(Message, wParam, lParam);
        if (!*alive) return result;
        // A copy, because handling the message in one child may add or remove others.
        const std::vector<Ui::Control*> children = Controls();
        for (Ui::Control* child : children)
            if (child->HandleAllocated()) ::SendMessageW(child->Handle(), Message, wParam, lParam);
        return result;
    }
    return FXCustomControl::WndProc(Message, wParam, lParam);
}

// --- FXContainerWindowsControl ----------------------------------------------------------------------

FXContainerWindowsControl::FXContainerWindowsControl(Ui::Component* Owner) : FXWindowsControl(Owner) {
    // A container is passed over by the Tab key and is opaque: it fills with its own colour, is
    // skipped by RedrawList and ends the opacity chain for its children.
    SetTabStop(false);
    SetTransparent(false);
}

const Ui::ClassInfo& FXContainerWindowsControl::StaticClass() {
    // Publishes PaddingFill, which FXWindowsControl has but leaves out of its own property list.
    static const Ui::ClassInfo info =
        Ui::ClassBuilder<FXContainerWindowsControl>(L"FXContainerWindowsControl", &FXWindowsControl::StaticClass())
            .Object(L"PaddingFill", [](FXContainerWindowsControl& c) { return &c.PaddingFill(); })
            .Build();
    return info;
}

}  // namespace Wisp
