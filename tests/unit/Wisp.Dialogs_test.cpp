/*
 * Except for the first test, which compares plain tables, the tests run real modal dialogs. Each
 * hands WhenShown an action and then calls Execute, which blocks in its modal loop until that
 * action clicks, sends a key or closes the form. WhenShown therefore has to come before Execute.
 * What belongs to the form is read inside the action, because the form is gone once Execute
 * returns; results are checked afterwards.
 */
#include <gtest/gtest.h>
#include "Ui.Application.h"
#include "Ui.Timers.h"
#include "Wisp.Button.h"
#include "Wisp.Dialogs.h"
#include "Wisp.StandardIcons.h"
#include "Wisp.TextBox.h"
#include "Wisp.ThemeManager.h"
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using namespace Wisp;

class WispDialogs : public ::testing::Test {
protected:
    // The forced light theme keeps the outcome independent of the system's dark mode setting.
    void SetUp() override {
        Ui::App().Initialize();
        ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceLight);
    }
    // Handles what a test left in the message queue, so that it does not run during the next one.
    void TearDown() override { Ui::App().ProcessMessages(); }

    // Runs Action on the dialog form once it shows (from a timer inside the modal loop).
    void WhenShown(std::function<void(FXDialogComponentForm*)> Action) {
        auto* timer = new Ui::Timer(&Ui::App());
        timer->SetInterval(30);
        // Action is captured by value, since the parameter is gone when the timer fires. Locals
        // that an action holds by reference stay valid because Execute returns before the test
        // ends.
        timer->OnTimer = [timer, Action](Ui::Component*) {
            for (Ui::Form* f : Ui::App().Forms()) {
                auto* form = dynamic_cast<FXDialogComponentForm*>(f);
                // A form without a visible window is passed over and the timer stays enabled, so
                // the search repeats every 30 ms until the dialog is up.
                if (!form || !form->HandleAllocated() || !::IsWindowVisible(form->Handle())) continue;
                // Stopped before Action runs: an action may pump messages, and another tick would
                // then run it a second time.
                timer->SetEnabled(false);
                Action(form);
                // Leaves the loop at once, as Action may have closed the form and changed the list
                // being walked.
                return;
            }
        };
        timer->SetEnabled(true);
    }

    // Index counts from 0 in the order of the dialog's buttons, so 1 looks up "DialogButton1". The
    // result is null if there is no such component or it is not an FXButton.
    static FXButton* ButtonOf(FXDialogComponentForm* Form, int Index) {
        return dynamic_cast<FXButton*>(Form->FindComponent(L"DialogButton" + std::to_wstring(Index)));
    }
};

// Results 1 to 9 equal the Win32 dialog ids from IDOK to IDHELP, so they compare directly with
// message box answers.
TEST(WispDialogsResults, StandardButtonsMapToTheStandardModalResults) {
    const struct {
        TMsgDlgBtn Button;
        Ui::ModalResult Result;
        const wchar_t* Label;
    } cases[] = {{TMsgDlgBtn::Yes, 6, L"Yes"},       {TMsgDlgBtn::No, 7, L"No"},           {TMsgDlgBtn::OK, 1, L"Ok"},
                 {TMsgDlgBtn::Cancel, 2, L"Cancel"}, {TMsgDlgBtn::Abort, 3, L"Abort"},     {TMsgDlgBtn::Retry, 4, L"Retry"},
                 {TMsgDlgBtn::Ignore, 5, L"Ignore"}, {TMsgDlgBtn::All, 12, L"All"},        {TMsgDlgBtn::NoToAll, 13, L"No to All"},
                 {TMsgDlgBtn::YesToAll, 14, L"Yes to All"}, {TMsgDlgBtn::Help, 9, L"Help"}, {TMsgDlgBtn::Close, 8, L"Close"}};
    for (const auto& c : cases) {
        EXPECT_EQ(ModalResultOf(c.Button), c.Result);
        // The enum value is the index into the labels, so both must keep the same order.
        EXPECT_EQ(DefaultButtonLabels()[static_cast<size_t>(c.Button)], c.Label);
    }
}

TEST_F(WispDialogs, YesAndNoPutTheAccentYesRightmostAndNoAnswersSeven) {
    FXModalDialog dialog;
    dialog.Title = L"Question";
    dialog.Text = L"Continue?";
    dialog.Buttons = TMsgDlgButtons{TMsgDlgBtn::Yes, TMsgDlgBtn::No};
    WhenShown([&](FXDialogComponentForm* form) {
        FXButton* yes = ButtonOf(form, 0);
        FXButton* no = ButtonOf(form, 1);
        ASSERT_TRUE(yes && no);
        EXPECT_EQ(yes->Text(), L"Yes");
        EXPECT_EQ(no->Text(), L"No");
        EXPECT_EQ(yes->ButtonKind(), FXButtonKind::Accent);
        EXPECT_EQ(no->ButtonKind(), FXButtonKind::Normal);
        EXPECT_GT(yes->Left(), no->Left());
        // The buttons lie side by side with just the spacing between them: a No 100 wide and a
        // spacing of 10 would put Yes 110 further right.
        EXPECT_EQ(yes->Left() - no->Left(), no->Width() + dialog.ButtonSpacing);
        no->Click();
    });
    EXPECT_EQ(dialog.Execute(), 7);
    // The index of the button, not its modal result: No is button 1 and answers 7.
    EXPECT_EQ(dialog.ClickedButton(), 1);
    EXPECT_EQ(dialog.Form(), nullptr) << "the form is freed after the run";
}

// Escape takes Cancel (2) if present, otherwise No (7), and a lone OK (1). Return takes Yes (6) or
// OK (1), and Retry (4) among Abort, Retry and Ignore.
TEST_F(WispDialogs, KeysAnswerWithTheDefaultAndTheCancelButton) {
    const struct {
        TMsgDlgButtons Buttons;
        WORD Key;
        Ui::ModalResult Expected;
    } cases[] = {
        {TMsgDlgButtons{TMsgDlgBtn::Yes, TMsgDlgBtn::No, TMsgDlgBtn::Cancel}, VK_ESCAPE, 2},
        {TMsgDlgButtons{TMsgDlgBtn::Yes, TMsgDlgBtn::No, TMsgDlgBtn::Cancel}, VK_RETURN, 6},
        {TMsgDlgButtons{TMsgDlgBtn::Yes, TMsgDlgBtn::No}, VK_ESCAPE, 7},
        {TMsgDlgButtons{TMsgDlgBtn::OK}, VK_ESCAPE, 1},
        {TMsgDlgButtons{TMsgDlgBtn::OK, TMsgDlgBtn::Cancel}, VK_RETURN, 1},
        {TMsgDlgButtons{TMsgDlgBtn::Abort, TMsgDlgBtn::Retry, TMsgDlgBtn::Ignore}, VK_RETURN, 4},
    };
    for (const auto& c : cases) {
        FXModalDialog dialog;
        dialog.Text = L"Keys";
        dialog.Buttons = c.Buttons;
        // The keys go to the form itself, not to a button, so the form has to find the answering
        // button.
        WhenShown([&](FXDialogComponentForm* form) {
            ::SendMessageW(form->Handle(), WM_KEYDOWN, c.Key, 0);
            ::SendMessageW(form->Handle(), WM_KEYUP, c.Key, 0xC0000000);
        });
        EXPECT_EQ(dialog.Execute(), c.Expected) << "key " << c.Key << " buttons " << c.Buttons.Bits();
    }
}

TEST_F(WispDialogs, ClosingWithoutAButtonAnswersNoneOfTheButtons) {
    FXModalDialog dialog;
    dialog.TitlebarClose = true;
    dialog.Buttons = TMsgDlgButtons{TMsgDlgBtn::Yes, TMsgDlgBtn::No, TMsgDlgBtn::Cancel};
    // Posted rather than sent, so the modal loop handles the close after the timer callback has
    // returned.
    WhenShown([](FXDialogComponentForm* form) { ::PostMessageW(form->Handle(), WM_CLOSE, 0, 0); });
    // Closing is not the same as Cancel, which is among the buttons here and would answer 2.
    EXPECT_EQ(dialog.Execute(), Ui::mrNone);
    EXPECT_EQ(dialog.ClickedButton(), -1);
}

// The content starts 400 wide and grows by 50 up to 1000 until the text is at most a third as high
// as wide. At 650, for example, 216 is the greatest height accepted.
TEST_F(WispDialogs, ALongTextWidensTheDialogInSteps) {
    FXModalDialog dialog;
    for (int i = 0; i < 30; ++i) dialog.Text += L"A sentence that makes the message long enough to wrap. ";
    int clientWidth = 0;
    RECT text{};
    WhenShown([&](FXDialogComponentForm* form) {
        clientWidth = form->ClientWidth();
        if (auto* box = dynamic_cast<FXTextBox*>(form->FindComponent(L"DialogText"))) text = box->BoundsRect();
        form->Close();
    });
    dialog.Execute();
    // The padding lies on both sides of the content, so it comes off twice before the steps are
    // checked.
    const int content = clientWidth - 2 * dialog.ContentPadding.x;
    EXPECT_GT(content, 400);
    EXPECT_LE(content, 1000);
    EXPECT_EQ((content - 400) % 50, 0) << content;
    const int height = text.bottom - text.top;
    // At 1000 the width cannot grow further, so any height is accepted there.
    EXPECT_TRUE(height <= content / 3 || content == 1000) << height << " high at " << content;
    // Also proves that the text box was found, as the rectangle stays all zero otherwise.
    EXPECT_GT(height, 0);

    FXModalDialog shortOne;
    shortOne.Text = L"Short.";
    WhenShown([&](FXDialogComponentForm* form) {
        clientWidth = form->ClientWidth();
        form->Close();
    });
    shortOne.Execute();
    EXPECT_EQ(clientWidth, 400 + 2 * shortOne.ContentPadding.x);
}

TEST_F(WispDialogs, WithoutTitleAndTextOnlyTheButtonsShow) {
    FXModalDialog dialog;
    int clientHeight = 0;
    WhenShown([&](FXDialogComponentForm* form) {
        clientHeight = form->ClientHeight();
        EXPECT_EQ(form->FindComponent(L"DialogTitle"), nullptr);
        EXPECT_EQ(form->FindComponent(L"DialogText"), nullptr);
        form->Close();
    });
    dialog.Execute();
    // The sum has no term for a title or text, so a gap left for either would fail here.
    EXPECT_EQ(clientHeight, 2 * dialog.ButtonSpacing + dialog.ButtonHeight + 2 * dialog.ContentPadding.y + 35);
}

TEST_F(WispDialogs, AnIconDialogShowsItsIconLeftOfTheHeaderAndAnswersTheIndex) {
    FXIconDialog dialog;
    dialog.Kind = FXDialogKind::Error;
    dialog.Title = L"Application error";
    dialog.Text = L"Something failed.";
    dialog.AddButton(L"Close", L"", true);
    dialog.AddButton(L"Copy");
    WhenShown([&](FXDialogComponentForm* form) {
        auto* icon = dynamic_cast<FXStandardIcon*>(form->FindComponent(L"DialogIcon"));
        auto* title = dynamic_cast<FXTextBox*>(form->FindComponent(L"DialogTitle"));
        ASSERT_TRUE(icon && title);
        EXPECT_EQ(icon->SelectedIcon(), FXStandardIconType::Error);
        EXPECT_EQ(icon->Width(), 50);
        EXPECT_EQ(title->Left(), icon->Left() + 50 + 10);
        EXPECT_EQ(icon->Top(), title->Top());
        ButtonOf(form, 0)->Click();
    });
    // An icon dialog answers the index in the order of the AddButton calls, not a modal result:
    // Close is 0, Copy is 1.
    EXPECT_EQ(dialog.Execute(), 0);

    // Run again: a new form each time, buttons kept.
    WhenShown([&](FXDialogComponentForm* form) { ButtonOf(form, 1)->Click(); });
    EXPECT_EQ(dialog.Execute(), 1);
}

TEST_F(WispDialogs, ADialogOverAFormSmokesItAndCentresOnIt) {
    std::unique_ptr<FXForm> parent(Ui::MakeForm<FXForm>(nullptr));
    parent->SetBounds(100, 100, 700, 500);
    parent->Show();
    Ui::App().ProcessMessages();
    FXModalDialog dialog;
    dialog.Parent = parent.get();
    dialog.Text = L"Smoke";
    bool smoked = false;
    RECT shown{};
    WhenShown([&](FXDialogComponentForm* form) {
        // Read while the dialog is open, because the effect must be gone again after Execute.
        smoked = parent->SmokeEffect();
        ::GetWindowRect(form->Handle(), &shown);
        ButtonOf(form, 0)->Click();
    });
    EXPECT_EQ(dialog.Execute(), 1);
    EXPECT_TRUE(smoked);
    EXPECT_FALSE(parent->SmokeEffect());
    // Compares doubled centres to avoid halves: the parent spans 100 to 800, which gives 900. A
    // dialog from 250 to 651 gives 901, and the tolerance of 1 admits such an odd width.
    EXPECT_LE(std::abs((shown.left + shown.right) - (100 + 800)), 1) << "centred on the parent";
}

}  // namespace
