/*
 * Drives the system's rich-text window by messages and keeps the settings in fields, so properties
 * can be set before a window exists. CreateParams turns the style fields into window styles, and
 * HandleCreated then sends the stored colours. Text changes pass through Editing, which suspends
 * the window's read-only state around them. The text itself lives only in the window, so PlainText
 * and IsBoldAt ask the control for it. Methods that add, format or read text use Handle() without
 * testing HandleAllocated first, unlike the property setters.
 */
#include "Ui.RichEdit.h"
#include "Core.Errors.h"
#include <windows.h>
#include <oleacc.h>
#include <richedit.h>

namespace Ui {

namespace {

// The control's window class lives in msftedit.dll, loaded once for the process.
void LoadRichEditLibrary() {
    // A failed load is remembered too: the static keeps the null handle, so each later call throws
    // without trying again.
    static const HMODULE library = ::LoadLibraryExW(L"msftedit.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!library) throw Core::Exception(L"The rich-text control (msftedit.dll) is not available.");
}

COLORREF ToColorRef(TColor color) {
    // For a system colour the low byte is the index: 0x80000005 is negative as a TColor and gives
    // GetSysColor(5). Other values already have the COLORREF byte order and only lose their top
    // byte.
    return color < 0 ? ::GetSysColor(color & 0xFF) : static_cast<COLORREF>(color & 0xFFFFFF);
}

}  // namespace

const ClassInfo& RichEdit::StaticClass() {
    static const ClassInfo info = ClassBuilder<RichEdit>(L"RichEdit", &Control::StaticClass())
                                      .Boolean(L"ReadOnly", &RichEdit::ReadOnly, &RichEdit::SetReadOnly)
                                      .Boolean(L"Border", &RichEdit::Border, &RichEdit::SetBorder)
                                      .Boolean(L"VerticalScrollBar", &RichEdit::VerticalScrollBar,
                                               &RichEdit::SetVerticalScrollBar)
                                      .Color(L"TextColor", &RichEdit::TextColor, &RichEdit::SetTextColor)
                                      .Color(L"BackgroundColor", &RichEdit::BackgroundColor,
                                             &RichEdit::SetBackgroundColor)
                                      .Build();
    return info;
}

RichEdit::RichEdit(Component* owner) : Control(owner) {
    SetBounds(0, 0, 185, 89);
    SetTabStop(true);
}

bool RichEdit::WantsKey(WORD key) {
    if (FReadOnly && (key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE)) return false;
    return Control::WantsKey(key);
}

void RichEdit::CreateParams(Ui::CreateParams& params) {
    Control::CreateParams(params);
    // The library registers the window class, so it must be loaded before a window of that class
    // is created.
    LoadRichEditLibrary();
    params.ClassName = MSFTEDIT_CLASS;
    params.Style |= ES_MULTILINE | ES_AUTOVSCROLL | ES_NOHIDESEL | ES_SAVESEL;
    if (FReadOnly) params.Style |= ES_READONLY;
    // ES_DISABLENOSCROLL greys the scroll bar while the text fits instead of hiding it.
    if (FVerticalScrollBar) params.Style |= WS_VSCROLL | ES_DISABLENOSCROLL;
    if (FBorder) params.ExStyle |= WS_EX_CLIENTEDGE;
}

void RichEdit::HandleCreated() {
    Control::HandleCreated();
    ::SendMessageW(Handle(), EM_SETTEXTMODE, TM_RICHTEXT, 0);
    ApplyColors();
}

void RichEdit::SetReadOnly(bool value) {
    FReadOnly = value;
    // Without a window the field is enough, because CreateParams reads it later.
    if (HandleAllocated()) ::SendMessageW(Handle(), EM_SETREADONLY, value, 0);
}

void RichEdit::SetTextColor(TColor value) {
    FTextColor = value;
    if (HandleAllocated()) ApplyColors();
}

void RichEdit::SetBackgroundColor(TColor value) {
    FBackgroundColor = value;
    if (HandleAllocated()) ApplyColors();
}

void RichEdit::ApplyColors() {
    const HWND window = Handle();
    ::SendMessageW(window, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(ToColorRef(FBackgroundColor)));
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    // Only the colour is masked in, so recolouring existing text leaves bold lines bold.
    format.dwMask = CFM_COLOR;
    format.crTextColor = ToColorRef(FTextColor);
    // The default format colours text added later; SCF_ALL what is there already.
    ::SendMessageW(window, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
    ::SendMessageW(window, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
    ::InvalidateRect(window, nullptr, TRUE);
}

// FReadOnly itself stays unchanged, so ReadOnly() still answers true during the edit. The flag is
// put back on both ways out, also when Edit throws.
template <typename F>
void RichEdit::Editing(F&& Edit) {
    const HWND window = Handle();
    if (FReadOnly) ::SendMessageW(window, EM_SETREADONLY, FALSE, 0);
    try {
        Edit(window);
    } catch (...) {
        if (FReadOnly) ::SendMessageW(window, EM_SETREADONLY, TRUE, 0);
        throw;
    }
    if (FReadOnly) ::SendMessageW(window, EM_SETREADONLY, TRUE, 0);
}

void RichEdit::Clear() {
    Editing([](HWND window) { ::SetWindowTextW(window, L""); });
    ApplyColors();
}

void RichEdit::Append(const std::wstring& text) {
    Editing([&](HWND window) {
        CHARRANGE end{-1, -1};
        ::SendMessageW(window, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
        CHARFORMAT2W format{};
        format.cbSize = sizeof format;
        // Bold is in the mask while dwEffects is 0, which switches it off. Without that, text
        // added after BoldLastLine would take over the bold of its neighbour.
        format.dwMask = CFM_BOLD | CFM_COLOR;
        format.dwEffects = 0;
        format.crTextColor = ToColorRef(FTextColor);
        ::SendMessageW(window, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
        ::SendMessageW(window, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    });
}

void RichEdit::AppendLine(const std::wstring& line) {
    // The first line gets no break before it, so "A" then "B" gives "A\r\nB". An empty line added
    // to an empty box leaves it empty, and the next line again counts as the first.
    const bool empty = ::GetWindowTextLengthW(Handle()) == 0;
    Append(empty ? line : L"\r\n" + line);
}

void RichEdit::BoldLastLine() {
    Editing([&](HWND window) {
        // The control keeps one character per line break, so positions come from the control
        // itself rather than from the "\r\n" text.
        const LRESULT lines = ::SendMessageW(window, EM_GETLINECOUNT, 0, 0);
        const LRESULT start = ::SendMessageW(window, EM_LINEINDEX, static_cast<WPARAM>(lines - 1), 0);
        CHARRANGE last{static_cast<LONG>(start), -1};
        ::SendMessageW(window, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&last));
        CHARFORMAT2W format{};
        format.cbSize = sizeof format;
        format.dwMask = CFM_BOLD;
        format.dwEffects = CFE_BOLD;
        ::SendMessageW(window, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
        // Collapses the selection to the end; ES_NOHIDESEL would otherwise keep the line
        // highlighted even without the focus.
        CHARRANGE end{-1, -1};
        ::SendMessageW(window, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
    });
}

std::wstring RichEdit::PlainText() {
    const HWND window = Handle();
    // Must match the flags and code page of the fetch below: each break counts as two characters
    // here, so the buffer has room for "\r\n".
    GETTEXTLENGTHEX length{GTL_USECRLF | GTL_PRECISE | GTL_NUMCHARS, 1200};
    const LRESULT count = ::SendMessageW(window, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0);
    if (count <= 0) return {};
    // One more character for the terminating null. "A\r\nBC" counts 5, so the buffer holds 6
    // characters and cb is 12 bytes.
    std::wstring text(static_cast<size_t>(count) + 1, L'\0');
    GETTEXTEX get{};
    get.cb = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    get.flags = GT_USECRLF;
    get.codepage = 1200;
    const LRESULT got = ::SendMessageW(window, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get),
                                       reinterpret_cast<LPARAM>(text.data()));
    // Cuts off the terminator, and gives an empty string when nothing was copied.
    text.resize(static_cast<size_t>(got > 0 ? got : 0));
    return text;
}

void RichEdit::CaretToStart() {
    const HWND window = Handle();
    CHARRANGE start{0, 0};
    ::SendMessageW(window, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&start));
    ::SendMessageW(window, EM_SCROLLCARET, 0, 0);
    ::SendMessageW(window, WM_VSCROLL, SB_TOP, 0);
}

bool RichEdit::IsBoldAt(int Index) {
    const HWND window = Handle();
    // The format can only be asked for a selection, so the user's selection is saved, moved to the
    // one character and put back afterwards.
    CHARRANGE saved{};
    ::SendMessageW(window, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&saved));
    CHARRANGE one{Index, Index + 1};
    ::SendMessageW(window, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&one));
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    ::SendMessageW(window, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    ::SendMessageW(window, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&saved));
    // The mask bit tells that the bold state is valid for the selection, the effect bit that it is
    // on. In "A\r\nBC" the B is at Index 2, though PlainText holds it at 3.
    return (format.dwMask & CFM_BOLD) && (format.dwEffects & CFE_BOLD);
}

long RichEdit::DefaultAccessibleRole() { return ROLE_SYSTEM_TEXT; }

long RichEdit::AccessibleState() { return Control::AccessibleState() | (FReadOnly ? STATE_SYSTEM_READONLY : 0); }

}  // namespace Ui
