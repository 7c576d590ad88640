#include <gtest/gtest.h>
#include "Core.Strings.h"
#include "Ui.Application.h"
#include "Ui.Controls.h"
#include "Ui.Forms.h"
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// A custom-drawn control that fills itself with one colour and records its hooks.
class Swatch : public Ui::CustomControl {
public:
    explicit Swatch(Ui::Component* owner, Ui::TColor fill = Ui::MakeColor(200, 10, 30)) : CustomControl(owner), Fill(fill) {}
    Ui::TColor Fill;
    int Paints = 0;
    bool KeepTab = false;
    std::vector<std::wstring> Log;
    bool WantsKey(WORD key) override { return key == VK_TAB ? KeepTab : CustomControl::WantsKey(key); }

protected:
    void Paint(Ui::Canvas& canvas) override {
        ++Paints;
        canvas.FillRect(ClientRect(), Fill);
    }
    void KeyDown(WORD& key, Ui::ShiftState shift) override {
        Log.push_back(L"key " + std::to_wstring(key));
        CustomControl::KeyDown(key, shift);
    }
    void DoEnter() override {
        Log.push_back(L"enter");
        CustomControl::DoEnter();
    }
};

// A push button of the form: counts its clicks; Enter on it is its own.
class PushButton : public Swatch {
public:
    using Swatch::Swatch;
    bool Default = false, Cancel = false;
    int Clicks = 0;
    bool IsDefaultButton() const override { return Default; }
    bool IsCancelButton() const override { return Cancel; }
    bool WantsKey(WORD key) override { return key == VK_RETURN || Swatch::WantsKey(key); }

protected:
    void Click() override {
        ++Clicks;
        Swatch::Click();
    }
};

// The bounds of a child window as Windows has them, relative to the parent's client area.
RECT WindowBounds(HWND window) {
    RECT r{};
    ::GetWindowRect(window, &r);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(window), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void ExpectBounds(HWND window, RECT expected, const char* what) {
    SCOPED_TRACE(what);
    const RECT r = WindowBounds(window);
    EXPECT_EQ(r.left, expected.left);
    EXPECT_EQ(r.top, expected.top);
    EXPECT_EQ(r.right, expected.right);
    EXPECT_EQ(r.bottom, expected.bottom);
}

class UiControls : public ::testing::Test {
protected:
    void SetUp() override {
        Ui::App().Initialize();
        Ui::App().OnException = [this](Ui::Component*, const std::exception_ptr& e) { Errors.push_back(Ui::ExceptionMessage(e)); };
        Form = new Ui::Form(nullptr);
        Form->SetBorderStyle(Ui::BorderStyle::None);
        Form->SetBounds(50, 50, 400, 300);
    }
    void TearDown() override {
        delete Form;
        Ui::App().OnException = nullptr;
    }
    Ui::Form* Form = nullptr;
    std::vector<std::wstring> Errors;
};

}  // namespace

TEST_F(UiControls, EveryControlIsARealChildWindowMadeWithItsForm) {
    auto* panel = new Ui::Panel(Form);
    panel->SetParent(Form);
    auto* inner = new Swatch(Form);
    inner->SetParent(panel);
    EXPECT_FALSE(panel->HandleAllocated());
    Form->Show();
    ASSERT_TRUE(panel->HandleAllocated());
    ASSERT_TRUE(inner->HandleAllocated());
    EXPECT_EQ(::GetParent(inner->Handle()), panel->Handle());
    EXPECT_EQ(::GetParent(panel->Handle()), Form->Handle());
    EXPECT_TRUE(::GetWindowLongPtrW(panel->Handle(), GWL_STYLE) & WS_CHILD);
    EXPECT_EQ(Ui::Control::FromHandle(inner->Handle()), inner);

    // A control put on a parent that has a window gets one at once.
    auto* late = new Swatch(Form);
    late->SetParent(panel);
    EXPECT_TRUE(late->HandleAllocated());

    // Moving to another parent moves the window.
    late->SetParent(Form);
    EXPECT_EQ(::GetParent(late->Handle()), Form->Handle());
    EXPECT_EQ(panel->ControlCount(), 1);

    // Freeing a parent frees its children and their windows.
    HWND innerWindow = inner->Handle();
    delete panel;
    EXPECT_FALSE(::IsWindow(innerWindow));
    EXPECT_EQ(Form->ControlCount(), 1);
    EXPECT_EQ(Form->ComponentCount(), 1);  // inner went with its parent and left its owner
}

// The child windows of a window, top of the z-order first.
std::vector<HWND> ChildWindows(HWND parent) {
    std::vector<HWND> windows;
    for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        windows.push_back(child);
    return windows;
}

TEST_F(UiControls, AHiddenControlGetsItsWindowWhenFirstShownInItsPlaceAmongItsSiblings) {
    // The same four siblings twice: all shown from the start, and with the second and fourth made
    // when shown and hidden until after the form has its window (as the pages of a wizard). Other
    // hidden controls have their windows with their parent's, as before.
    std::vector<std::vector<std::wstring>> orders;
    for (const bool lazy : {false, true}) {
        Ui::Form form(nullptr);
        form.SetBorderStyle(Ui::BorderStyle::None);
        form.SetBounds(50, 50, 200, 100);
        std::vector<Swatch*> swatches;
        for (int i = 0; i < 4; ++i) {
            auto* swatch = new Swatch(&form);
            swatch->SetName(L"S" + std::to_wstring(i));
            swatch->SetParent(&form);
            swatch->SetBounds(10 + i * 5, 10, 50, 50);  // overlapping: the z-order shows
            if (lazy && i % 2 == 1) {
                swatch->SetWindowWhenShown(true);
                swatch->SetVisible(false);
            }
            swatches.push_back(swatch);
        }
        form.Show();
        if (lazy) {
            EXPECT_TRUE(swatches[0]->HandleAllocated());
            EXPECT_FALSE(swatches[1]->HandleAllocated()) << "no window before it is shown";
            EXPECT_FALSE(swatches[3]->HandleAllocated());
            swatches[3]->SetVisible(true);
            swatches[1]->SetVisible(true);
            ASSERT_TRUE(swatches[1]->HandleAllocated());
            EXPECT_TRUE(::IsWindowVisible(swatches[1]->Handle()));
        }
        std::vector<std::wstring> order;
        for (HWND window : ChildWindows(form.Handle())) order.push_back(Ui::Control::FromHandle(window)->Name());
        orders.push_back(order);
    }
    EXPECT_EQ(orders[1], orders[0]);

    // A hidden control whose window is asked for gets it (with its parent's) while still hidden.
    auto* page = new Ui::Panel(Form);
    page->SetWindowWhenShown(true);
    page->SetParent(Form);
    page->SetVisible(false);
    auto* field = new Swatch(Form);
    field->SetParent(page);
    EXPECT_FALSE(page->HandleAllocated());
    auto* plain = new Swatch(Form);
    plain->SetVisible(false);
    plain->SetParent(Form);
    EXPECT_EQ(::GetParent(field->Handle()), page->Handle());
    EXPECT_FALSE(::IsWindowVisible(field->Handle()));
    EXPECT_TRUE(plain->HandleAllocated()) << "made with its parent's window, hidden as it is";
}

TEST_F(UiControls, AChildWithoutAParentWindowCannotHaveAWindow) {
    Swatch orphan(nullptr);
    orphan.SetName(L"Orphan");
    try {
        orphan.Handle();
        FAIL() << "no error";
    } catch (const Core::Exception& e) {
        EXPECT_NE(e.Message().find(L"Orphan"), std::wstring::npos);
    }
}

TEST_F(UiControls, AlignmentPlacesTheRealWindows) {
    Form->Show();
    Form->SetClientWidth(400);
    Form->SetClientHeight(300);
    Form->Padding().SetBounds(10, 10, 10, 10);
    auto make = [&](Ui::Align align, int w, int h) {
        auto* c = new Swatch(Form);
        c->SetBounds(0, 0, w, h);
        c->SetAlign(align);
        c->SetParent(Form);
        return c;
    };
    Swatch* top = make(Ui::Align::Top, 0, 50);
    top->SetAlignWithMargins(true);
    top->Margins().SetBounds(5, 4, 5, 6);
    Swatch* bottom = make(Ui::Align::Bottom, 0, 30);
    Swatch* left = make(Ui::Align::Left, 40, 0);
    Swatch* right = make(Ui::Align::Right, 25, 0);
    Swatch* client = make(Ui::Align::Client, 0, 0);
    Swatch* loose = make(Ui::Align::None, 10, 10);
    loose->SetBounds(300, 200, 10, 10);

    // Padding 10 inside 400 x 300: top takes 4 + 50 + 6 rows, bottom 30, then left and right columns.
    ExpectBounds(top->Handle(), {15, 14, 385, 64}, "top");
    ExpectBounds(bottom->Handle(), {10, 260, 390, 290}, "bottom");
    ExpectBounds(left->Handle(), {10, 70, 50, 260}, "left");
    ExpectBounds(right->Handle(), {365, 70, 390, 260}, "right");
    ExpectBounds(client->Handle(), {50, 70, 365, 260}, "client");
    ExpectBounds(loose->Handle(), {300, 200, 310, 210}, "not aligned");

    // Hiding the top control gives its rows to the others; a margin change moves it back in.
    top->Hide();
    ExpectBounds(left->Handle(), {10, 10, 50, 260}, "left without top");
    ExpectBounds(client->Handle(), {50, 10, 365, 260}, "client without top");
    top->Show();
    top->Margins().SetTop(0);
    ExpectBounds(client->Handle(), {50, 66, 365, 260}, "client after margin change");

    // Windows resizing the form (as a user would) realigns through WM_WINDOWPOSCHANGED.
    RECT window{}, clientArea{};
    ::GetWindowRect(Form->Handle(), &window);
    ::GetClientRect(Form->Handle(), &clientArea);
    ::SetWindowPos(Form->Handle(), nullptr, 0, 0, (window.right - window.left) + 100, (window.bottom - window.top) + 50,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(Form->ClientWidth(), 500);
    ExpectBounds(client->Handle(), {50, 66, 465, 310}, "client after resize");
    ExpectBounds(bottom->Handle(), {10, 310, 490, 340}, "bottom after resize");
    EXPECT_EQ(client->Width(), 415);
    EXPECT_EQ(client->Height(), 244);
}

TEST_F(UiControls, TheComponentNameIsReadableFromTheWindow) {
    auto* page = new Ui::Panel(Form);
    page->SetName(L"Page_Welcome");
    page->SetParent(Form);
    auto* next = new Swatch(Form);
    next->SetName(L"Navigation_Next");
    next->SetParent(page);
    Form->SetName(L"Installer");
    Form->Show();
    EXPECT_EQ(Ui::ControlNameOf(next->Handle()), L"Navigation_Next");
    EXPECT_EQ(Ui::FindControlByName(Form->Handle(), L"navigation_next"), next->Handle());
    EXPECT_EQ(Ui::FindControlByName(Form->Handle(), L"Installer"), Form->Handle());
    EXPECT_EQ(Ui::FindControlByName(Form->Handle(), L"Nothing"), nullptr);
    // The window text is left to the control: names travel only in the property.
    wchar_t text[64] = L"";
    ::GetWindowTextW(next->Handle(), text, 64);
    EXPECT_STREQ(text, L"");

    // The property is a global atom, the form other processes read.
    const auto atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(::GetPropW(next->Handle(), Ui::ControlNameProperty)));
    wchar_t name[64] = L"";
    ::GlobalGetAtomNameW(atom, name, 64);
    EXPECT_STREQ(name, L"Navigation_Next");

    next->SetName(L"Navigation_Back");
    EXPECT_EQ(Ui::ControlNameOf(next->Handle()), L"Navigation_Back");
    EXPECT_EQ(Ui::FindControlByName(Form->Handle(), L"Navigation_Next"), nullptr);
}

// Run as a separate process by the test below: finds a control of the parent test's window.
TEST(UiControlsDriver, FindsAControlOfAnotherProcess) {
    const char* root = std::getenv("VELS_DRIVER_ROOT");
    if (!root) GTEST_SKIP() << "runs only as the driver of TheNameIsFoundFromAnotherProcess";
    const HWND window = reinterpret_cast<HWND>(std::strtoull(root, nullptr, 16));
    const HWND expected = reinterpret_cast<HWND>(std::strtoull(std::getenv("VELS_DRIVER_EXPECT"), nullptr, 16));
    EXPECT_EQ(Ui::FindControlByName(window, Core::FromUtf8(std::getenv("VELS_DRIVER_NAME"))), expected);
    EXPECT_EQ(Ui::ControlNameOf(expected), Core::FromUtf8(std::getenv("VELS_DRIVER_NAME")));
    // A distinct exit code, so the parent knows this ran and was not skipped.
    std::exit(::testing::Test::HasFailure() ? 1 : 42);
}

TEST_F(UiControls, TheNameIsFoundFromAnotherProcess) {
    auto* button = new Swatch(Form);
    button->SetName(L"License_Agree");
    button->SetParent(Form);
    Form->Show();
    auto hex = [](HWND w) {
        wchar_t buffer[32];
        swprintf(buffer, 32, L"%llx", static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(w)));
        return std::wstring(buffer);
    };
    ::SetEnvironmentVariableW(L"VELS_DRIVER_ROOT", hex(Form->Handle()).c_str());
    ::SetEnvironmentVariableW(L"VELS_DRIVER_EXPECT", hex(button->Handle()).c_str());
    ::SetEnvironmentVariableW(L"VELS_DRIVER_NAME", L"License_Agree");
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=UiControlsDriver.*";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi));
    ::SetEnvironmentVariableW(L"VELS_DRIVER_ROOT", nullptr);
    // Keep serving messages while the driver looks (it sends none, but stay responsive).
    while (::MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, 30000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) Ui::App().ProcessMessages();
    DWORD code = 99;
    ::GetExitCodeProcess(pi.hProcess, &code);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    EXPECT_EQ(code, 42u) << "the driver process did not find the control";
}

TEST_F(UiControls, CustomControlsPaintThemselvesAndNeverLetWindowsEraseTheBackground) {
    auto* swatch = new Swatch(Form, Ui::MakeColor(10, 200, 30));
    swatch->SetBounds(5, 5, 20, 10);
    swatch->SetParent(Form);
    Form->Show();
    Ui::Bitmap target(20, 10);
    target.Clear(0xFF123456);
    // WM_ERASEBKGND is answered without touching the DC.
    EXPECT_EQ(::SendMessageW(swatch->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(target.DC()), 0), 1);
    EXPECT_EQ(target.PixelBGRA(3, 3), 0xFF123456u);
    // Painting goes through Paint with a canvas.
    ::SendMessageW(swatch->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(target.DC()), PRF_CLIENT);
    EXPECT_EQ(target.PixelBGRA(3, 3) & 0xFFFFFF, 0x0AC81Eu);  // BGRA of (10, 200, 30)
    const int before = swatch->Paints;
    swatch->Invalidate();
    swatch->Update();
    EXPECT_GT(swatch->Paints, before);
}

TEST_F(UiControls, MouseMessagesBecomeHooksAndClicks) {
    auto* swatch = new Swatch(Form);
    swatch->SetBounds(0, 0, 50, 20);
    swatch->SetParent(Form);
    std::vector<std::wstring> events;
    swatch->OnMouseDown = [&](Ui::Component*, Ui::MouseButton b, Ui::ShiftState, int x, int y) {
        events.push_back(L"down " + std::to_wstring(static_cast<int>(b)) + L" " + std::to_wstring(x) + L"," + std::to_wstring(y));
    };
    swatch->OnMouseUp = [&](Ui::Component*, Ui::MouseButton, Ui::ShiftState, int x, int y) {
        events.push_back(L"up " + std::to_wstring(x) + L"," + std::to_wstring(y));
    };
    swatch->OnClick = [&](Ui::Component* sender) { events.push_back(sender == swatch ? L"click" : L"click from elsewhere"); };
    Form->Show();
    HWND w = swatch->Handle();
    ::SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(7, 8));
    ::SendMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(9, 8));
    // Released outside: no click.
    ::SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(7, 8));
    ::SendMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(70, 8));
    // The right button never clicks.
    ::SendMessageW(w, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(1, 2));
    ::SendMessageW(w, WM_RBUTTONUP, 0, MAKELPARAM(1, 2));
    EXPECT_EQ(events, (std::vector<std::wstring>{L"down 0 7,8", L"click", L"up 9,8", L"down 0 7,8", L"up 70,8", L"down 1 1,2", L"up 1,2"}));
}

TEST_F(UiControls, ExceptionsInHandlersReachTheApplicationHookAndNeverTheCaller) {
    auto* swatch = new Swatch(Form);
    swatch->SetBounds(0, 0, 50, 20);
    swatch->SetParent(Form);
    swatch->OnClick = [](Ui::Component*) { throw Core::Exception(L"handler failed"); };
    Form->Show();
    ::SendMessageW(swatch->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
    ::SendMessageW(swatch->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
    EXPECT_EQ(Errors, (std::vector<std::wstring>{L"handler failed"}));
    // A std::exception and anything else are reported too.
    swatch->OnClick = [](Ui::Component*) { throw std::runtime_error("plain"); };
    ::SendMessageW(swatch->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
    ::SendMessageW(swatch->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
    swatch->OnClick = [](Ui::Component*) { throw 42; };
    ::SendMessageW(swatch->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
    ::SendMessageW(swatch->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
    EXPECT_EQ(Errors, (std::vector<std::wstring>{L"handler failed", L"plain", L"Unknown error."}));
}

TEST_F(UiControls, TabMovesTheFocusInTabOrderUnlessTheControlKeepsTheKey) {
    std::vector<Swatch*> swatches;
    for (int i = 0; i < 3; ++i) {
        auto* s = new Swatch(Form);
        s->SetBounds(i * 30, 0, 20, 20);
        s->SetTabStop(true);
        s->SetParent(Form);
        swatches.push_back(s);
    }
    swatches[0]->SetTabOrder(2);  // order: 1, 2, 0
    swatches[1]->SetTabOrder(0);
    swatches[2]->SetTabOrder(1);
    auto* skipped = new Swatch(Form);
    skipped->SetParent(Form);  // no tab stop
    Form->Show();
    ::SetForegroundWindow(Form->Handle());
    swatches[1]->SetFocus();
    ASSERT_TRUE(swatches[1]->Focused());
    ::SendMessageW(swatches[1]->Handle(), WM_KEYDOWN, VK_TAB, 0);
    EXPECT_TRUE(swatches[2]->Focused());
    EXPECT_EQ(Form->ActiveControl(), swatches[2]);
    ::SendMessageW(swatches[2]->Handle(), WM_KEYDOWN, VK_TAB, 0);
    EXPECT_TRUE(swatches[0]->Focused());
    ::SendMessageW(swatches[0]->Handle(), WM_KEYDOWN, VK_TAB, 0);  // wraps around
    EXPECT_TRUE(swatches[1]->Focused());
    // Arrow keys move among siblings without the tab stops' check.
    ::SendMessageW(swatches[1]->Handle(), WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_TRUE(swatches[2]->Focused());
    // A control that keeps Tab gets it as a key.
    swatches[2]->KeepTab = true;
    ::SendMessageW(swatches[2]->Handle(), WM_KEYDOWN, VK_TAB, 0);
    EXPECT_TRUE(swatches[2]->Focused());
    EXPECT_EQ(swatches[2]->Log.back(), L"key 9");
}

TEST_F(UiControls, EnterPressesTheDefaultButtonAndEscapeTheCancelButtonOrClosesTheForm) {
    auto* field = new Swatch(Form);  // a control that leaves Enter and Escape to its form
    field->SetTabStop(true);
    field->SetParent(Form);
    auto* ok = new PushButton(Form);
    ok->Default = true;
    ok->SetParent(Form);
    auto* cancel = new PushButton(Form);
    cancel->Cancel = true;
    cancel->SetParent(Form);
    auto* other = new PushButton(Form);
    other->SetParent(Form);
    int closes = 0;
    Form->OnCloseQuery = [&](Ui::Component*, bool& canClose) {
        ++closes;
        canClose = false;
    };
    Form->Show();
    ::SetForegroundWindow(Form->Handle());
    field->SetFocus();
    const auto press = [](Ui::Control* focused, WORD key) { ::SendMessageW(focused->Handle(), WM_KEYDOWN, key, 0); };
    press(field, VK_RETURN);
    EXPECT_EQ(ok->Clicks, 1);
    press(field, VK_ESCAPE);
    EXPECT_EQ(cancel->Clicks, 1);
    // A focused button takes Enter itself; Escape still goes to the cancel button.
    other->SetFocus();
    press(other, VK_RETURN);
    EXPECT_EQ(ok->Clicks, 1);
    press(other, VK_ESCAPE);
    EXPECT_EQ(cancel->Clicks, 2);
    // Hidden or disabled buttons are not pressed; Escape then does what the close box does.
    ok->SetEnabled(false);
    cancel->Hide();
    field->SetFocus();
    press(field, VK_RETURN);
    EXPECT_EQ(ok->Clicks, 1);
    press(field, VK_ESCAPE);
    EXPECT_EQ(cancel->Clicks, 2);
    EXPECT_EQ(closes, 1);
}

TEST_F(UiControls, KeyPreviewLetsTheFormSeeAndSwallowKeysFirst) {
    auto* swatch = new Swatch(Form);
    swatch->SetParent(Form);
    std::vector<std::wstring> seen;
    Form->OnKeyDown = [&](Ui::Component*, WORD& key, Ui::ShiftState) {
        seen.push_back(L"form " + std::to_wstring(key));
        if (key == 'Q') key = 0;
    };
    Form->Show();
    ::SendMessageW(swatch->Handle(), WM_KEYDOWN, 'A', 0);
    EXPECT_TRUE(seen.empty());  // without KeyPreview the form does not see its controls' keys
    EXPECT_EQ(swatch->Log, (std::vector<std::wstring>{L"key 65"}));
    Form->SetKeyPreview(true);
    ::SendMessageW(swatch->Handle(), WM_KEYDOWN, 'A', 0);
    ::SendMessageW(swatch->Handle(), WM_KEYDOWN, 'Q', 0);
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"form 65", L"form 81"}));
    EXPECT_EQ(swatch->Log, (std::vector<std::wstring>{L"key 65", L"key 65"}));  // Q was swallowed
}

TEST_F(UiControls, PropertiesSetBeforeTheWindowArriveInIt) {
    auto* swatch = new Swatch(Form);
    swatch->SetParent(Form);
    swatch->SetBounds(3, 4, 30, 40);
    swatch->SetEnabled(false);
    swatch->SetVisible(false);
    Form->SetCaption(L"Vels");
    Form->Show();
    EXPECT_FALSE(::IsWindowEnabled(swatch->Handle()));
    EXPECT_FALSE(::IsWindowVisible(swatch->Handle()));
    ExpectBounds(swatch->Handle(), {3, 4, 33, 44}, "bounds");
    wchar_t caption[16] = L"";
    ::GetWindowTextW(Form->Handle(), caption, 16);
    EXPECT_STREQ(caption, L"Vels");
    swatch->SetEnabled(true);
    swatch->Show();
    EXPECT_TRUE(::IsWindowEnabled(swatch->Handle()));
    EXPECT_TRUE(::IsWindowVisible(swatch->Handle()));
    EXPECT_TRUE(swatch->Showing());
}
