/*
 * Two conversions, a case mapper and an ordinal comparison do real work on caller-supplied
 * buffers, and the rest are fixed answers with the signatures the callers expect. A call that
 * would create, open or read something usually goes through NativeShim::Unavailable, which records
 * the error code for GetLastError, and then returns the failure value that suits its return type:
 * FALSE, 0, a null pointer or INVALID_HANDLE_VALUE. Release calls report success instead, so
 * cleanup after a failed open stays quiet. Functions and state are inline, so several sources can
 * include this and still share one error code per thread.
 */
#pragma once
// Native (Linux) stand-in for the Windows declarations that the parser sources include, so that the
// fuzzers build the very same sources with clang and the sanitizers. Only what those sources name is
// here. Text conversion and case-insensitive comparison work; everything that would reach the file
// system, the registry, resources or the process fails with ERROR_CALL_NOT_IMPLEMENTED, since the
// parsers under test only read memory.
//
// wchar_t has 32 bits here: a wide string holds one UTF-16 code unit per element, as on Windows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cwchar>

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = unsigned int;
using ULONG = uint32_t;
using LONG = int32_t;
using LONGLONG = int64_t;
using BOOL = int;
using HRESULT = int32_t;
using WCHAR = wchar_t;
using LPCWSTR = const wchar_t*;
using LPWSTR = wchar_t*;
using LPCSTR = const char*;
using LPSTR = char*;
using LPVOID = void*;
using LPCVOID = const void*;
using LONG_PTR = intptr_t;
using ULONG_PTR = uintptr_t;
using HANDLE = void*;
using HGLOBAL = void*;
using HLOCAL = void*;
using HGDIOBJ = void*;
// Each handle kind points to its own incomplete struct, so the compiler rejects an HFONT where an
// HICON is expected. HANDLE and HGDIOBJ are plain void*, which is why DeleteObject takes any of
// the drawing handles without a cast.
struct HKEY__;
struct HINSTANCE__;
struct HICON__;
struct HFONT__;
struct HPEN__;
struct HBRUSH__;
struct HBITMAP__;
struct HDC__;
struct HRSRC__;
using HKEY = HKEY__*;
using HMODULE = HINSTANCE__*;
using HICON = HICON__*;
using HFONT = HFONT__*;
using HPEN = HPEN__*;
using HBRUSH = HBRUSH__*;
using HBITMAP = HBITMAP__*;
using HDC = HDC__*;
using HRSRC = HRSRC__*;

// Both views share the same eight bytes. On a little-endian machine LowPart is the low half of
// QuadPart, so code may fill one view and read the other.
union LARGE_INTEGER {
    struct { DWORD LowPart; LONG HighPart; } u;
    LONGLONG QuadPart;
};
struct FILETIME { DWORD dwLowDateTime, dwHighDateTime; };
struct SECURITY_ATTRIBUTES;
struct FILE_ALLOCATION_INFO { LARGE_INTEGER AllocationSize; };
enum FILE_INFO_BY_HANDLE_CLASS { FileAllocationInfo = 5 };

#define TRUE 1
#define FALSE 0
#define MAX_PATH 260
// This is all bits set, not null, so a null test does not detect a failed CreateFileW.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))
#define INVALID_FILE_ATTRIBUTES (static_cast<DWORD>(-1))
// HRESULT is signed, so the top bit decides: 0x80004001 becomes negative and counts as FAILED,
// while 0 and positive codes count as SUCCEEDED.
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)
// A resource name can be a number carried in the pointer itself. MAKEINTRESOURCEW(10) gives a
// pointer of value 10, and 10 >> 16 is 0, so it is recognised as a number and must not be
// dereferenced.
#define IS_INTRESOURCE(p) ((reinterpret_cast<uintptr_t>(p) >> 16) == 0)
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(static_cast<WORD>(i))))

#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_WRITE_FAULT 29L
#define ERROR_CALL_NOT_IMPLEMENTED 120L
#define ERROR_ALREADY_EXISTS 183L

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x1u
#define FILE_SHARE_WRITE 0x2u
#define FILE_SHARE_DELETE 0x4u
#define DUPLICATE_SAME_ACCESS 0x2u
#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define FILE_ATTRIBUTE_READONLY 0x1u
#define FILE_ATTRIBUTE_DIRECTORY 0x10u
#define FILE_ATTRIBUTE_NORMAL 0x80u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u
#define PAGE_READONLY 0x02u
#define FILE_MAP_READ 0x4u

#define CP_UTF8 65001u
#define LOCALE_NAME_USER_DEFAULT nullptr
#define LOCALE_NAME_MAX_LENGTH 85
#define LCMAP_LOWERCASE 0x100u
#define LCMAP_UPPERCASE 0x200u
#define LCMAP_LINGUISTIC_CASING 0x01000000u
// Equality is 2, not 0: compare with CSTR_EQUAL, or subtract 2 to get a negative, zero or positive
// order.
#define CSTR_LESS_THAN 1
#define CSTR_EQUAL 2
#define CSTR_GREATER_THAN 3
#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x100u
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x200u
#define FORMAT_MESSAGE_FROM_SYSTEM 0x1000u

namespace NativeShim {

// Successful calls do not clear this, so it is meaningful only straight after a call that reported
// failure.
inline thread_local DWORD LastError = 0;

// Returns FALSE so that functions whose failure value is 0 can fail in one expression. Those that
// fail with a pointer or a special value call it for the error code and return their own value.
inline BOOL Unavailable() {
    LastError = ERROR_CALL_NOT_IMPLEMENTED;
    return FALSE;
}

constexpr char32_t Replacement = 0xFFFD;

// One code point from UTF-16 code units (a lone surrogate becomes U+FFFD, as Windows converts it).
inline char32_t NextCodePoint(const wchar_t* text, int size, int& i) {
    // The index moves on before any test, so a caller looping on it always makes progress. A
    // negative wchar_t turns into a value above 0x10FFFF here and ends up as Replacement.
    const char32_t unit = static_cast<char32_t>(text[i++]);
    if (unit >= 0xD800 && unit <= 0xDBFF && i < size) {
        const char32_t low = static_cast<char32_t>(text[i]);
        if (low >= 0xDC00 && low <= 0xDFFF) {
            // The second unit is consumed only when it completes a pair. Otherwise it stays for
            // the next call, so a high surrogate followed by 'A' gives U+FFFD and then 'A'.
            ++i;
            return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
    }
    // A single element from 0x10000 to 0x10FFFF passes through as a code point, which is possible
    // only because wchar_t is wide enough here.
    if ((unit >= 0xD800 && unit <= 0xDFFF) || unit > 0x10FFFF) return Replacement;
    return unit;
}

// Folds towards upper case, which matters for order as well as equality: '_' (0x5F) lies between
// the two alphabets, so 'a' sorts before it once folded to 0x41.
inline char32_t AsciiFolded(char32_t c) { return c >= U'a' && c <= U'z' ? c - 32 : c; }

}  // namespace NativeShim

inline DWORD GetLastError() { return NativeShim::LastError; }
inline void SetLastError(DWORD code) { NativeShim::LastError = code; }

// The code page and flags are ignored and the output is UTF-8. The size must be a real count: -1
// for a terminated string converts nothing and returns 0. No terminator is added.
inline int WideCharToMultiByte(UINT, DWORD, LPCWSTR text, int size, LPSTR out, int capacity, LPCSTR, BOOL*) {
    int needed = 0;
    for (int i = 0; i < size;) {
        const char32_t c = NativeShim::NextCodePoint(text, size, i);
        char bytes[4];
        int n;
        if (c < 0x80) { bytes[0] = static_cast<char>(c); n = 1; }
        else if (c < 0x800) { bytes[0] = static_cast<char>(0xC0 | c >> 6); bytes[1] = static_cast<char>(0x80 | (c & 0x3F)); n = 2; }
        else if (c < 0x10000) {
            // U+20AC, for example, splits into 0xE2, 0x82, 0xAC: the top four bits, then two
            // groups of six.
            bytes[0] = static_cast<char>(0xE0 | c >> 12); bytes[1] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
            bytes[2] = static_cast<char>(0x80 | (c & 0x3F)); n = 3;
        } else {
            bytes[0] = static_cast<char>(0xF0 | c >> 18); bytes[1] = static_cast<char>(0x80 | (c >> 12 & 0x3F));
            bytes[2] = static_cast<char>(0x80 | (c >> 6 & 0x3F)); bytes[3] = static_cast<char>(0x80 | (c & 0x3F)); n = 4;
        }
        // With a null buffer this only measures, so callers can ask for the length, allocate and
        // call again. A character that does not fit whole fails the call with 0, though earlier
        // characters are already written.
        if (out) {
            if (needed + n > capacity) return 0;
            for (int k = 0; k < n; ++k) out[needed + k] = bytes[k];
        }
        needed += n;
    }
    return needed;
}

// UTF-8 to UTF-16 code units; malformed sequences become U+FFFD.
inline int MultiByteToWideChar(UINT, DWORD, LPCSTR text, int size, LPWSTR out, int capacity) {
    int needed = 0;
    // Counts units even when there is no buffer or no room left, so one loop serves both measuring
    // and writing; the overflow is reported after the loop.
    auto put = [&](char32_t c) {
        if (out && needed < capacity) out[needed] = static_cast<wchar_t>(c);
        ++needed;
    };
    for (int i = 0; i < size;) {
        const auto lead = static_cast<uint8_t>(text[i]);
        // The lead byte gives the number of continuation bytes; -1 marks one that cannot start a
        // sequence, such as a stray 0x80 or 0xFF.
        int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
        char32_t c = extra == 0 ? lead : extra == 1 ? (lead & 0x1F) : extra == 2 ? (lead & 0x0F) : (lead & 0x07);
        int k = 1;
        // Stops at the first byte that is not a continuation, so k ends as the number of bytes
        // used, including the lead.
        for (; extra > 0 && k <= extra && i + k < size && (static_cast<uint8_t>(text[i + k]) & 0xC0) == 0x80; ++k)
            c = c << 6 | (static_cast<uint8_t>(text[i + k]) & 0x3F);
        const char32_t lowest[] = {0, 0x80, 0x800, 0x10000};
        // The test for a negative count must come first, because extra indexes lowest. The table
        // rejects overlong forms: 0xC0 0x80 decodes to 0, below the 0x80 that two bytes must
        // reach.
        if (extra < 0 || k != extra + 1 || c < lowest[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            put(NativeShim::Replacement);
            // Skips only the bytes that belonged to the broken sequence. In 0xE2 0x82 0x41, k is
            // 2, so one U+FFFD is written and 'A' is still read.
            i += extra < 0 ? 1 : k;
            continue;
        }
        i += k;
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600 after the subtraction: the upper ten bits give 0xD83D and the
            // lower ten 0xDE00.
            put(0xD800 + ((c - 0x10000) >> 10));
            put(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            put(c);
        }
    }
    if (out && needed > capacity) return 0;
    return needed;
}

// ASCII case mapping only: the parsers never depend on linguistic casing.
inline int LCMapStringEx(LPCWSTR, DWORD flags, LPCWSTR text, int size, LPWSTR out, int capacity, void*, void*, long) {
    // Mapping is one unit to one unit, so the required length equals the input length.
    if (!out) return size;
    if (capacity < size) return 0;
    for (int i = 0; i < size; ++i) {
        wchar_t c = text[i];
        if ((flags & LCMAP_LOWERCASE) && c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c + 32);
        if ((flags & LCMAP_UPPERCASE) && c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - 32);
        out[i] = c;
    }
    return size;
}

inline int CompareStringOrdinal(LPCWSTR a, int aSize, LPCWSTR b, int bSize, BOOL ignoreCase) {
    for (int i = 0; i < aSize && i < bSize; ++i) {
        char32_t x = static_cast<char32_t>(a[i]), y = static_cast<char32_t>(b[i]);
        if (ignoreCase) { x = NativeShim::AsciiFolded(x); y = NativeShim::AsciiFolded(y); }
        if (x != y) return x < y ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
    }
    // When one text is a prefix of the other, the shorter sorts first: "ab" against "abc" gives
    // CSTR_LESS_THAN.
    return aSize == bSize ? CSTR_EQUAL : aSize < bSize ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
}

// No message is produced and the output pointer is not written, so a caller must handle 0 before
// using its buffer.
inline DWORD FormatMessageW(DWORD, LPCVOID, DWORD, DWORD, LPWSTR, DWORD, void*) { return 0; }
inline HLOCAL LocalFree(HLOCAL memory) { std::free(memory); return nullptr; }

// These leave LastError alone, so closing handles after a failure does not hide its cause.
inline BOOL CloseHandle(HANDLE) { return TRUE; }
inline LONG RegCloseKey(HKEY) { return ERROR_SUCCESS; }
inline BOOL FindClose(HANDLE) { return TRUE; }
inline BOOL UnmapViewOfFile(LPCVOID) { return TRUE; }
inline BOOL FreeLibrary(HMODULE) { return TRUE; }
inline BOOL DestroyIcon(HICON) { return TRUE; }
inline BOOL DeleteObject(HGDIOBJ) { return TRUE; }
inline BOOL DeleteDC(HDC) { return TRUE; }

inline HANDLE CreateFileW(LPCWSTR, DWORD, DWORD, SECURITY_ATTRIBUTES*, DWORD, DWORD, HANDLE) {
    NativeShim::Unavailable();
    return INVALID_HANDLE_VALUE;
}
inline BOOL GetFileSizeEx(HANDLE, LARGE_INTEGER*) { return NativeShim::Unavailable(); }
inline HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)); }
inline BOOL DuplicateHandle(HANDLE, HANDLE, HANDLE, HANDLE*, DWORD, BOOL, DWORD) { return NativeShim::Unavailable(); }
inline HANDLE CreateFileMappingW(HANDLE, SECURITY_ATTRIBUTES*, DWORD, DWORD, DWORD, LPCWSTR) {
    NativeShim::Unavailable();
    return nullptr;
}
inline LPVOID MapViewOfFile(HANDLE, DWORD, DWORD, DWORD, size_t) {
    NativeShim::Unavailable();
    return nullptr;
}
inline BOOL ReadFile(HANDLE, LPVOID, DWORD, DWORD*, void*) { return NativeShim::Unavailable(); }
#define FILE_BEGIN 0u
inline BOOL SetFilePointerEx(HANDLE, LARGE_INTEGER, LARGE_INTEGER*, DWORD) { return NativeShim::Unavailable(); }
inline BOOL WriteFile(HANDLE, LPCVOID, DWORD, DWORD*, void*) { return NativeShim::Unavailable(); }
inline BOOL SetFileInformationByHandle(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD) { return NativeShim::Unavailable(); }
inline BOOL SetFileTime(HANDLE, const FILETIME*, const FILETIME*, const FILETIME*) { return NativeShim::Unavailable(); }
inline BOOL DosDateTimeToFileTime(WORD, WORD, FILETIME*) { return NativeShim::Unavailable(); }
inline BOOL LocalFileTimeToFileTime(const FILETIME*, FILETIME*) { return NativeShim::Unavailable(); }
inline BOOL DeleteFileW(LPCWSTR) { return NativeShim::Unavailable(); }
inline BOOL CreateDirectoryW(LPCWSTR, SECURITY_ATTRIBUTES*) { return NativeShim::Unavailable(); }
// Zero would look like a file with no attributes set, so failure needs this separate value.
inline DWORD GetFileAttributesW(LPCWSTR) {
    NativeShim::Unavailable();
    return INVALID_FILE_ATTRIBUTES;
}
inline DWORD GetFullPathNameW(LPCWSTR, DWORD, LPWSTR, LPWSTR*) { return static_cast<DWORD>(NativeShim::Unavailable()); }
inline DWORD GetModuleFileNameW(HMODULE, LPWSTR, DWORD) { return static_cast<DWORD>(NativeShim::Unavailable()); }
inline DWORD GetEnvironmentVariableW(LPCWSTR, LPWSTR, DWORD) { return static_cast<DWORD>(NativeShim::Unavailable()); }
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x2
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x4
inline BOOL GetModuleHandleExW(DWORD, LPCWSTR, HMODULE*) { return NativeShim::Unavailable(); }
inline HMODULE GetModuleHandleW(LPCWSTR) {
    NativeShim::Unavailable();
    return nullptr;
}
// The headers of a loaded program, as far as the resource lookup reads them (no program is loaded here).
struct IMAGE_DOS_HEADER { LONG e_lfanew; };
// These structs hold only the fields named, so their offsets differ from the real headers and they
// cannot be laid over the bytes of a program file.
struct IMAGE_FILE_HEADER { WORD NumberOfSections; };
struct IMAGE_OPTIONAL_HEADER { DWORD SizeOfImage; };
struct IMAGE_NT_HEADERS { IMAGE_FILE_HEADER FileHeader; IMAGE_OPTIONAL_HEADER OptionalHeader; };
struct IMAGE_SECTION_HEADER {
    union { DWORD VirtualSize; } Misc;
    DWORD VirtualAddress, SizeOfRawData, PointerToRawData;
};
inline const IMAGE_SECTION_HEADER* IMAGE_FIRST_SECTION(const IMAGE_NT_HEADERS*) { return nullptr; }
inline DWORD GetTempPathW(DWORD, LPWSTR) { return static_cast<DWORD>(NativeShim::Unavailable()); }
// Returns an empty, writable string rather than null, so a caller can read up to the terminator.
inline LPWSTR GetCommandLineW() {
    static wchar_t empty[1] = {};
    return empty;
}
inline int GetUserDefaultLocaleName(LPWSTR, int) { return NativeShim::Unavailable(); }

inline HRSRC FindResourceW(HMODULE, LPCWSTR, LPCWSTR) {
    NativeShim::Unavailable();
    return nullptr;
}
inline HRSRC FindResourceExW(HMODULE, LPCWSTR, LPCWSTR, WORD) {
    NativeShim::Unavailable();
    return nullptr;
}
using ENUMRESLANGPROCW = BOOL (*)(HMODULE, LPCWSTR, LPCWSTR, WORD, LONG_PTR);
using ENUMRESNAMEPROCW = BOOL (*)(HMODULE, LPCWSTR, LPWSTR, LONG_PTR);
// The callback is not called, so whatever a caller collects through it stays as it was.
inline BOOL EnumResourceLanguagesW(HMODULE, LPCWSTR, LPCWSTR, ENUMRESLANGPROCW, LONG_PTR) { return NativeShim::Unavailable(); }
inline BOOL EnumResourceNamesW(HMODULE, LPCWSTR, ENUMRESNAMEPROCW, LONG_PTR) { return NativeShim::Unavailable(); }
// These three fail without setting an error code, so one recorded by an earlier FindResourceW is
// kept.
inline HGLOBAL LoadResource(HMODULE, HRSRC) { return nullptr; }
inline LPVOID LockResource(HGLOBAL) { return nullptr; }
inline DWORD SizeofResource(HMODULE, HRSRC) { return 0; }
