/*
 * Checks that a form can be built from a JSON layout: its component tree, properties, alignment,
 * event handlers and error messages. SampleForm loads a layout resource in its constructor and
 * publishes its handlers by name; SampleButton is a control class the layout can create once the
 * fixture has registered it. The tests then look components up by name, compare computed positions
 * with real windows, and send mouse messages to see that handlers arrive. The error test skips the
 * resource and feeds faulty JSON to bare forms.
 */
#include <gtest/gtest.h>
#include "Core.Strings.h"
#include "Ui.Application.h"
#include "Ui.Layout.h"
#include "Ui.Timers.h"
#include <memory>
#include <string>
#include <vector>

namespace {

// A control publishing a text, as the toolkit's buttons do.
class SampleButton : public Ui::CustomControl {
public:
    // Only a starting size; the layout can change it, as with the Next button, which ends up 90
    // wide.
    explicit SampleButton(Ui::Component* owner) : CustomControl(owner) { SetBounds(0, 0, 75, 25); }
    static const Ui::ClassInfo& StaticClass() {
        // Built once on first use and kept for the whole run, so its address identifies the class;
        // the registry test compares these pointers.
        static const Ui::ClassInfo info = Ui::ClassBuilder<SampleButton>(L"SampleButton", &CustomControl::StaticClass())
                                              .String(L"Text", &SampleButton::Text, &SampleButton::SetText)
                                              .Build();
        return info;
    }
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }
};

// A window whose layout is a resource, with its handlers published by name.
class SampleForm : public Ui::Form {
public:
    // Loading happens in this body, where virtual calls already reach SampleForm::GetClass and so
    // its published handlers; during the base constructor they would still stop at Form. Passing
    // false gives an empty form for tests that bring their own JSON.
    explicit SampleForm(Ui::Component* owner, bool load = true) : Form(owner) {
        if (load) Ui::LoadLayoutResource(*this, L"UI_TEST_LAYOUT");
    }
    static const Ui::ClassInfo& StaticClass() {
        // These strings are what a layout writes as the value of an event. A method must also have
        // the parameters of the event it is bound to, or loading fails.
        static const Ui::ClassInfo info = Ui::ClassBuilder<SampleForm>(L"SampleForm", &Form::StaticClass())
                                              .Method(L"FormCreate", &SampleForm::FormCreate)
                                              .Method(L"FormCloseQuery", &SampleForm::FormCloseQuery)
                                              .Method(L"NavClicker", &SampleForm::NavClicker)
                                              .Method(L"InstallTickTimer", &SampleForm::InstallTickTimer)
                                              .Build();
        return info;
    }
    const Ui::ClassInfo& GetClass() const override { return StaticClass(); }

    void FormCreate(Ui::Component*) { ++Created; }
    // The answer goes back through the reference, so closing is refused until a test sets
    // AllowClose.
    void FormCloseQuery(Ui::Component*, bool& canClose) { canClose = AllowClose; }
    void NavClicker(Ui::Component* sender) { Clicks.push_back(static_cast<int>(static_cast<Ui::Component*>(sender)->Tag())); }
    void InstallTickTimer(Ui::Component*) { ++Ticks; }

    // These initial values are set before the constructor body runs, so calls made by handlers
    // during loading are not wiped out.
    int Created = 0;
    bool AllowClose = false;
    std::vector<int> Clicks;
    int Ticks = 0;
};

// Returns null both when the name is unknown and when the component has another type, as
// dynamic_cast passes null through. The EXPECT records the failure without stopping the test, so
// callers must still be ready for null.
template <typename T>
T* Find(Ui::Component& root, const wchar_t* name) {
    auto* c = dynamic_cast<T*>(root.FindComponent(name));
    EXPECT_NE(c, nullptr) << Core::ToUtf8(name);
    return c;
}

class UiLayout : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so both calls must tolerate being repeated.
    // Registration has to come before any layout is loaded, since layouts name SampleButton as a
    // class.
    void SetUp() override {
        Ui::App().Initialize();
        Ui::RegisterClass<SampleButton>();
    }
};

}  // namespace

TEST_F(UiLayout, ReadsTheTreeAndPropertiesOfAFormFromItsResource) {
    std::unique_ptr<SampleForm> form(Ui::MakeForm<SampleForm>(nullptr));
    EXPECT_EQ(form->Name(), L"Sample");
    EXPECT_EQ(form->Caption(), L"Sample window");
    EXPECT_EQ(form->BorderStyle(), Ui::BorderStyle::None);
    EXPECT_TRUE(form->KeyPreview());
    EXPECT_EQ(form->Color(), 0xF3F3F3);
    EXPECT_EQ(form->Padding().Left(), 10);
    EXPECT_EQ(form->Font().Style(), (Ui::FontStyles{Ui::FontStyle::Bold, Ui::FontStyle::Italic}));
    EXPECT_EQ(form->Font().Height(), -14);
    EXPECT_FALSE(form->Loading());

    // Every component belongs to the form; controls sit in their enclosing control.
    EXPECT_EQ(form->ComponentCount(), 6);
    auto* navigation = Find<Ui::Panel>(*form, L"Navigation");
    auto* next = Find<SampleButton>(*form, L"Navigation_Next");
    auto* previous = Find<SampleButton>(*form, L"Navigation_Previous");
    auto* page = Find<Ui::Panel>(*form, L"Page_Welcome");
    auto* tick = Find<Ui::Timer>(*form, L"InstallTick");
    // Ends the test here if a lookup failed, because the lines below dereference these pointers.
    ASSERT_TRUE(navigation && next && previous && page && tick);
    EXPECT_EQ(navigation->Parent(), form.get());
    EXPECT_EQ(next->Parent(), navigation);
    // Pages is the component not looked up above; with the five that were, it makes up the count
    // of 6.
    EXPECT_EQ(page->Parent()->Name(), L"Pages");
    // 13924352 is 0xD47800, stored as 0x00BBGGRR: red 0, green 120, blue 212.
    EXPECT_EQ(navigation->Color(), 13924352);
    EXPECT_EQ(navigation->Margins().Top(), 5);
    EXPECT_EQ(next->Text(), L"Next");
    EXPECT_EQ(next->Tag(), 2);
    EXPECT_TRUE(next->TabStop());
    EXPECT_EQ(page->Cursor(), Ui::Cursor::Hand);
    EXPECT_EQ(page->Hint(), L"Welcome");
    EXPECT_EQ(tick->Interval(), 750u);
    EXPECT_FALSE(tick->Enabled());
    EXPECT_FALSE(tick->Active());
    // A reference may name a component that comes later in the file.
    EXPECT_EQ(form->ActiveControl(), next);

    // Aligned as soon as the layout was read: 420 x 320 less the padding of 10.
    EXPECT_EQ(navigation->BoundsRect().top, 270);
    // 420 - 2 * 10 = 400. In height, 320 - 10 - 40 puts the top of the 40 pixel high bar at 270.
    EXPECT_EQ(navigation->Width(), 400);
    // Relative to Navigation, not the form: the button is 90 wide and ends at the right edge, 400
    // - 90 = 310.
    EXPECT_EQ(next->Left(), 310);
    EXPECT_EQ(previous->Left(), 230);
    EXPECT_EQ(page->Width(), 400);
    // The padding leaves 320 - 20 = 300; the bar takes 40 and its top margin 5, so 255 remain.
    EXPECT_EQ(page->Height(), 255);
    form->Show();
    // GetWindowRect gives screen coordinates. Mapping both corners into Navigation makes them
    // comparable with the computed values, which shows that the real window was moved too.
    RECT r{};
    ::GetWindowRect(next->Handle(), &r);
    ::MapWindowPoints(HWND_DESKTOP, navigation->Handle(), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, 310);
    EXPECT_EQ(r.right, 400);
    EXPECT_EQ(r.bottom, 40);
}

TEST_F(UiLayout, HandlersAreBoundByNameToTheFormsMethods) {
    std::unique_ptr<SampleForm> form(Ui::MakeForm<SampleForm>(nullptr));
    EXPECT_EQ(form->Created, 1);
    auto* next = Find<SampleButton>(*form, L"Navigation_Next");
    auto* previous = Find<SampleButton>(*form, L"Navigation_Previous");
    form->Show();
    // SendMessage returns only after the message was handled, so Clicks is complete when the loop
    // ends. A click needs both messages, and the point (2, 2) lies inside each button.
    for (SampleButton* button : {next, previous}) {
        ::SendMessageW(button->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        ::SendMessageW(button->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    }
    // The handler records Tag values, so the order shows which button sent which click: Next has
    // 2, Previous 1.
    EXPECT_EQ(form->Clicks, (std::vector<int>{2, 1}));
    EXPECT_FALSE(form->CloseQuery());
    form->AllowClose = true;
    EXPECT_TRUE(form->CloseQuery());
    auto* tick = Find<Ui::Timer>(*form, L"InstallTick");
    ASSERT_TRUE(tick->OnTimer);
    // Called directly, so the test neither waits for the interval nor enables the timer.
    tick->OnTimer(tick);
    EXPECT_EQ(form->Ticks, 1);
}

TEST_F(UiLayout, ErrorsNameTheLayoutTheComponentAndTheProperty) {
    struct Case {
        const char* Json;
        std::vector<std::wstring> Mentions;
    };
    // Each case holds one mistake and the fragments its message must contain, such as the
    // component, the property, the bad value or the allowed names.
    const std::vector<Case> cases{
        {R"({"children": [{"class": "Buton", "name": "B1"}]})", {L"'Buton'", L"B1", L"not registered"}},
        {R"({"name": "Sample", "properties": {"Captoin": "x"}})", {L"Sample", L"'Captoin'"}},
        {R"({"properties": {"BorderStyle": "Thick"}})", {L"'BorderStyle'", L"'Thick'", L"None, Single, Sizeable"}},
        {R"({"children": [{"class": "SampleButton", "name": "Go", "properties": {"OnClick": "GoClick"}}]})",
         {L"Go (SampleButton)", L"'OnClick'", L"'GoClick'", L"SampleForm"}},
        {R"({"properties": {"OnCloseQuery": "NavClicker"}})", {L"'OnCloseQuery'", L"'NavClicker'", L"parameters"}},
        {R"({"properties": {"Width": "wide"}})", {L"'Width'", L"integer", L"a string"}},
        {R"({"properties": {"KeyPreview": 1}})", {L"'KeyPreview'", L"Boolean"}},
        {R"({"properties": {"Font.Style": ["Bold", "Heavy"]}})", {L"'Font.Style'", L"'Heavy'"}},
        {R"({"properties": {"Padding": {"Lft": 1}}})", {L"'Padding.Lft'"}},
        {R"({"properties": {"Padding": 4}})", {L"'Padding'", L"Margins"}},
        {R"({"properties": {"ActiveControl": "Nowhere"}})", {L"'ActiveControl'", L"'Nowhere'"}},
        {R"({"properties": {"Width": 1 )", {L"not valid JSON"}},
        {R"({"class": "Panel"})", {L"Panel", L"SampleForm"}},
        {R"({"propertys": {}})", {L"'propertys'"}},
        {R"({"children": [{"class": "Panel", "name": "A"}, {"class": "Panel", "name": "a"}]})", {L"already exists"}},
        {R"({"children": [{"class": "Panel", "name": "9lives"}]})", {L"9lives"}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        // A new form for each case, so whatever a failed load left behind cannot affect the next
        // one.
        SampleForm form(nullptr, false);
        form.SetName(L"Sample");
        // Stays in place if nothing is thrown; it lacks "case.json", so a missing error fails the
        // check below without extra code.
        std::wstring message = L"(no error)";
        try {
            Ui::LoadLayout(form, cases[i].Json, L"case.json");
        } catch (const Ui::ELayoutError& e) {
            message = e.Message();
        }
        EXPECT_NE(message.find(L"case.json"), std::wstring::npos) << Core::ToUtf8(message);
        for (const std::wstring& m : cases[i].Mentions) EXPECT_NE(message.find(m), std::wstring::npos) << Core::ToUtf8(message);
        // Loading must be ended on the error path too, or the form would stay in its loading state
        // after the exception.
        EXPECT_FALSE(form.Loading());
    }
}

TEST_F(UiLayout, TheClassRegistryMakesComponentsByName) {
    // Lookup ignores case, and finds built-in classes the fixture did not register itself.
    EXPECT_EQ(Ui::FindClass(L"panel"), &Ui::Panel::StaticClass());
    EXPECT_EQ(Ui::FindClass(L"Timer"), &Ui::Timer::StaticClass());
    EXPECT_EQ(Ui::FindClass(L"SampleButton"), &SampleButton::StaticClass());
    EXPECT_EQ(Ui::FindClass(L"Nothing"), nullptr);
    Ui::Component owner;
    Ui::Component* made = Ui::CreateComponent(L"SampleButton", &owner);
    EXPECT_NE(dynamic_cast<SampleButton*>(made), nullptr);
    EXPECT_EQ(made->Owner(), &owner);
    // The same unknown name gives null from FindClass but an exception here, so callers of
    // CreateComponent need no null check.
    EXPECT_THROW(Ui::CreateComponent(L"Nothing", &owner), Ui::ELayoutError);
}
