#include "Ui.Clipboard.h"
#include "Core.Errors.h"
#include "Core.Handles.h"
#include <windows.h>
#include <cstring>

namespace Ui {

namespace {
// Another program may hold the clipboard for a moment: a few tries before giving up.
void OpenClipboardOrThrow() {
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (::OpenClipboard(nullptr)) return;
        ::Sleep(20);
    }
    Core::RaiseLastOSError();
}
}  // namespace

std::wstring ClipboardText() {
    OpenClipboardOrThrow();
    Core::ScopeExit close([] { ::CloseClipboard(); });
    HANDLE data = ::GetClipboardData(CF_UNICODETEXT);
    if (!data) return {};
    const auto* text = static_cast<const wchar_t*>(::GlobalLock(data));
    if (!text) return {};
    Core::ScopeExit unlock([&] { ::GlobalUnlock(data); });
    // Bounded by the block's size: the text need not be terminated.
    const size_t limit = ::GlobalSize(data) / sizeof(wchar_t);
    size_t length = 0;
    while (length < limit && text[length]) ++length;
    return std::wstring(text, length);
}

void SetClipboardText(const std::wstring& text) {
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!block) Core::RaiseLastOSError();
    Core::ScopeExit freeBlock([&] { if (block) ::GlobalFree(block); });
    void* target = ::GlobalLock(block);
    if (!target) Core::RaiseLastOSError();
    std::memcpy(target, text.c_str(), bytes);
    ::GlobalUnlock(block);
    OpenClipboardOrThrow();
    Core::ScopeExit close([] { ::CloseClipboard(); });
    if (!::EmptyClipboard()) Core::RaiseLastOSError();
    if (!::SetClipboardData(CF_UNICODETEXT, block)) Core::RaiseLastOSError();
    block = nullptr;  // the clipboard owns it now
}

}  // namespace Ui
