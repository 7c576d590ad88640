#pragma once
// One move-only owner for every kind of Windows handle, plus a COM pointer.
// Each handle kind is a one-line alias: its closer and the value that means "none".
#include <windows.h>
#include <objbase.h>
#include <utility>

namespace Core {

// Traits give the closer and the value that means "none" (a function, since INVALID_HANDLE_VALUE
// is not a constant expression).
template <typename T, auto Close>
struct NullIsInvalid {
    static T Invalid() noexcept { return T{}; }
    static void Free(T value) noexcept { Close(value); }
};
template <auto Close>
struct MinusOneIsInvalid {
    static HANDLE Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void Free(HANDLE value) noexcept { Close(value); }
};

template <typename T, typename Traits>
class UniqueHandle {
public:
    UniqueHandle() noexcept = default;
    explicit UniqueHandle(T value) noexcept : FValue(value) {}
    ~UniqueHandle() { Reset(); }
    UniqueHandle(UniqueHandle&& other) noexcept : FValue(other.Release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    T Get() const noexcept { return FValue; }
    bool Valid() const noexcept { return FValue != Traits::Invalid(); }
    explicit operator bool() const noexcept { return Valid(); }
    T Release() noexcept { return std::exchange(FValue, Traits::Invalid()); }
    void Reset() noexcept { Reset(Traits::Invalid()); }
    void Reset(T value) noexcept {
        T old = std::exchange(FValue, value);
        if (old != Traits::Invalid()) Traits::Free(old);
    }
    // For APIs that fill a handle through an out-parameter.
    T* Put() noexcept { Reset(); return &FValue; }

private:
    T FValue = Traits::Invalid();
};

namespace Detail {
inline void CloseKernelHandle(HANDLE h) noexcept { ::CloseHandle(h); }
inline void CloseRegKey(HKEY h) noexcept { ::RegCloseKey(h); }
inline void CloseFind(HANDLE h) noexcept { ::FindClose(h); }
inline void UnmapView(void* p) noexcept { ::UnmapViewOfFile(p); }
inline void UnloadLibrary(HMODULE h) noexcept { ::FreeLibrary(h); }
inline void DestroyIconHandle(HICON h) noexcept { ::DestroyIcon(h); }
inline void DeleteGdiObject(HGDIOBJ h) noexcept { ::DeleteObject(h); }
inline void DeleteMemoryDC(HDC h) noexcept { ::DeleteDC(h); }
}  // namespace Detail

using unique_handle = UniqueHandle<HANDLE, NullIsInvalid<HANDLE, Detail::CloseKernelHandle>>;
// File, snapshot and find handles use INVALID_HANDLE_VALUE for "none".
using unique_file = UniqueHandle<HANDLE, MinusOneIsInvalid<Detail::CloseKernelHandle>>;
using unique_find = UniqueHandle<HANDLE, MinusOneIsInvalid<Detail::CloseFind>>;
using unique_hkey = UniqueHandle<HKEY, NullIsInvalid<HKEY, Detail::CloseRegKey>>;
using unique_view = UniqueHandle<void*, NullIsInvalid<void*, Detail::UnmapView>>;
using unique_module = UniqueHandle<HMODULE, NullIsInvalid<HMODULE, Detail::UnloadLibrary>>;
using unique_hicon = UniqueHandle<HICON, NullIsInvalid<HICON, Detail::DestroyIconHandle>>;
// GDI objects (never while selected into a DC) and memory DCs from CreateCompatibleDC.
using unique_hfont = UniqueHandle<HFONT, NullIsInvalid<HFONT, Detail::DeleteGdiObject>>;
using unique_hpen = UniqueHandle<HPEN, NullIsInvalid<HPEN, Detail::DeleteGdiObject>>;
using unique_hbrush = UniqueHandle<HBRUSH, NullIsInvalid<HBRUSH, Detail::DeleteGdiObject>>;
using unique_hbitmap = UniqueHandle<HBITMAP, NullIsInvalid<HBITMAP, Detail::DeleteGdiObject>>;
using unique_hdc = UniqueHandle<HDC, NullIsInvalid<HDC, Detail::DeleteMemoryDC>>;

// Move-only owner of one COM interface reference.
template <typename I>
class ComPtr {
public:
    ComPtr() noexcept = default;
    ~ComPtr() { Reset(); }
    ComPtr(ComPtr&& other) noexcept : FPtr(std::exchange(other.FPtr, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) { Reset(); FPtr = std::exchange(other.FPtr, nullptr); }
        return *this;
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;

    I* Get() const noexcept { return FPtr; }
    I* operator->() const noexcept { return FPtr; }
    explicit operator bool() const noexcept { return FPtr != nullptr; }
    I** Put() noexcept { Reset(); return &FPtr; }
    void** PutVoid() noexcept { return reinterpret_cast<void**>(Put()); }
    void Reset() noexcept { if (FPtr) { FPtr->Release(); FPtr = nullptr; } }

    template <typename J>
    ComPtr<J> As() const noexcept {
        ComPtr<J> result;
        if (FPtr) FPtr->QueryInterface(__uuidof(J), result.PutVoid());
        return result;
    }

private:
    I* FPtr = nullptr;
};

// CoInitializeEx / CoUninitialize paired for one scope.
class ComScope {
public:
    ComScope() noexcept : FResult(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComScope() { if (SUCCEEDED(FResult)) ::CoUninitialize(); }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
private:
    HRESULT FResult;
};

// Runs a callable when the scope ends.
template <typename F>
class ScopeExit {
public:
    explicit ScopeExit(F f) noexcept : FAction(std::move(f)) {}
    ~ScopeExit() { if (FArmed) FAction(); }
    void Dismiss() noexcept { FArmed = false; }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
private:
    F FAction;
    bool FArmed = true;
};

}  // namespace Core
