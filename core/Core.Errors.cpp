#include "Core.Errors.h"
#include "Core.Strings.h"

namespace Core {

// FMessage is declared before FNarrow, so it is already filled when the UTF-8 copy is made from
// it.
Exception::Exception(std::wstring message) : FMessage(std::move(message)), FNarrow(ToUtf8(FMessage)) {}

std::wstring SysErrorMessage(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
        reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length ? std::wstring(buffer, length) : std::wstring();
    if (buffer) ::LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
    if (text.empty()) text = L"System error " + DecimalText(code);
    return text;
}

void RaiseLastOSError() { RaiseOSError(::GetLastError()); }

void RaiseOSError(DWORD code, const std::wstring& context) {
    std::wstring message = SysErrorMessage(code);
    if (!context.empty()) message = context + L": " + message;
    throw EOSError(code, message);
}

}  // namespace Core
