/*
 * Detects whether the same executable is already running, by creating a named semaphore and seeing
 * whether the name existed. One static guard holds the name, the handles and the answer, so
 * InitSingleInstance has to run before HasOtherInstance. The first instance can also publish its
 * process identifier and window in shared memory, which later instances map. Releasing the guard,
 * explicitly or at static destruction, drops everything together.
 */
#include "Vel.Instances.h"
#include "Core.Errors.h"
#include "Core.Files.h"
#include "Core.Handles.h"
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Vel {

namespace {

// The shared block "mem_appinfo_" + instance name, 13 bytes, packed, little-endian.
#pragma pack(push, 1)
struct TAppInfoBlock {
    uint8_t Written;      // 1 once the fields below hold the first instance's data
    uint32_t ProcessId;   // the first instance's process identifier
    uint64_t MainWindow;  // its main window handle, widened to 64 bits
};
#pragma pack(pop)
// Packing gives 1 + 4 + 8 = 13 bytes. With natural alignment ProcessId would sit at offset 4 and
// the size would be 16, so processes built differently could disagree on the layout.
static_assert(sizeof(TAppInfoBlock) == 13);
static_assert(offsetof(TAppInfoBlock, ProcessId) == 1);
static_assert(offsetof(TAppInfoBlock, MainWindow) == 5);

// A longer name is cut: with 150 characters the cut starts at 150 - 100 - 1 = 49 and takes 49 to
// 148. At 101, the shortest name cut, it starts at 0, so the subtraction cannot wrap.
constexpr size_t MaxNameLength = 100;

struct TGuard {
    std::wstring Name;
    bool SetUp = false;
    bool Running = false;
    Core::unique_handle Semaphore;
    Core::unique_handle Mapping;
    Core::unique_view View;

    void Release() noexcept {
        if (SetUp) {
            SetUp = false;
            Running = false;
            Semaphore.Reset();
        }
        // The view goes before its mapping. These resets stand outside the test and do no harm
        // when nothing was mapped.
        View.Reset();
        Mapping.Reset();
        Name.clear();
    }
    ~TGuard() { Release(); }
};

TGuard Guard;

}  // namespace

std::wstring InstanceNameFromPath(std::wstring_view Path) {
    std::wstring name;
    name.reserve(Path.size());
    // "C:\Apps\Tool.exe" becomes "C_Apps_Tool_exe". Backslashes must go because Windows reserves
    // them in kernel object names for the namespace prefix.
    for (const wchar_t c : Path) {
        if (c == L':') continue;
        name.push_back(c == L'.' || c == L'\\' ? L'_' : c);
    }
    // Deliberately the 100 characters that end before the last one, so names stay as they always were.
    if (name.size() > MaxNameLength) name = name.substr(name.size() - MaxNameLength - 1, MaxNameLength);
    return name;
}

std::wstring GetInstanceName() {
    if (Guard.Name.empty()) Guard.Name = InstanceNameFromPath(Core::ModuleFileName());
    return Guard.Name;
}

void InitSingleInstance(bool UseAppInfo, bool Publish, HWND MainWindow) {
    Guard.Release();  // a second set-up must not find its own semaphore
    const std::wstring name = GetInstanceName();
    const HANDLE semaphore = ::CreateSemaphoreW(nullptr, 0, 1, name.c_str());
    // Read at once, before another call, such as closing a handle, can overwrite it.
    const DWORD error = ::GetLastError();
    Guard.Semaphore.Reset(semaphore);
    // A successful create still reports ERROR_ALREADY_EXISTS when it opened an existing semaphore.
    // If creation fails, no other instance is reported.
    Guard.Running = semaphore != nullptr && error == ERROR_ALREADY_EXISTS;
    Guard.SetUp = true;
    if (!UseAppInfo) return;

    const std::wstring blockName = L"mem_appinfo_" + name;
    if (!Guard.Running) {
        Guard.Mapping.Reset(::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                                 sizeof(TAppInfoBlock), blockName.c_str()));
        if (Guard.Mapping) Guard.View.Reset(::MapViewOfFile(Guard.Mapping.Get(), FILE_MAP_WRITE, 0, 0, sizeof(TAppInfoBlock)));
    } else {
        Guard.Mapping.Reset(::OpenFileMappingW(FILE_MAP_READ, FALSE, blockName.c_str()));
        if (Guard.Mapping) Guard.View.Reset(::MapViewOfFile(Guard.Mapping.Get(), FILE_MAP_READ, 0, 0, sizeof(TAppInfoBlock)));
    }
    if (!Guard.View || !Publish || Guard.Running) return;

    // A new pagefile-backed mapping starts zeroed, so Written stays 0 until this copy, or for good
    // without Publish.
    TAppInfoBlock block = {};
    block.Written = 1;
    block.ProcessId = ::GetCurrentProcessId();
    block.MainWindow = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(MainWindow));
    std::memcpy(Guard.View.Get(), &block, sizeof(block));
}

bool HasOtherInstance() {
    if (!Guard.SetUp) throw Core::Exception(L"Semaphore is not created.");
    return Guard.Running;
}

void ReleaseSingleInstance() { Guard.Release(); }

}  // namespace Vel
