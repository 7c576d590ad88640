#pragma once
// Native stand-in for the COM declarations that Core.Handles.h names (see windows.h beside this file).
#include "windows.h"

struct GUID {
    uint32_t Data1;
    uint16_t Data2, Data3;
    uint8_t Data4[8];
};
// No COM interface is ever asked for in the native build.
#define __uuidof(type) (GUID{})
#define COINIT_APARTMENTTHREADED 0x2u

inline HRESULT CoInitializeEx(LPVOID, DWORD) { return static_cast<HRESULT>(0x80004001u); }  // E_NOTIMPL
inline void CoUninitialize() {}
