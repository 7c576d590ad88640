#pragma once
// The one error convention of the project: exceptions derived from Core::Exception,
// carrying a UTF-16 message. Windows failures carry their error code.
#include <windows.h>
#include <exception>
#include <string>

namespace Core {

class Exception : public std::exception {
public:
    explicit Exception(std::wstring message);
    const std::wstring& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FNarrow.c_str(); }
private:
    std::wstring FMessage;
    std::string FNarrow;
};

// A text that is not the number (or value) it should be.
class EConvertError : public Exception { using Exception::Exception; };

// A Windows call failed; Code is the Windows error code.
class EOSError : public Exception {
public:
    EOSError(DWORD code, std::wstring message) : Exception(std::move(message)), FCode(code) {}
    DWORD Code() const noexcept { return FCode; }
private:
    DWORD FCode;
};

// Reading or writing a file or a console failed.
class EInOutError : public EOSError { using EOSError::EOSError; };

// A registry call failed.
class ERegistryError : public EOSError { using EOSError::EOSError; };

// A COM call failed; the code is the HRESULT.
class EComError : public Exception {
public:
    EComError(HRESULT code, std::wstring message) : Exception(std::move(message)), FCode(code) {}
    HRESULT Code() const noexcept { return FCode; }
private:
    HRESULT FCode;
};

// The system's text for a Windows error code, without the trailing line break.
std::wstring SysErrorMessage(DWORD code);

// Throws EOSError for GetLastError() (or the given code), with the system's text.
[[noreturn]] void RaiseLastOSError();
[[noreturn]] void RaiseOSError(DWORD code, const std::wstring& context = {});

}  // namespace Core
