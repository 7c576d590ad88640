#pragma once
// Clipboard text (UTF-16).
#include <string>

namespace Ui {

// The clipboard's text, or "" when it holds none. Throws Core::EOSError when the clipboard stays
// locked by another program.
std::wstring ClipboardText();
// Replaces the clipboard's contents by the text.
void SetClipboardText(const std::wstring& text);

}  // namespace Ui
