#pragma once
// A rich-text box over the system's RichEdit control (msftedit.dll): the licence text of the
// installer and the package information sheet. Text is added at the end in the current style;
// a line can be made bold afterwards. Read-only boxes stay read-only for the user while the program
// fills them.
#include "Ui.Controls.h"
#include <string>

namespace Ui {

class RichEdit : public Control {
public:
    explicit RichEdit(Component* owner);
    static const ClassInfo& StaticClass();
    const ClassInfo& GetClass() const override { return StaticClass(); }

    // Style properties take effect when the window is made.
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);
    bool Border() const { return FBorder; }
    void SetBorder(bool value) { FBorder = value; }
    bool VerticalScrollBar() const { return FVerticalScrollBar; }
    void SetVerticalScrollBar(bool value) { FVerticalScrollBar = value; }

    // Colour of all the text (also of text added later) and of the background.
    TColor TextColor() const { return FTextColor; }
    void SetTextColor(TColor value);
    TColor BackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(TColor value);

    void Clear();
    // Appends text at the end, in the regular style. Line breaks are "\r\n" or "\n".
    void Append(const std::wstring& text);
    // Appends a line: a line break first unless the box is empty.
    void AppendLine(const std::wstring& line);
    // Makes the last line bold; text appended later is regular again.
    void BoldLastLine();
    // The whole text, lines separated by "\r\n", without formatting.
    std::wstring PlainText();
    // A read-only box leaves Tab, Enter and Escape to its form (the system's box would keep them all,
    // and the keyboard could not leave it).
    bool WantsKey(WORD key) override;

    // Caret at the start of the text, nothing selected, scrolled to the top.
    void CaretToStart();
    // Editable text (read-only when it is), its value the plain text; named by AccessibleName.
    long AccessibleState() override;
    std::optional<std::wstring> AccessibleValue() override { return PlainText(); }
    // Whether character Index (of PlainText counting each line break as one) is bold.
    bool IsBoldAt(int Index);

protected:
    long DefaultAccessibleRole() override;
    void CreateParams(Ui::CreateParams& params) override;
    void HandleCreated() override;

private:
    // Runs Edit with the read-only flag lifted.
    template <typename F>
    void Editing(F&& Edit);
    void ApplyColors();

    bool FReadOnly = false;
    bool FBorder = true;
    bool FVerticalScrollBar = true;
    TColor FTextColor = 0x000000;
    TColor FBackgroundColor = 0xFFFFFF;
};

}  // namespace Ui
