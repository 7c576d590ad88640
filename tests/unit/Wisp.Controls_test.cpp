/*
 * Checks how the toolkit controls compose their backgrounds, redraw, react to input, scale and
 * publish their properties, and how icons are drawn, using real windows and reading back pixels.
 * The fixture builds a form with one white page filling it; tests put probe controls on that page,
 * show the form, then compare buffer pixels, paint counts and the order of names in a shared log.
 * The probes override the paint, colour and message hooks of the base class, so what they record
 * is what the base class asked for. Exceptions that reach the application handler are collected
 * during a test and fail it at teardown. Tests that need windows must call Show first, since an
 * ordinary redraw paints nothing without one.
 */
#include <gtest/gtest.h>
#include "Core.Strings.h"
#include "Ui.Application.h"
#include "Ui.Forms.h"
#include "Ui.Layout.h"
#include "Wisp.Animation.Component.h"
#include "Wisp.Controls.h"
#include "Wisp.IconGlyphs.h"
#include "Wisp.ThemeManager.h"
#include <cmath>
#include <cstdint>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Wisp::FXControlState;
using Wisp::FXRedrawFlag;
using Wisp::FXRedrawFlags;

// White has equal channels, so a plain literal is right in any byte order; the other colours go
// through MakeColor, which takes red, green and blue separately.
constexpr Wisp::FXColor White = 0xFFFFFF;
const Wisp::FXColor Red = Ui::MakeColor(220, 20, 20);
const Wisp::FXColor Blue = Ui::MakeColor(0, 0, 255);
const Wisp::FXColor Green = Ui::MakeColor(0, 160, 0);

// 0xRRGGBB of a colour value, as Bitmap::PixelBGRA shows it.
std::uint32_t Rgb(Wisp::FXColor c) {
    // Named or system colours are resolved to a COLORREF first. A COLORREF keeps red in its low
    // byte, so the channels are put together again in the opposite order: MakeColor(220, 20, 20)
    // becomes 0xDC1414.
    const COLORREF v = Ui::ColorToRGB(c);
    return (GetRValue(v) << 16) | (GetGValue(v) << 8) | GetBValue(v);
}
int R(std::uint32_t p) { return (p >> 16) & 0xFF; }
int G(std::uint32_t p) { return (p >> 8) & 0xFF; }
int B(std::uint32_t p) { return p & 0xFF; }
// The alpha byte is masked off, so the result can be compared directly with Rgb(), which has none.
std::uint32_t Px(const Ui::Bitmap& b, int x, int y) { return b.PixelBGRA(x, y) & 0xFFFFFF; }

// A toolkit control that fills itself (or a part of itself) with one colour per interaction state
// over its composed background, and records what the base class asks of it.
class Probe : public Wisp::FXWindowsControl {
public:
    explicit Probe(Ui::Component* owner, Wisp::FXColor fill = Ui::clNone, std::vector<std::wstring>* log = nullptr)
        : FXWindowsControl(owner), Fill{fill, fill, fill}, Log(log) {}
    // The class description is built once, on first use, and names the base class's description as
    // its parent, which is how inherited properties are found through Probe.
    static const Ui::ClassInfo& StaticClass() {
        static const Ui::ClassInfo info = Ui::ClassBuilder<Probe>(L"Probe", &FXWindowsControl::StaticClass()).Build();
        return info;
    }
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    Wisp::FXColor Fill[3];          // per interaction state; clNone paints nothing
    Wisp::FXColor Back = Ui::MakeColor(90, 90, 90);
    // Larger than any control used here, so by default the fill covers everything; PaintBuffer
    // clips it to the control's size.
    RECT Part{0, 0, 10000, 10000};  // what the fill covers
    std::vector<std::wstring>* Log;
    // Counters only go up, so tests take a value before an action and compare it afterwards.
    int Paints = 0, ColorLoads = 0, RectLoads = 0;
    std::vector<UINT> ToolkitMessages;
    std::vector<std::wstring> Events;

    using FXWindowsControl::ClientRect;
    void SetAllFills(Wisp::FXColor c) { Fill[0] = Fill[1] = Fill[2] = c; }
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // The recorded range is wider than the one that is passed on to children (it goes up to
        // 0x600 + 600, not + 500), so a message forwarded by mistake just past the end would still
        // be noticed.
        if (message >= 0x600 && message <= 0x600 + 600) ToolkitMessages.push_back(message);
        return FXWindowsControl::WndProc(message, wParam, lParam);
    }

protected:
    void UpdateColors() override { ++ColorLoads; }
    void RecalculateRects() override { ++RectLoads; }
    // The order matters: the composed background comes first, then the fill over it, and the base
    // class's painting last so that what it draws is not covered by the fill. The name is logged
    // before any drawing, which makes the log the order in which paints began.
    void PaintBuffer() override {
        ++Paints;
        if (Log) Log->push_back(Name());
        SetColor(Back);
        PaintBackground(false);
        // The state's numeric value is the index, so None, Hover and Press must stay 0, 1 and 2
        // for Fill to match.
        const Wisp::FXColor fill = Fill[static_cast<int>(InteractionState())];
        if (fill != Ui::clNone) {
            RECT r = Part;
            // The right and bottom edges are cut to the current size at paint time, so Part needs
            // no update when the control is resized.
            r.right = std::min<LONG>(r.right, Width());
            r.bottom = std::min<LONG>(r.bottom, Height());
            Buffer().FillRect(r, fill);
        }
        FXWindowsControl::PaintBuffer();
    }
    // The base class runs first, and the event text then tells whether the state had already
    // become Hover by the time it returned. A test relies on that order.
    void MouseEnter() override {
        FXWindowsControl::MouseEnter();
        Events.push_back(InteractionState() == FXControlState::Hover ? L"enter while hovered" : L"enter");
    }
};

// An opaque toolkit container filled with one colour.
class Page : public Wisp::FXContainerWindowsControl {
public:
    Page(Ui::Component* owner, Wisp::FXColor fill, std::vector<std::wstring>* log = nullptr)
        : FXContainerWindowsControl(owner), Fill(fill), Log(log) {}
    Wisp::FXColor Fill;
    std::vector<std::wstring>* Log;

protected:
    // Works like Probe's painting but with a single colour. As containers are opaque by default,
    // the fill hides whatever lies below unless a test calls SetTransparent(true).
    void PaintBuffer() override {
        if (Log) Log->push_back(Name());
        SetColor(Fill);
        PaintBackground(false);
        FXContainerWindowsControl::PaintBuffer();
    }
};

// A form that answers as a toolkit control (the themed form does).
class ThemedForm : public Ui::Form, public Wisp::IFXControl {
public:
    using Ui::Form::Form;
    bool IsContainer() override { return true; }
    // An unusual colour that no other control here uses, so finding it in a pixel proves it came
    // from the form.
    Wisp::FXColor Background() override { return Ui::MakeColor(1, 200, 3); }
    void Redraw() override {}
};

// Stores the points it is asked to open at instead of showing a menu, which would wait for the
// user.
class Menu : public Ui::Component, public Wisp::IFXPopupMenu {
public:
    using Ui::Component::Component;
    std::vector<POINT> Opened;
    void PopupAtPoint(POINT p) override { Opened.push_back(p); }
};

class Pictures : public Ui::Component, public Wisp::IFXImageList {
public:
    using Ui::Component::Component;
    std::vector<Ui::Bitmap> Images;
    int ImageCount() const override { return static_cast<int>(Images.size()); }
    // The checked access throws for an index outside the list; -1 turns into a huge size_t and
    // throws as well. Callers therefore have to compare the index with ImageCount first. The
    // pointer leads into the vector and is good only until Images changes.
    const Ui::Bitmap* ImageAt(int i) const override { return &Images.at(static_cast<size_t>(i)); }
};

// Counts theme updates. Being neither a menu nor an image list, it also serves as the wrong kind
// of component in the tests of reference properties.
class Themed : public Wisp::FXComponent {
public:
    using FXComponent::FXComponent;
    int Updates = 0;

protected:
    void ApplyTheme() override { ++Updates; }
};

// What the control shows in its window (through the window's own paint code).
Ui::Bitmap Presented(Wisp::FXWindowsControl* c) {
    // The bitmap starts as opaque black, so an area the window does not paint shows up as black
    // and cannot be mistaken for the white page.
    Ui::Bitmap b(c->Width(), c->Height());
    b.Clear(0xFF000000);
    ::SendMessageW(c->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(b.DC()), PRF_CLIENT);
    return b;
}

class WispControls : public ::testing::Test {
protected:
    void SetUp() override {
        Ui::App().Initialize();
        // Forcing the light theme keeps the colours independent of the setting of the machine the
        // tests run on.
        Wisp::ThemeManager().SetDarkThemeMode(Wisp::FXDarkSetting::ForceLight);
        // The handler captures the fixture, so TearDown has to remove it before the fixture goes
        // away.
        Ui::App().OnException = [this](Ui::Component*, const std::exception_ptr& e) { Errors.push_back(Ui::ExceptionMessage(e)); };
        Form = new ThemedForm(nullptr);
        Form->SetBorderStyle(Ui::BorderStyle::None);
        Form->SetBounds(40, 40, 400, 300);
        // The page covers the whole form and is the default parent in Add, so the page's
        // coordinates equal the form's client coordinates.
        Root = new Page(Form, White, &Log);
        Root->SetName(L"Root");
        Root->SetBounds(0, 0, 400, 300);
        Root->SetParent(Form);
    }
    void TearDown() override {
        // The form goes first and the queue is emptied while the handler is still installed, so
        // errors raised by late messages are collected too. Only then is the handler removed and
        // the list checked.
        delete Form;
        Ui::App().ProcessMessages();
        Ui::App().OnException = nullptr;
        EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Core::ToUtf8(Errors.front()));
    }
    // The rectangle holds edges, not a size: {10, 10, 110, 70} makes a control of 100 x 60. The
    // owner is always the form, whatever the parent, so FindComponent and ownership do not follow
    // the visual nesting here.
    Probe* Add(const wchar_t* name, Wisp::FXColor fill, RECT bounds, Ui::Control* parent = nullptr) {
        auto* p = new Probe(Form, fill, &Log);
        p->SetName(name);
        p->SetBounds(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
        p->SetParent(parent ? parent : Root);
        return p;
    }
    void Show() {
        Form->Show();
        ::SetForegroundWindow(Form->Handle());
        // Handles what showing and activating the form has queued, so tests start from a painted
        // and settled window.
        Ui::App().ProcessMessages();
    }
    ThemedForm* Form = nullptr;
    Page* Root = nullptr;
    std::vector<std::wstring> Log;
    std::vector<std::wstring> Errors;
};

}  // namespace

// --- Side values, persistent helpers -----------------------------------------------------------------

TEST_F(WispControls, SideValuesAddHorizontalVerticalAndAroundToEachSide) {
    // Each side adds its own value, the value for its axis and the value for all around. The
    // setters below give each of the seven a different number, so a mixed-up side changes a sum.
    Wisp::FXSideValues v;
    int changes = 0;
    v.OnChange = [&](Ui::Persistent* sender) {
        EXPECT_EQ(sender, &v);
        ++changes;
    };
    v.SetLeft(5);
    v.SetHorizontal(3);
    v.SetAround(2);
    v.SetRight(7);
    v.SetTop(1);
    v.SetVertical(4);
    v.SetBottom(6);
    v.SetBottom(6);  // unchanged: no notice
    // Eight calls but seven notices, because the last one sets the value that is already there.
    EXPECT_EQ(changes, 7);
    struct Case {
        const char* name;
        int actual, expected;
    };
    // The totals for an axis count the shared values once: AbsoluteHorizontal is 5 + 7 + 3 + 2 =
    // 17, not AbsoluteLeft + AbsoluteRight, which would be 10 + 12 = 22.
    for (const Case& c : {Case{"AbsoluteLeft", v.AbsoluteLeft(), 5 + 3 + 2}, Case{"AbsoluteRight", v.AbsoluteRight(), 7 + 3 + 2},
                          Case{"AbsoluteTop", v.AbsoluteTop(), 1 + 4 + 2}, Case{"AbsoluteBottom", v.AbsoluteBottom(), 6 + 4 + 2},
                          Case{"AbsoluteHorizontal", v.AbsoluteHorizontal(), 5 + 7 + 3 + 2},
                          Case{"AbsoluteVertical", v.AbsoluteVertical(), 1 + 6 + 4 + 2}})
        EXPECT_EQ(c.actual, c.expected) << c.name;

    // Despite its name RectangleInflate moves the edges inwards: left 0 + 10, top 0 + 7, right 100
    // - 12, bottom 50 - 12. RectangleExpand below moves them outwards by the same amounts.
    const RECT in = v.RectangleInflate(RECT{0, 0, 100, 50});
    EXPECT_EQ(in.left, 10);
    EXPECT_EQ(in.top, 7);
    EXPECT_EQ(in.right, 88);
    EXPECT_EQ(in.bottom, 38);
    const RECT out = v.RectangleExpand(RECT{0, 0, 100, 50});
    EXPECT_EQ(out.left, -10);
    EXPECT_EQ(out.bottom, 62);

    // Assignment copies all seven values with one notice; scaling truncates.
    Wisp::FXSideValues copy;
    int copyChanges = 0;
    copy.OnChange = [&](Ui::Persistent*) { ++copyChanges; };
    copy.Assign(v);
    EXPECT_EQ(copyChanges, 1);
    EXPECT_EQ(copy.AbsoluteHorizontal(), v.AbsoluteHorizontal());
    EXPECT_EQ(copy.AbsoluteVertical(), v.AbsoluteVertical());
    copy.ScaleChanged(1.5f);
    EXPECT_EQ(copy.Left(), 7);   // 7.5
    EXPECT_EQ(copy.Around(), 3);
    EXPECT_EQ(copy.Right(), 10);  // 10.5
    EXPECT_EQ(copy.Top(), 1);

    Wisp::FXRoundEllipseSettings round;
    int roundChanges = 0;
    round.OnChange = [&](Ui::Persistent*) { ++roundChanges; };
    round.SetRoundWidth(9);
    round.SetRoundHeight(5);
    round.ScaleChanged(1.25f);
    EXPECT_EQ(round.RoundWidth(), 11);  // 11.25
    EXPECT_EQ(round.RoundHeight(), 6);  // 6.25
    // One notice for each setter and a single one for the scaling, although it changes both
    // values.
    EXPECT_EQ(roundChanges, 3);
}

TEST_F(WispControls, MarginsAndInnerMarginsShapeTheControlRectangles) {
    auto* p = Add(L"P", Red, {10, 10, 110, 70});
    // The sums per side are written into the control's alignment margins: 3 + 2 = 5 on the left
    // and 2 elsewhere. Setting them also turns AlignWithMargins on, without which the margins
    // would have no effect on alignment.
    p->MarginsFill().SetAround(2);
    p->MarginsFill().SetLeft(3);
    EXPECT_EQ(p->Margins().Left(), 5);
    EXPECT_EQ(p->Margins().Top(), 2);
    EXPECT_EQ(p->Margins().Right(), 2);
    EXPECT_TRUE(p->AlignWithMargins());

    p->InnerMarginsFill().SetAround(4);
    // Padding narrows only the content rectangle. The control is 100 x 60, so the client area runs
    // from 4 to 96, and the content starts at 4 + 6 = 10 while its right edge stays at 96.
    p->PaddingFill().SetLeft(6);
    RECT c = p->ClientRect();
    EXPECT_EQ(c.left, 4);
    EXPECT_EQ(c.top, 4);
    EXPECT_EQ(c.right, 96);
    EXPECT_EQ(c.bottom, 56);
    const RECT content = p->ContentRect();
    EXPECT_EQ(content.left, 10);
    EXPECT_EQ(content.right, 96);

    // Margins larger than the control never give a negative client rectangle.
    p->InnerMarginsFill().SetAround(80);
    c = p->ClientRect();
    EXPECT_EQ(c.left, c.right);
    EXPECT_EQ(c.top, c.bottom);
}

TEST_F(WispControls, InnerMarginsAndPaddingPlaceAlignedChildren) {
    auto* box = new Page(Form, Green);
    box->SetBounds(0, 0, 200, 100);
    box->SetParent(Root);
    auto* child = Add(L"Child", Red, {0, 0, 10, 10}, box);
    child->SetAlign(Ui::Align::Client);
    // The child is already aligned when the margins change, so the setters themselves must trigger
    // a new alignment. Height: 100 - 5 - 10 at the top and - 5 at the bottom leaves 80.
    box->InnerMarginsFill().SetAround(5);
    box->PaddingFill().SetTop(10);
    EXPECT_EQ(child->Left(), 5);
    EXPECT_EQ(child->Top(), 15);
    EXPECT_EQ(child->Width(), 190);
    EXPECT_EQ(child->Height(), 80);
}

// --- Composition ------------------------------------------------------------------------------------

TEST_F(WispControls, ATransparentControlShowsTheSiblingsBelowItButNotThoseAbove) {
    Add(L"Under", Red, {10, 10, 110, 110});
    auto* glass = Add(L"Glass", Ui::clNone, {60, 60, 160, 160});
    Add(L"Over", Blue, {100, 100, 200, 200});
    Show();
    // Glass starts at (60, 60) on the page, so its pixel (20, 20) lies at page (80, 80), (45, 45)
    // at (105, 105) and (70, 70) at (130, 130).
    const Ui::Bitmap& front = glass->FrontBuffer();
    ASSERT_EQ(front.Width(), 100);
    EXPECT_EQ(Px(front, 20, 20), Rgb(Red));     // under Under only
    EXPECT_EQ(Px(front, 45, 45), Rgb(Red));     // Under and Over overlap: Over is above, not drawn
    EXPECT_EQ(Px(front, 70, 70), Rgb(White));   // Over only: the page shows
    EXPECT_EQ(Px(Presented(glass), 20, 20), Rgb(Red));

    // An opaque control draws its own colour instead.
    glass->SetTransparent(false);
    // There is no Redraw call in between: changing Transparent has to bring the front buffer up to
    // date by itself.
    EXPECT_EQ(Px(glass->FrontBuffer(), 20, 20), Rgb(glass->Back));
}

TEST_F(WispControls, AParentThatIsOnlyAToolkitControlGivesItsBackgroundColour) {
    auto* p = new Probe(Form, Ui::clNone);
    p->SetBounds(0, 0, 20, 20);
    p->SetParent(Form);  // the themed form itself, not a buffered control
    Root->Hide();         // a visible page below would show instead
    Show();
    EXPECT_EQ(Px(p->FrontBuffer(), 5, 5), Rgb(Form->Background()));
    // White is only the fallback for a parent that has no colour to offer; the form answers, so it
    // must not come back.
    EXPECT_EQ(p->GetParentBackgroundColor(White), Form->Background());
    EXPECT_EQ(Root->GetParentBackgroundColor(White), Form->Background());
}

TEST_F(WispControls, EffectiveOpacityMultipliesThroughTransparentParents) {
    struct Case {
        const char* name;
        float grand, parent, own;
        bool parentTransparent;
        float expected;
    };
    // Opacities are percentages that multiply up the parent chain, 50% of 50% being 25. A parent's
    // own value always counts, but the walk goes on to the grandparent only if the parent is
    // transparent, which is why the last case gives 100 despite the grandparent's 50.
    const Case cases[] = {
        {"own only", 100, 100, 60, true, 60},
        {"50% inside 50%", 100, 50, 50, true, 25},
        {"opaque parent: its own opacity", 100, 50, 50, false, 25},
        {"grandparent reaches through a transparent parent", 50, 100, 100, true, 50},
        {"an opaque parent stops the chain", 50, 100, 100, false, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* grand = new Probe(Form, Ui::clNone);
        grand->SetOpacity(c.grand);
        grand->SetParent(Root);
        auto* parent = new Probe(Form, Ui::clNone);
        parent->SetOpacity(c.parent);
        parent->SetTransparent(c.parentTransparent);
        parent->SetParent(grand);
        auto* own = new Probe(Form, Ui::clNone);
        own->SetOpacity(c.own);
        own->SetParent(parent);
        EXPECT_FLOAT_EQ(own->EffectiveOpacity(), c.expected);
        // Takes this case's controls off the page before the next case builds its own.
        delete grand;
    }
    // Outside the framework's toolkit controls only the own value counts.
    auto* panel = new Ui::Panel(Form);
    auto* loose = new Probe(Form, Ui::clNone);
    // The panel is a plain framework control and not a toolkit one, so the walk ends at once and
    // 40 stays 40.
    loose->SetParent(panel);
    loose->SetOpacity(40);
    EXPECT_FLOAT_EQ(loose->EffectiveOpacity(), 40);
    // Values outside 0..100 are ignored; Invisible is opacity 0.
    loose->SetOpacity(150);
    loose->SetOpacity(-1);
    EXPECT_FLOAT_EQ(loose->Opacity(), 40);
    loose->SetInvisible(true);
    EXPECT_FLOAT_EQ(loose->Opacity(), 0);
    loose->SetInvisible(false);
    // Turning Invisible off gives full opacity; the earlier 40 is not remembered.
    EXPECT_FLOAT_EQ(loose->Opacity(), 100);
}

TEST_F(WispControls, NestedOpacityDrawsAtTheProductOfTheOpacities) {
    auto* single = Add(L"Single", Blue, {0, 0, 40, 40});
    single->SetOpacity(50);
    // The layer is white on a white page, so its own half opacity does not change the pixels
    // behind Inner and only Inner's share of blue is measured.
    auto* layer = new Page(Form, White);
    layer->SetTransparent(true);
    layer->SetOpacity(50);
    layer->SetBounds(100, 0, 100, 100);
    layer->SetParent(Root);
    auto* inner = Add(L"Inner", Blue, {10, 10, 60, 60}, layer);
    inner->SetOpacity(50);
    Show();
    struct Case {
        const char* name;
        Probe* control;
        double share;
    };
    for (const Case& c : {Case{"50%", single, 0.5}, Case{"50% x 50%", inner, 0.25}}) {
        SCOPED_TRACE(c.name);
        const std::uint32_t shown = Px(Presented(c.control), 20, 20);
        // Blue over white leaves the blue channel at 255 and lowers the other two: 255 x 0.5 gives
        // 127, and 255 x 0.75 gives 191. The tolerance of 3 allows for rounding in the blending
        // steps.
        const int expected = static_cast<int>(255 * (1 - c.share));
        EXPECT_NEAR(R(shown), expected, 3);
        EXPECT_NEAR(G(shown), expected, 3);
        EXPECT_EQ(B(shown), 255);
        // Drawn onto another canvas the same way.
        Ui::Bitmap sheet(40, 40);
        // The sheet is white like the page, so the same expected value holds for DrawTo.
        sheet.Clear(0xFFFFFFFF);
        c.control->DrawTo(sheet.Canvas(), RECT{0, 0, 40, 40});
        EXPECT_NEAR(R(Px(sheet, 20, 20)), expected, 3);
    }
}

// --- Redraw protocol --------------------------------------------------------------------------------

TEST_F(WispControls, ARedrawOfAParentRecomposesItsTransparentChildrenInCreationOrder) {
    // The controls are created as A, B, C but get their parent in the order C, B, A, so the log
    // can tell creation order from parenting order.
    auto* a = new Probe(Form, Red, &Log);
    a->SetName(L"A");
    auto* b = new Probe(Form, Ui::clNone, &Log);
    b->SetName(L"B");
    auto* c = new Probe(Form, Green, &Log);
    c->SetName(L"C");
    c->SetTransparent(false);
    for (Probe* p : {c, b, a}) {  // put on the page in reverse order
        p->SetBounds(10, 10, 80, 80);
        p->SetParent(Root);
    }
    // B now only partly overlaps A. Its pixel (5, 5) lies at page (45, 45), inside A's 10 to 90,
    // so A's colour shows through there.
    b->SetBounds(40, 40, 80, 80);
    Show();
    Log.clear();
    Root->Redraw();
    EXPECT_EQ(Log, (std::vector<std::wstring>{L"Root", L"A", L"B"}));  // C is opaque: nothing shows through

    // A redraw of A recomposes the transparent control above it, which then shows A's new colour.
    Log.clear();
    a->SetAllFills(Blue);
    a->Redraw();
    EXPECT_EQ(Log, (std::vector<std::wstring>{L"A", L"B"}));
    EXPECT_EQ(Px(b->FrontBuffer(), 5, 5), Rgb(Blue));
    // Redraw(false) leaves the controls above alone.
    Log.clear();
    a->Redraw(false);
    EXPECT_EQ(Log, std::vector<std::wstring>{L"A"});
    // C counts as being above A although it was put on the page first, and it is listed even
    // though it is opaque and is not recomposed.
    EXPECT_EQ(a->GetControlsAbove(), (std::vector<Wisp::FXWindowsControl*>{b, c}));
}

TEST_F(WispControls, RedrawNeedsAWindowUnlessForced) {
    // No owner, parent or window, so this control can only be painted on request into its buffer.
    Probe loose(nullptr, Red);
    loose.SetBounds(0, 0, 30, 20);
    loose.Redraw();
    EXPECT_EQ(loose.Paints, 0);
    EXPECT_TRUE(loose.FrontBuffer().Empty());
    loose.Redraw(FXRedrawFlags{FXRedrawFlag::Force, FXRedrawFlag::RedrawBuffer});
    EXPECT_EQ(loose.Paints, 1);
    ASSERT_EQ(loose.FrontBuffer().Width(), 30);
    EXPECT_EQ(Px(loose.FrontBuffer(), 15, 10), Rgb(Red));
    // Redrawing reuses the buffers of the same size: the two buffers alternate.
    const HBITMAP first = loose.FrontBuffer().Handle();
    loose.Redraw(FXRedrawFlags{FXRedrawFlag::Force, FXRedrawFlag::RedrawBuffer});
    loose.Redraw(FXRedrawFlags{FXRedrawFlag::Force, FXRedrawFlag::RedrawBuffer});
    // Two more redraws swap the pair twice and bring the first bitmap back; new bitmaps on each
    // redraw would break this.
    EXPECT_EQ(loose.FrontBuffer().Handle(), first);
}

TEST_F(WispControls, MovingAControlRecomposesTheControlsAboveItsOldPlace) {
    auto* under = Add(L"Under", Red, {10, 10, 60, 60});
    auto* glass = Add(L"Glass", Ui::clNone, {30, 30, 80, 80});
    Show();
    // Glass pixel (5, 5) is page (35, 35), inside Under's original place of 10 to 60.
    ASSERT_EQ(Px(glass->FrontBuffer(), 5, 5), Rgb(Red));
    const int before = glass->Paints;
    under->SetBounds(200, 200, 50, 50);
    // Only the fact of repainting is required; a move may cause more than one paint, so the exact
    // number is left open.
    EXPECT_GT(glass->Paints, before);
    EXPECT_EQ(Px(glass->FrontBuffer(), 5, 5), Rgb(White));
    // Hiding also takes it out of the backgrounds above.
    under->SetBounds(10, 10, 50, 50);
    ASSERT_EQ(Px(glass->FrontBuffer(), 5, 5), Rgb(Red));
    under->Hide();
    EXPECT_EQ(Px(glass->FrontBuffer(), 5, 5), Rgb(White));
}

TEST_F(WispControls, ThemeUpdatesReachChildrenAndOwnedComponentsOnlyWhenAsked) {
    auto* parent = Add(L"Parent", Red, {0, 0, 100, 100});
    // This child has Parent both as its owner and as its visual parent, while the two Themed
    // components below are only owned, one directly and one through the other.
    auto* child = new Probe(parent, Blue);
    child->SetParent(parent);
    auto* themed = new Themed(parent);
    auto* grandThemed = new Themed(themed);
    Show();
    const int parentLoads = parent->ColorLoads, childLoads = child->ColorLoads;
    parent->UpdateTheme(false);
    EXPECT_EQ(parent->ColorLoads, parentLoads + 1);
    EXPECT_EQ(child->ColorLoads, childLoads);
    EXPECT_EQ(themed->Updates, 0);
    parent->UpdateTheme(true);
    EXPECT_EQ(parent->ColorLoads, parentLoads + 2);
    // The child can be reached both as a child control and as an owned component, so only a lower
    // bound is checked. The components that are merely owned must be updated exactly once.
    EXPECT_GE(child->ColorLoads, childLoads + 1);
    EXPECT_EQ(themed->Updates, 1);
    EXPECT_EQ(grandThemed->Updates, 1);
}

TEST_F(WispControls, ToolkitMessagesArePassedOnToTheChildren) {
    auto* parent = Add(L"Parent", Red, {0, 0, 100, 100});
    auto* child = Add(L"Child", Blue, {0, 0, 10, 10}, parent);
    Show();
    ::SendMessageW(parent->Handle(), 0x601, 0, reinterpret_cast<LPARAM>(Form));
    ::SendMessageW(parent->Handle(), 0x600 + 500, 0, 0);
    ::SendMessageW(parent->Handle(), 0x600 + 501, 0, 0);  // outside the range
    // The list is not cleared after Show, so this also requires that showing the form sent the
    // child no message in the recorded range.
    EXPECT_EQ(child->ToolkitMessages, (std::vector<UINT>{0x601, 0x600 + 500}));
}

// --- Interaction ------------------------------------------------------------------------------------

TEST_F(WispControls, InteractionStatesFollowRealMouseMessages) {
    auto* p = Add(L"P", Ui::clNone, {20, 20, 120, 80});
    p->Fill[0] = Red;
    p->Fill[1] = Green;
    p->Fill[2] = Blue;
    Show();
    // The pointer really is over the control, so the leave tracking has nothing to report.
    POINT centre{50, 30};
    ::ClientToScreen(p->Handle(), &centre);
    ::SetCursorPos(centre.x, centre.y);
    // Mouse messages carry client coordinates, so the same point serves all the steps, although
    // the real pointer was placed in screen coordinates.
    const LPARAM at = MAKELPARAM(50, 30);
    HWND w = p->Handle();

    // A press needs the pointer over the control first.
    ::SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, at);
    EXPECT_EQ(p->InteractionState(), FXControlState::None);
    ::SendMessageW(w, WM_LBUTTONUP, 0, at);

    struct Step {
        const char* name;
        UINT message;
        WPARAM keys;
        FXControlState state, previous;
        Wisp::FXColor shown;
    };
    // The steps build on one another and must run in this order. Previous changes only when the
    // state does: the right button leaves the control in Hover, so Previous still reads Press from
    // the left click until the pointer leaves.
    const Step steps[] = {
        {"enter", WM_MOUSEMOVE, 0, FXControlState::Hover, FXControlState::None, Green},
        {"left down", WM_LBUTTONDOWN, MK_LBUTTON, FXControlState::Press, FXControlState::Hover, Blue},
        {"left up", WM_LBUTTONUP, 0, FXControlState::Hover, FXControlState::Press, Green},
        {"right down keeps hover", WM_RBUTTONDOWN, MK_RBUTTON, FXControlState::Hover, FXControlState::Press, Green},
        {"right up", WM_RBUTTONUP, 0, FXControlState::Hover, FXControlState::Press, Green},
        {"leave", WM_MOUSELEAVE, 0, FXControlState::None, FXControlState::Hover, Red},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const int paints = p->Paints;
        // Taken before the message, so a repaint is demanded only for steps that really change the
        // state; the right button steps may or may not paint.
        const FXControlState before = p->InteractionState();
        ::SendMessageW(w, s.message, s.keys, at);
        EXPECT_EQ(p->InteractionState(), s.state);
        EXPECT_EQ(p->PreviousInteractionState(), s.previous);
        if (s.state != before) {
            EXPECT_GT(p->Paints, paints) << "a new state redraws";
        }
        EXPECT_EQ(Px(Presented(p), 10, 10), Rgb(s.shown));
        if (s.message == WM_LBUTTONDOWN) {
            EXPECT_TRUE(p->Focused()) << "a press takes the focus";
        }
    }
    // One entry for the whole sequence: the pointer entered once, and the base class had set Hover
    // before MouseEnter returned.
    EXPECT_EQ(p->Events, std::vector<std::wstring>{L"enter while hovered"});

    // Disabling resets the state and reloads the colours.
    ::SendMessageW(w, WM_MOUSEMOVE, 0, at);
    ASSERT_EQ(p->InteractionState(), FXControlState::Hover);
    const int loads = p->ColorLoads;
    p->SetEnabled(false);
    EXPECT_EQ(p->InteractionState(), FXControlState::None);
    EXPECT_GT(p->ColorLoads, loads);
}

TEST_F(WispControls, ARightButtonReleaseOpensThePopupMenuAtTheScreenPoint) {
    auto* p = Add(L"P", Red, {20, 20, 120, 80});
    auto* menu = new Menu(Form);
    p->SetPopupMenu(menu);
    Show();
    ::SendMessageW(p->Handle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 6));
    ::SendMessageW(p->Handle(), WM_RBUTTONUP, 0, MAKELPARAM(5, 6));
    // The menu opens on the release, once, and gets the client point (5, 6) converted to the
    // screen.
    ASSERT_EQ(menu->Opened.size(), 1u);
    POINT expected{5, 6};
    ::ClientToScreen(p->Handle(), &expected);
    EXPECT_EQ(menu->Opened[0].x, expected.x);
    EXPECT_EQ(menu->Opened[0].y, expected.y);
    // Only menus are accepted, and a freed menu is forgotten.
    auto* notAMenu = new Themed(Form);
    // The setter throws before it changes anything, so the former menu stays assigned.
    EXPECT_THROW(p->SetPopupMenu(notAMenu), Ui::EPropertyError);
    EXPECT_EQ(p->PopupMenu(), menu);
    // The menu is deleted while the control still refers to it; the reference must be cleared, or
    // the next right click would use a dead object.
    delete menu;
    EXPECT_EQ(p->PopupMenu(), nullptr);
    ::SendMessageW(p->Handle(), WM_RBUTTONUP, 0, MAKELPARAM(5, 6));  // nothing to open
}

TEST_F(WispControls, TheFocusLineFollowsKeyboardFocusAndGoesWithAClick) {
    auto* p = Add(L"P", Red, {20, 20, 120, 80});
    p->SetAutoFocusLine(true);
    Show();
    p->SetFocus();
    ASSERT_TRUE(p->Focused());
    // Focus set from code counts as keyboard entry, because no mouse press led to it.
    EXPECT_TRUE(p->HasEnteredTab());
    const Ui::Bitmap shown = Presented(p);
    const std::uint32_t line = Px(shown, 50, 0);
    const std::uint32_t foreground = Rgb(Wisp::ThemeManager().SystemColor().ForeGround());
    // The line may be blended with what is below it, so it has to be near the theme's foreground
    // colour, not equal to it.
    EXPECT_NEAR(R(line), R(foreground), 40);
    EXPECT_NEAR(G(line), G(foreground), 40);
    EXPECT_EQ(Px(shown, 50, 30), Rgb(Red));  // only the edge
    // A click (which also keeps the focus) removes it.
    ::SendMessageW(p->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
    ::SendMessageW(p->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    ::SendMessageW(p->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    // The mouse move is sent first because a press counts only when the control is already
    // hovered. The press then ends the keyboard state while the focus itself stays where it is.
    EXPECT_FALSE(p->HasEnteredTab());
    EXPECT_TRUE(p->Focused());
    EXPECT_EQ(Px(Presented(p), 50, 0), Rgb(Red));
}

TEST_F(WispControls, FocusFlagsKeepKeysThatWouldMoveTheFocus) {
    auto* first = Add(L"First", Red, {0, 0, 50, 50});
    auto* second = Add(L"Second", Blue, {60, 0, 110, 50});
    Show();
    struct Case {
        const char* name;
        Wisp::FXFocusFlags flags;
        WORD key;
        bool moves;
    };
    const Case cases[] = {
        {"Tab moves", {}, VK_TAB, true},
        {"CatchTab keeps Tab", {Wisp::FXFocusFlag::CatchTab}, VK_TAB, false},
        {"Right moves", {}, VK_RIGHT, true},
        {"CatchRight keeps Right", {Wisp::FXFocusFlag::CatchRight}, VK_RIGHT, false},
        {"CatchTab does not keep Right", {Wisp::FXFocusFlag::CatchTab}, VK_RIGHT, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        first->SetFocusFlags(c.flags);
        // Puts the focus back on the first control, since the case before may have moved it to the
        // second.
        first->SetFocus();
        ASSERT_TRUE(first->Focused());
        ::SendMessageW(first->Handle(), WM_KEYDOWN, c.key, 0);
        // The key is sent straight to the window and passes through no message loop, so the
        // control's own handling has to move the focus.
        EXPECT_EQ(second->Focused(), c.moves);
        EXPECT_EQ(first->Focused(), !c.moves);
    }
}

TEST_F(WispControls, WithoutHitTestTheMouseGoesToTheWindowBelow) {
    auto* lower = Add(L"Lower", Red, {10, 10, 110, 110});
    auto* upper = Add(L"Upper", Blue, {50, 50, 150, 150});
    Show();
    // Page point (60, 60) lies in both controls: Lower covers 10 to 110 and Upper 50 to 150.
    POINT p{60, 60};
    ::ClientToScreen(Root->Handle(), &p);
    EXPECT_EQ(::WindowFromPoint(p), upper->Handle());
    upper->SetHitTest(false);
    // HTTRANSPARENT makes Windows go on to the windows below in the same thread, which is why
    // WindowFromPoint then finds Lower.
    EXPECT_EQ(::SendMessageW(upper->Handle(), WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)), HTTRANSPARENT);
    EXPECT_EQ(::WindowFromPoint(p), lower->Handle());
}

// --- Geometry, scaling, published properties ---------------------------------------------------------

TEST_F(WispControls, BoundsHelpersAndScaling) {
    auto* p = Add(L"P", Red, {10, 20, 110, 60});
    p->CenterInParent();
    EXPECT_EQ(p->Left(), 150);  // (400 - 100) / 2
    EXPECT_EQ(p->Top(), 130);   // (300 - 40) / 2
    // The first two values move the corner outwards and the last two are added to the size as a
    // whole: left 150 - 5, top 130 - 6, width 100 + 10, height 40 + 12. The third is therefore not
    // an amount for the right side alone.
    p->Inflate(5, 6, 10, 12);
    EXPECT_EQ(p->Left(), 145);
    EXPECT_EQ(p->Top(), 124);
    EXPECT_EQ(p->Width(), 110);
    EXPECT_EQ(p->Height(), 52);
    EXPECT_EQ(p->Size().X(), 110);
    // Position is a live view of the control, so writing to it moves the control at once.
    p->Position().SetY(7);
    EXPECT_EQ(p->Top(), 7);

    p->SetBounds(10, 20, 100, 40);
    // The expected font height below is worked out from the form font, so the control must start
    // with exactly that height.
    ASSERT_EQ(p->Font().Height(), Wisp::ThemeManager().FormFontHeight());
    p->MarginsFill().SetLeft(5);
    p->InnerMarginsFill().SetAround(3);
    auto* child = Add(L"Child", Blue, {4, 8, 24, 18}, p);
    const int rects = p->RectLoads;
    // Scales by 3/2, children included. Font heights are rounded while margins are truncated, so
    // an inner margin of 3 becomes 4.5 and then 4.
    p->ScaleBy(3, 2);
    EXPECT_EQ(p->Left(), 15);
    EXPECT_EQ(p->Top(), 30);
    EXPECT_EQ(p->Width(), 150);
    EXPECT_EQ(p->Height(), 60);
    EXPECT_EQ(p->Font().Height(), static_cast<int>(std::lround(Wisp::ThemeManager().FormFontHeight() * 1.5)));
    EXPECT_EQ(p->MarginsFill().Left(), 7);  // truncated 7.5
    EXPECT_EQ(p->Margins().Left(), 7);      // and pushed into the alignment margins
    EXPECT_EQ(p->InnerMarginsFill().Around(), 4);
    EXPECT_GT(p->RectLoads, rects);
    EXPECT_EQ(child->Left(), 6);
    EXPECT_EQ(child->Width(), 30);
}

TEST_F(WispControls, PropertiesArePublishedForLayoutsAndAnimations) {
    auto* p = Add(L"P", Red, {0, 0, 10, 10});
    struct Case {
        const wchar_t* path;
        const wchar_t* text;
    };
    const Case cases[] = {{L"Size.X", L"70"},          {L"Size.Y", L"30"},      {L"Position.X", L"5"},
                          {L"Position.Y", L"9"},       {L"Opacity", L"40"},     {L"Transparent", L"False"},
                          {L"HitTest", L"False"},      {L"MarginsFill.Around", L"3"}, {L"InnerMarginsFill.Left", L"2"},
                          {L"FocusFlags", L"[CatchTab,CatchDown]"}};
    // Each value goes in as text through its published path, as a layout would set it; the typed
    // getters below show that it reached the control and not just the property table.
    for (const Case& c : cases) Ui::SetPropertyText(*p, c.path, c.text);
    EXPECT_EQ(p->Width(), 70);
    EXPECT_EQ(p->Height(), 30);
    EXPECT_EQ(p->Left(), 5);
    EXPECT_EQ(p->Top(), 9);
    EXPECT_FLOAT_EQ(p->Opacity(), 40);
    EXPECT_FALSE(p->Transparent());
    EXPECT_FALSE(p->HitTest());
    EXPECT_EQ(p->Margins().Top(), 3);
    EXPECT_EQ(p->ClientRect().left, 2);
    EXPECT_TRUE(p->FocusFlags().Contains(Wisp::FXFocusFlag::CatchDown));
    // Reading back must give the very same text, including the capital in False and the set
    // written in brackets without spaces.
    for (const Case& c : cases) EXPECT_EQ(Ui::GetPropertyText(*p, c.path), c.text) << Core::ToUtf8(c.path);
    // Integer paths are what the animations drive.
    EXPECT_EQ(Ui::GetPropertyKind(*p, L"Position.X"), Ui::PropertyKind::Integer);
    EXPECT_EQ(Ui::GetPropertyKind(*p, L"MarginsFill.Left"), Ui::PropertyKind::Integer);
    EXPECT_EQ(Ui::GetPropertyKind(*p, L"Opacity"), Ui::PropertyKind::Float);
    EXPECT_EQ(Ui::GetPropertyKind(*p, L"Tag"), Ui::PropertyKind::Int64);
    EXPECT_EQ(Ui::GetPropertyKind(*p, L"OnPaintBuffer"), Ui::PropertyKind::Event);
    // The base class's inherited properties are there too, and the container adds PaddingFill.
    for (const wchar_t* name : {L"Left", L"Width", L"Enabled", L"Visible", L"Hint", L"TabStop", L"AlignWithMargins", L"Invisible", L"PopupMenu"})
        EXPECT_NE(Probe::StaticClass().FindProperty(name), nullptr) << Core::ToUtf8(name);
    // Probe does have padding in code, but the property is published by the container class only,
    // so layouts cannot set it here.
    EXPECT_EQ(Probe::StaticClass().FindProperty(L"PaddingFill"), nullptr);
    EXPECT_NE(Wisp::FXContainerWindowsControl::StaticClass().FindProperty(L"PaddingFill"), nullptr);
    EXPECT_TRUE(p->TabStop());
    EXPECT_FALSE(Root->TabStop());
    EXPECT_FALSE(Root->Transparent());
}

TEST_F(WispControls, LayoutsSetTheControlBaseProperties) {
    // The loader creates controls from the class name in the text, so Probe has to be registered
    // before loading.
    Ui::RegisterClass<Probe>();
    const char* json = R"({
      "class": "Form",
      "children": [
        { "class": "Probe", "name": "Loaded", "properties": {
            "Size.X": 70, "Size.Y": 30, "Position.X": 5, "Position.Y": 9,
            "Opacity": 40, "Transparent": false,
            "MarginsFill": { "Around": 3, "Left": 1 },
            "InnerMarginsFill.Around": 2,
            "FocusFlags": ["CatchTab"]
        } }
      ]
    })";
    auto* form = new ThemedForm(nullptr);
    Ui::LoadLayout(*form, json, L"test layout");
    auto* p = dynamic_cast<Probe*>(form->FindComponent(L"Loaded"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Parent(), form);
    EXPECT_EQ(p->Width(), 70);
    EXPECT_EQ(p->Top(), 9);
    EXPECT_FLOAT_EQ(p->Opacity(), 40);
    EXPECT_FALSE(p->Transparent());
    // Around 3 plus Left 1; the top has no value of its own and gets just the 3.
    EXPECT_EQ(p->Margins().Left(), 4);
    EXPECT_EQ(p->Margins().Top(), 3);
    EXPECT_EQ(p->ClientRect().top, 2);
    EXPECT_TRUE(p->FocusFlags().Contains(Wisp::FXFocusFlag::CatchTab));
    // Shown after loading, it paints.
    form->SetBorderStyle(Ui::BorderStyle::None);
    form->Show();
    EXPECT_EQ(p->FrontBuffer().Width(), 70);
    delete form;
}

TEST_F(WispControls, AnAnimationMovesAControlThroughItsPublishedPosition) {
    Add(L"Under", Red, {0, 0, 60, 60});
    auto* moving = Add(L"Moving", Ui::clNone, {0, 0, 40, 40});
    Show();
    ASSERT_EQ(Px(moving->FrontBuffer(), 10, 10), Rgb(Red));
    auto* anim = new Wisp::FXIntAnim(Form);
    anim->SetComponent(moving);
    anim->SetPropertyName(L"Position.X");
    anim->SetStartValue(0);
    anim->SetEndValue(120);
    anim->SetDuration(0.1f);
    anim->Start();
    ASSERT_TRUE(anim->Running());
    // The animation takes a tenth of a second; the deadline only keeps a stuck one from hanging
    // the test run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (anim->Running() && std::chrono::steady_clock::now() < deadline) {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        // The wait ends after 20 ms or as soon as a message arrives, and the queue must then be
        // emptied so that the animation can go on while the test waits.
        Ui::App().ProcessMessages();
    }
    ASSERT_FALSE(anim->Running());
    EXPECT_EQ(moving->Left(), 120);
    RECT r{};
    ::GetWindowRect(moving->Handle(), &r);
    ::MapWindowPoints(HWND_DESKTOP, Root->Handle(), reinterpret_cast<POINT*>(&r), 2);
    // Compares the position of the real window, converted from the screen to the page, and not
    // just the stored Left.
    EXPECT_EQ(r.left, 120);
    // Every step went through the setter: the moved control shows the page, not Under.
    EXPECT_EQ(Px(moving->FrontBuffer(), 10, 10), Rgb(White));
}

// --- Icons ------------------------------------------------------------------------------------------

TEST_F(WispControls, IconSelectEnablingRestoresTheLastTypeInUse) {
    Wisp::FXIconSelect icon;
    int changes = 0;
    icon.OnChange = [&](Ui::Persistent*) { ++changes; };
    EXPECT_FALSE(icon.Enabled());
    EXPECT_EQ(icon.IconType(), Wisp::FXIconType::None);
    EXPECT_EQ(icon.SelectSegoe(), std::wstring(1, wchar_t(0xE734)));
    EXPECT_EQ(icon.SelectImageIndex(), -1);
    struct Step {
        const char* name;
        // Plain function pointers are enough because the lambdas in the table capture nothing.
        void (*act)(Wisp::FXIconSelect&);
        Wisp::FXIconType type;
    };
    // Disabling sets the type to None but keeps the last one for the next enabling. SetTo with
    // false stores BitMap in the same way without showing it, so the last step brings up BitMap
    // and not Image.
    const Step steps[] = {
        {"first enabling: glyphs", [](Wisp::FXIconSelect& i) { i.SetEnabled(true); }, Wisp::FXIconType::SegoeIcon},
        {"picture", [](Wisp::FXIconSelect& i) { i.SetIconType(Wisp::FXIconType::Image); }, Wisp::FXIconType::Image},
        {"disabled", [](Wisp::FXIconSelect& i) { i.SetEnabled(false); }, Wisp::FXIconType::None},
        {"enabled again: the picture", [](Wisp::FXIconSelect& i) { i.SetEnabled(true); }, Wisp::FXIconType::Image},
        {"SetTo disabled", [](Wisp::FXIconSelect& i) { i.SetTo(Wisp::FXIconType::BitMap, false); }, Wisp::FXIconType::None},
        {"then enabled", [](Wisp::FXIconSelect& i) { i.SetEnabled(true); }, Wisp::FXIconType::BitMap},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const int before = changes;
        s.act(icon);
        EXPECT_EQ(icon.IconType(), s.type);
        EXPECT_EQ(icon.Enabled(), s.type != Wisp::FXIconType::None);
        // Exactly one notice for each step, even for SetTo, where the visible type stays None and
        // only the remembered one changes.
        EXPECT_EQ(changes, before + 1);
    }
    // By name, as layouts set it.
    Ui::SetPropertyText(icon, L"IconType", L"SegoeIcon");
    Ui::SetPropertyText(icon, L"SelectSegoe", L"\xE73B\xE73E");
    EXPECT_EQ(icon.IconType(), Wisp::FXIconType::SegoeIcon);
    // Assignment copies everything, pictures included.
    Ui::Bitmap picture(4, 4);
    picture.Clear(0xFF00FF00);
    icon.SetSelectPicture(picture);
    Wisp::FXIconSelect copy;
    copy.Assign(icon);
    EXPECT_EQ(copy.IconType(), Wisp::FXIconType::SegoeIcon);
    EXPECT_EQ(copy.SelectSegoe(), icon.SelectSegoe());
    ASSERT_EQ(copy.SelectPicture().Width(), 4);
    EXPECT_EQ(copy.SelectPicture().PixelBGRA(1, 1), 0xFF00FF00u);
    // The type in use is SegoeIcon, so the picture is unused and is released.
    copy.FreeUnusedAssets();
    EXPECT_TRUE(copy.SelectPicture().Empty());
}

TEST_F(WispControls, IconSelectDrawsPicturesAndImageListEntriesFittedAndNothingForMissingOnes) {
    auto* list = new Pictures(Form);
    list->Images.emplace_back(10, 10);
    list->Images.back().Clear(0xFF0000FF);  // blue
    Wisp::FXIconSelect icon;
    icon.SetIconType(Wisp::FXIconType::ImageList);
    icon.SetSelectImageList(list);
    struct Case {
        int index;
        bool drawn;
    };
    // The list holds one picture, so 0 is the only valid index; 1 is just past the end and -1
    // means none is chosen. Both must be drawn as nothing, without an exception from the list.
    for (const Case c : {Case{0, true}, Case{1, false}, Case{-1, false}}) {
        SCOPED_TRACE(c.index);
        icon.SetSelectImageIndex(c.index);
        Ui::Bitmap sheet(60, 40);
        sheet.Clear(0xFFFFFFFF);
        icon.DrawIcon(sheet.Canvas(), RECT{0, 0, 60, 40});
        EXPECT_EQ(Px(sheet, 30, 20) == 0x0000FFu, c.drawn);
        // The 10 x 10 picture grows to the height of 40 and is centred in the width of 60, so it
        // covers x from 10 to 50 and leaves x = 5 white.
        EXPECT_EQ(Px(sheet, 5, 20), 0xFFFFFFu);  // fitted: a 40 x 40 square in the middle
    }
    // Only image lists are accepted; a freed list is forgotten and draws nothing.
    auto* other = new Themed(Form);
    EXPECT_THROW(icon.SetSelectImageList(other), Ui::EPropertyError);
    delete list;
    EXPECT_EQ(icon.SelectImageList(), nullptr);
    Ui::Bitmap sheet(60, 40);
    sheet.Clear(0xFFFFFFFF);
    // The loop ended with -1, so a valid index is set again; the sheet then stays white because
    // the list is gone and not because of the index.
    icon.SetSelectImageIndex(0);
    icon.DrawIcon(sheet.Canvas(), RECT{0, 0, 60, 40});
    EXPECT_EQ(Px(sheet, 30, 20), 0xFFFFFFu);
}

TEST_F(WispControls, AnIconSelectDrawsGlyphsWithTheStandInsWithoutTheIconFont) {
    if (Wisp::IconFontAvailable()) GTEST_SKIP() << "the icon font is installed here";
    // An icon-font icon of FXIconSelect is drawn with the stand-ins too.
    Wisp::FXIconSelect icon;
    icon.SetEnabled(true);
    icon.SetSelectSegoe(L"\xE91F");
    Ui::Bitmap sheet(40, 40);
    sheet.Clear(0xFFFFFFFF);
    // Glyphs take the colour of the canvas font: a blue of 200 is 0xC8 in the pixel. The centre
    // must be filled with the pure colour and the corner left untouched.
    sheet.Canvas().Font().SetColor(Ui::MakeColor(0, 0, 200));
    icon.DrawIcon(sheet.Canvas(), RECT{0, 0, 40, 40});
    EXPECT_EQ(Px(sheet, 20, 20), 0x0000C8u);
    EXPECT_EQ(Px(sheet, 1, 1), 0xFFFFFFu);
}
