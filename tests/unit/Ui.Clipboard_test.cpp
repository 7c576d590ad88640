/*
 * Checks the clipboard text helpers against the real system clipboard, so the tests replace
 * whatever it held.
 */
#include <gtest/gtest.h>
#include "Ui.Clipboard.h"
#include <windows.h>

TEST(UiClipboard, TextRoundTripsAsUtf16) {
    const std::wstring text = L"Installationsordner: C:\\Programme\\Fennik \u00E9\u65E5\u672C\r\nzweite Zeile";
    Ui::SetClipboardText(text);
    EXPECT_EQ(Ui::ClipboardText(), text);
    Ui::SetClipboardText(L"");
    EXPECT_EQ(Ui::ClipboardText(), L"");
}

TEST(UiClipboard, AClipboardWithoutTextGivesAnEmptyString) {
    // Emptying needs the clipboard open, and it is closed again before ClipboardText reads it.
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    ::CloseClipboard();
    EXPECT_EQ(Ui::ClipboardText(), L"");
}
