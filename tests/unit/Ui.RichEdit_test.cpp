/*
 * Drives a rich edit box inside a real form and checks it from two sides: through its own methods,
 * and through the window messages and styles of the control behind it. The fixture builds a new
 * form and a read-only box for each test, so the tests share no text or colours. Text goes in by
 * the append methods, formatting follows, and the checks read the result back by character
 * position.
 */
#include <gtest/gtest.h>
#include "Ui.Application.h"
#include "Ui.Clipboard.h"
#include "Ui.Forms.h"
#include "Ui.Layout.h"
#include "Ui.RichEdit.h"
#include <windows.h>
#include <richedit.h>
#include <memory>
#include <string>

namespace {

class UiRichEdit : public ::testing::Test {
protected:
    void SetUp() override {
        Ui::App().Initialize();
        Form.reset(Ui::MakeForm<Ui::Form>(nullptr));
        Form->SetBounds(0, 0, 400, 300);
        Box = new Ui::RichEdit(Form.get());
        Box->SetReadOnly(true);
        Box->SetBounds(10, 10, 300, 200);
        Box->SetParent(Form.get());
    }
    // The box below gets this form as its owner and is held as a plain pointer, so no test deletes
    // it.
    std::unique_ptr<Ui::Form> Form;
    Ui::RichEdit* Box = nullptr;
};

}  // namespace

TEST_F(UiRichEdit, ReadOnlyBoxIsFilledByTheProgramButNotByTheUser) {
    Box->AppendLine(L"first");
    Box->AppendLine(L"second");
    Box->Append(L" more");
    EXPECT_EQ(Box->PlainText(), L"first\r\nsecond more");
    // Asks the window itself for the style bit, so a property that never reached the control would
    // fail here.
    EXPECT_TRUE(::GetWindowLongW(Box->Handle(), GWL_STYLE) & ES_READONLY);

    // Typing into it changes nothing.
    ::SendMessageW(Box->Handle(), WM_CHAR, L'x', 0);
    EXPECT_EQ(Box->PlainText(), L"first\r\nsecond more");

    Box->Clear();
    EXPECT_EQ(Box->PlainText(), L"");
    Box->AppendLine(L"again");  // no break before the first line of an empty box
    EXPECT_EQ(Box->PlainText(), L"again");
}

// The system's box keeps every key; a read-only one must let Tab take the keyboard on, or a keyboard
// user would be caught in the licence text.
TEST_F(UiRichEdit, TabLeavesAReadOnlyBoxButStaysInAnEditableOne) {
    Box->SetTabStop(true);
    auto* next = new Ui::RichEdit(Form.get());
    next->SetBounds(10, 220, 300, 60);
    next->SetTabStop(true);
    next->SetParent(Form.get());
    Form->Show();
    ::SetForegroundWindow(Form->Handle());
    Box->SetFocus();
    // An assertion rather than an expectation: if the box has no focus, the Tab checks below prove
    // nothing.
    ASSERT_TRUE(Box->Focused());
    ::SendMessageW(Box->Handle(), WM_KEYDOWN, VK_TAB, 0);
    EXPECT_TRUE(next->Focused());
    // The editable one takes Tab as text.
    ::SendMessageW(next->Handle(), WM_KEYDOWN, VK_TAB, 0);
    EXPECT_TRUE(next->Focused());
}

TEST_F(UiRichEdit, OnlyTheLastLineBecomesBoldAndLaterTextIsRegular) {
    Box->AppendLine(L"row one");
    Box->AppendLine(L"");
    Box->AppendLine(L"\u2192 Heading");
    Box->BoldLastLine();
    Box->AppendLine(L"row: value");
    const std::wstring text = Box->PlainText();
    ASSERT_EQ(text, L"row one\r\n\r\n\u2192 Heading\r\nrow: value");
    // Positions as the control counts them: one character per line break.
    struct Case {
        // The heading has 9 characters and starts after 7 + 1 + 1 = 9, so it covers 9 to 17. Its
        // break is 18, and the last row covers 19 to 28. The cases take both ends of each stretch.
        int Index;
        bool Bold;
    } cases[] = {{0, false}, {6, false}, {9, true}, {17, true}, {19, false}, {28, false}};
    for (const Case& c : cases) EXPECT_EQ(Box->IsBoldAt(c.Index), c.Bold) << c.Index;
}

TEST_F(UiRichEdit, ColoursApplyToTextAddedBeforeAndAfter) {
    Box->AppendLine(L"before");
    Box->SetTextColor(0xFFFFFF);
    Box->SetBackgroundColor(0x202020);
    Box->AppendLine(L"after");
    // "before" takes 0 to 5 and its break 6, so 0 lies in the old text and 8 is the second letter
    // of "after".
    for (LONG index : {0L, 8L}) {
        CHARRANGE one{index, index + 1};
        ::SendMessageW(Box->Handle(), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&one));
        CHARFORMAT2W format{};
        format.cbSize = sizeof format;
        ::SendMessageW(Box->Handle(), EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
        EXPECT_EQ(format.crTextColor & 0xFFFFFF, 0xFFFFFFu) << index;
    }
}

TEST_F(UiRichEdit, LayoutsCreateItWithItsProperties) {
    auto root = std::unique_ptr<Ui::Form>(Ui::MakeForm<Ui::Form>(nullptr));
    Ui::LoadLayout(*root, R"({"class": "Form", "children": [
        {"class": "RichEdit", "name": "Sheet", "properties": {"ReadOnly": true, "Border": false,
         "TextColor": "#FFFFFF", "Width": 200, "Height": 100}}]})", L"test");
    // The cast gives null for a missing name as well as for a component of another class.
    auto* sheet = dynamic_cast<Ui::RichEdit*>(root->FindComponent(L"Sheet"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->ReadOnly());
    EXPECT_FALSE(sheet->Border());
    EXPECT_EQ(sheet->TextColor(), 0xFFFFFF);
    EXPECT_FALSE(::GetWindowLongW(sheet->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
}
