#include <gtest/gtest.h>
#include "Ui.Application.h"
#include "Ui.Forms.h"
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

class TrackedForm : public Ui::Form {
public:
    TrackedForm(Ui::Component* owner, bool* freed = nullptr) : Form(owner), FFreed(freed) {
        SetBorderStyle(Ui::BorderStyle::Single);
        SetBounds(0, 0, 300, 200);
        OnCreate = [this](Ui::Component*) { ++Creates; };
    }
    ~TrackedForm() override {
        if (FFreed) *FFreed = true;
    }
    int Creates = 0;

private:
    bool* FFreed;
};

class UiForms : public ::testing::Test {
protected:
    void SetUp() override {
        Ui::App().Initialize();
        Ui::App().OnException = [this](Ui::Component*, const std::exception_ptr& e) { Errors.push_back(Ui::ExceptionMessage(e)); };
    }
    void TearDown() override { Ui::App().OnException = nullptr; }
    std::vector<std::wstring> Errors;
};

// Posts a call to run from the message loop once the current one is busy (modal loops included).
void Later(HWND window, UINT message) { ::PostMessageW(window, message, 0, 0); }

}  // namespace

TEST_F(UiForms, OnCreateRunsOnceAfterConstruction) {
    std::unique_ptr<TrackedForm> form(Ui::MakeForm<TrackedForm>(nullptr));
    EXPECT_EQ(form->Creates, 1);
    form->Show();
    form->AfterConstruction();
    EXPECT_EQ(form->Creates, 1);
    // A form made with plain new gets it when first shown.
    std::unique_ptr<TrackedForm> plain(new TrackedForm(nullptr));
    EXPECT_EQ(plain->Creates, 0);
    plain->Show();
    EXPECT_EQ(plain->Creates, 1);
}

TEST_F(UiForms, CloseAsksCloseQueryThenOnCloseDecidesWhatHappens) {
    bool freed = false;
    auto* form = new TrackedForm(nullptr, &freed);
    bool allow = false;
    std::vector<std::wstring> calls;
    form->OnCloseQuery = [&](Ui::Component*, bool& canClose) {
        calls.push_back(L"query");
        canClose = allow;
    };
    Ui::CloseAction action = Ui::CloseAction::Hide;
    form->OnClose = [&](Ui::Component*, Ui::CloseAction& a) {
        calls.push_back(L"close");
        a = action;
    };
    form->Show();
    ASSERT_TRUE(::IsWindowVisible(form->Handle()));
    // WM_CLOSE (the window's close box, Alt+F4) goes through Close.
    ::SendMessageW(form->Handle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(calls, (std::vector<std::wstring>{L"query"}));

    allow = true;
    action = Ui::CloseAction::None;
    form->Close();
    EXPECT_TRUE(form->Visible());
    action = Ui::CloseAction::Hide;
    form->Close();
    EXPECT_FALSE(form->Visible());
    EXPECT_FALSE(::IsWindowVisible(form->Handle()));
    EXPECT_FALSE(freed);

    // Free: released once the messages already queued have run.
    form->Show();
    action = Ui::CloseAction::Free;
    form->Close();
    EXPECT_FALSE(freed);
    Ui::App().ProcessMessages();
    EXPECT_TRUE(freed);
    EXPECT_EQ(calls.size(), 7u);
}

TEST_F(UiForms, ShowModalDisablesTheOtherWindowsUntilAResultIsSet) {
    TrackedForm owner(nullptr);
    owner.Show();
    TrackedForm dialog(&owner);
    bool ownerEnabledWhileModal = true;
    bool sawModal = false;
    dialog.OnShow = [&](Ui::Component*) {
        ownerEnabledWhileModal = ::IsWindowEnabled(owner.Handle());
        sawModal = dialog.Modal();
        dialog.SetModalResult(Ui::mrYes);
    };
    EXPECT_EQ(dialog.ShowModal(), Ui::mrYes);
    EXPECT_TRUE(sawModal);
    EXPECT_FALSE(ownerEnabledWhileModal);
    EXPECT_TRUE(::IsWindowEnabled(owner.Handle()));
    EXPECT_FALSE(dialog.Visible());
    EXPECT_FALSE(dialog.Modal());
    // Owned by a form: its window is owned by the form's window.
    EXPECT_EQ(::GetWindow(dialog.Handle(), GW_OWNER), owner.Handle());

    // Closing a modal form cancels; a refused close query keeps it open until allowed.
    int queries = 0;
    dialog.OnShow = [&](Ui::Component*) { Later(dialog.Handle(), WM_CLOSE); };
    dialog.OnCloseQuery = [&](Ui::Component*, bool& canClose) {
        canClose = ++queries >= 2;
        if (!canClose) Later(dialog.Handle(), WM_CLOSE);
    };
    EXPECT_EQ(dialog.ShowModal(), Ui::mrCancel);
    EXPECT_EQ(queries, 2);

    // A visible form cannot become modal.
    EXPECT_THROW(owner.ShowModal(), Core::Exception);
}

TEST_F(UiForms, ExceptionsInsideAModalLoopAreReportedAndTheLoopGoesOn) {
    TrackedForm dialog(nullptr);
    // A failing handler inside the loop, then the result.
    dialog.OnKeyDown = [&](Ui::Component*, WORD& key, Ui::ShiftState) {
        if (key == 'X') throw Core::Exception(L"inside modal");
        dialog.SetModalResult(Ui::mrOk);
    };
    dialog.OnShow = [&](Ui::Component*) {
        ::PostMessageW(dialog.Handle(), WM_KEYDOWN, 'X', 0);
        ::PostMessageW(dialog.Handle(), WM_KEYDOWN, 'Y', 0);
    };
    EXPECT_EQ(dialog.ShowModal(), Ui::mrOk);
    EXPECT_EQ(Errors, (std::vector<std::wstring>{L"inside modal"}));
}

TEST_F(UiForms, ClosingTheMainFormEndsRun) {
    TrackedForm main(nullptr);
    Ui::App().SetMainForm(&main);
    main.OnShow = [&](Ui::Component*) { Later(main.Handle(), WM_CLOSE); };
    Ui::App().Run();
    EXPECT_TRUE(Ui::App().Terminated());
    Ui::App().SetMainForm(nullptr);
    // The application forgets forms that go away.
    {
        TrackedForm temporary(nullptr);
        EXPECT_NE(std::find(Ui::App().Forms().begin(), Ui::App().Forms().end(), &temporary), Ui::App().Forms().end());
    }
    EXPECT_NE(std::find(Ui::App().Forms().begin(), Ui::App().Forms().end(), &main), Ui::App().Forms().end());
}

TEST_F(UiForms, ScreenCenterPlacesTheFormInTheMiddleOfTheWorkArea) {
    TrackedForm form(nullptr);
    form.SetPosition(Ui::FormPosition::ScreenCenter);
    form.Show();
    RECT area{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    RECT r{};
    ::GetWindowRect(form.Handle(), &r);
    EXPECT_EQ(r.right - r.left, 300);
    EXPECT_EQ(r.left, area.left + (area.right - area.left - 300) / 2);
    EXPECT_EQ(r.top, area.top + (area.bottom - area.top - 200) / 2);
    EXPECT_EQ(form.Left(), r.left);
}

TEST_F(UiForms, ClientSizeAccountsForTheFrame) {
    TrackedForm form(nullptr);
    form.SetBorderStyle(Ui::BorderStyle::Dialog);
    form.SetClientWidth(320);
    form.SetClientHeight(240);
    EXPECT_EQ(form.ClientWidth(), 320);
    form.Show();
    RECT client{};
    ::GetClientRect(form.Handle(), &client);
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 240);
    // Changing the frame keeps the client size.
    form.SetBorderStyle(Ui::BorderStyle::None);
    ::GetClientRect(form.Handle(), &client);
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 240);
    EXPECT_EQ(form.Width(), 320);
}

TEST_F(UiForms, EveryLengthFollowsTheDisplayScaleAndAControlAddedLaterTakesItsParents) {
    std::unique_ptr<TrackedForm> form(Ui::MakeForm<TrackedForm>(nullptr));
    form->SetBorderStyle(Ui::BorderStyle::None);
    form->SetBounds(40, 30, 300, 200);
    form->Padding().SetBounds(8, 8, 8, 8);
    auto* panel = new Ui::Panel(form.get());
    panel->SetParent(form.get());
    panel->SetBounds(10, 20, 100, 40);
    panel->Margins().SetBounds(4, 2, 4, 2);
    panel->Font().SetSize(9);  // points at 96 pixels per inch
    EXPECT_EQ(panel->Font().Height(), -12);
    EXPECT_EQ(form->PixelsPerInch(), Ui::DesignPixelsPerInch);

    // At 150 %: every length times 1.5, the form keeps its place.
    form->ScaleToPixelsPerInch(144);
    EXPECT_EQ(form->PixelsPerInch(), 144);
    EXPECT_EQ(form->Left(), 40);
    EXPECT_EQ(form->ClientWidth(), 450);
    EXPECT_EQ(form->ClientHeight(), 300);
    EXPECT_EQ(form->Padding().Left(), 12);
    EXPECT_EQ(panel->PixelsPerInch(), 144);
    EXPECT_EQ(panel->Left(), 15);
    EXPECT_EQ(panel->Top(), 30);
    EXPECT_EQ(panel->Width(), 150);
    EXPECT_EQ(panel->Height(), 60);
    EXPECT_EQ(panel->Margins().Top(), 3);
    EXPECT_EQ(panel->Font().Height(), -18);
    EXPECT_EQ(panel->Font().Size(), 14);  // 18 pixels are 13.5 points at 96 pixels per inch
    EXPECT_EQ(panel->Scaled(10), 15);

    // A control made afterwards, in design lengths, takes the resolution of the parent it is put on.
    auto* late = new Ui::Panel(form.get());
    late->SetBounds(2, 4, 20, 10);
    late->SetParent(panel);
    EXPECT_EQ(late->PixelsPerInch(), 144);
    EXPECT_EQ(late->Left(), 3);
    EXPECT_EQ(late->Width(), 30);

    // A DPI change while the window is shown (moved to a 200 % monitor): lengths follow, and the window
    // takes the rectangle Windows suggests.
    form->Show();
    RECT suggested{100, 80, 100 + 600, 80 + 400};
    ::SendMessageW(form->Handle(), WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(form->PixelsPerInch(), 192);
    EXPECT_EQ(form->Left(), 100);
    EXPECT_EQ(form->Width(), 600);
    EXPECT_EQ(panel->Width(), 200);
    EXPECT_EQ(late->Width(), 40);
    EXPECT_EQ(panel->Font().Height(), -24);
    RECT window{};
    ::GetWindowRect(panel->Handle(), &window);
    EXPECT_EQ(window.right - window.left, 200);

    // And back: the lengths are the design ones again.
    ::SendMessageW(form->Handle(), WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(panel->Width(), 100);
    EXPECT_EQ(panel->Font().Height(), -12);
    EXPECT_EQ(late->Left(), 2);
}
