#include "Vel.Windows.h"
#include "Vel.Instances.h"
#include "Core.Errors.h"
#include "Core.Files.h"
#include "Core.Handles.h"
#include "Core.Strings.h"
#include "TestProcesses.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <thread>

using namespace Vel;
using TestProcesses::FixtureFolder;
using TestProcesses::FixturePath;

namespace {

// Looks at one list without waiting and returns a copy, which stays usable after the list is gone.
std::optional<TProcess> FindPid(DWORD pid) {
    for (auto& p : GetProcessList())
        if (static_cast<DWORD>(p.PID) == pid) return p;
    return std::nullopt;
}

// Polls the process list until pred holds for it (or about 20 s pass).
template <typename Pred>
bool WaitForList(Pred pred) {
    for (int i = 0; i < 200; ++i) {
        // A new list is made for each round and is gone after the call, so pred must copy whatever
        // it wants to keep.
        if (pred(GetProcessList())) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

std::optional<TProcess> FindChild(const std::wstring& module) {
    std::optional<TProcess> found;
    // The parent is checked as well as the name, so a program of the same name started by someone
    // else is not taken. The result is empty if no child shows up within the polling time.
    WaitForList([&](const std::vector<TProcess>& list) {
        for (auto& p : list)
            if (p.Module == module && static_cast<DWORD>(p.ParentPID) == ::GetCurrentProcessId()) found = p;
        return found.has_value();
    });
    return found;
}

bool WaitUntilGone(int32_t pid) {
    return WaitForList([&](const std::vector<TProcess>& list) {
        return std::none_of(list.begin(), list.end(), [&](const TProcess& p) { return p.PID == pid; });
    });
}

std::wstring Quoted(const std::wstring& s) { return L"\"" + s + L"\""; }

std::wstring NewTempFolder(const wchar_t* name) {
    // The ending backslash lets callers append a file name directly; for process 1234, "vel_links"
    // becomes "vel_links_1234\" in the temporary folder.
    const std::wstring folder =
        Core::TempFolder() + name + L"_" + std::to_wstring(::GetCurrentProcessId()) + L"\\";
    Core::ForceDirectories(folder);
    return folder;
}

}  // namespace

TEST(Taskkill, ParametersQuoteThePidAndKillAddsForce) {
    struct Case { int32_t pid; bool force; const wchar_t* expected; };
    // Runs from 0 to the largest signed 32-bit number; force changes nothing but the added /F.
    const Case cases[] = {
        {1234, false, L"/PID \"1234\""},
        {1234, true, L"/PID \"1234\" /F"},
        {0, false, L"/PID \"0\""},
        {2147483647, true, L"/PID \"2147483647\" /F"},
    };
    for (const auto& c : cases) EXPECT_EQ(TaskkillParameters(c.pid, c.force), c.expected) << c.pid << c.force;
}

TEST(ProcessList, ListsTheTestItselfWithItsPath) {
    const auto self = FindPid(::GetCurrentProcessId());
    ASSERT_TRUE(self);
    EXPECT_TRUE(Core::SameText(self->FileName, Core::ModuleFileName())) << self->FileName;
    EXPECT_TRUE(Core::SameText(self->Module, Core::ExtractFileName(Core::ModuleFileName()))) << self->Module;
    EXPECT_GE(self->Threads, 1);
    // Command is a field the list leaves empty.
    EXPECT_TRUE(self->Command.empty());
}

TEST(ProcessList, TheSnapshotOpensNoProcessAndProcessFileNameOpensTheOneAsked) {
    const auto listed = FindPid(::GetCurrentProcessId());
    ASSERT_TRUE(listed);
    const auto snapshot = GetProcessSnapshot();
    const auto self = std::find_if(snapshot.begin(), snapshot.end(),
                                   [](const TProcess& p) { return static_cast<DWORD>(p.PID) == ::GetCurrentProcessId(); });
    ASSERT_NE(self, snapshot.end());
    EXPECT_EQ(self->Module, listed->Module);
    EXPECT_EQ(self->ParentPID, listed->ParentPID);
    EXPECT_TRUE(self->FileName.empty()) << self->FileName;
    EXPECT_TRUE(Core::SameText(ProcessFileName(self->PID), Core::ModuleFileName())) << ProcessFileName(self->PID);
    EXPECT_EQ(ProcessFileName(-4), L"");  // no such process
}

TEST(ProcessList, FindsAStartedProcessByExactModuleNameAndOnlyKillProcessEndsIt) {
    const std::wstring exe = FixturePath(L"sleeper.exe");
    auto sleeper = TestProcesses::Start(Quoted(exe));
    ASSERT_TRUE(sleeper.Process) << "cannot start " << Core::ToUtf8(exe);

    const auto entry = FindPid(sleeper.Id);
    // One look is enough, since a process that has an ID already exists.
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Module, L"sleeper.exe");  // the case the file has: callers compare case-sensitively
    EXPECT_NE(entry->Module, L"SLEEPER.EXE");
    EXPECT_TRUE(Core::SameText(entry->FileName, exe)) << entry->FileName;
    EXPECT_EQ(static_cast<DWORD>(entry->ParentPID), ::GetCurrentProcessId());
    EXPECT_GE(entry->Threads, 1);

    // Closing only asks: a process without windows stays.
    entry->CloseProcess();
    // Waits for the taskkill.exe child to end, because a look at the sleeper before the request
    // was made would prove nothing.
    EXPECT_TRUE(WaitForList([](const std::vector<TProcess>& list) {
        return std::none_of(list.begin(), list.end(), [](const TProcess& p) {
            return p.Module == L"taskkill.exe" && static_cast<DWORD>(p.ParentPID) == ::GetCurrentProcessId();
        });
    }));
    // The time-out is the wanted result: the process handle stays unsignalled, so the sleeper is
    // still running.
    EXPECT_EQ(::WaitForSingleObject(sleeper.Process.Get(), 500), static_cast<DWORD>(WAIT_TIMEOUT));

    entry->KillProcess();  // does not wait: the caller lists again
    // The open handle in sleeper keeps Windows from giving this ID to another process, so a
    // missing ID really means that this one has ended.
    EXPECT_TRUE(WaitUntilGone(entry->PID));
    EXPECT_EQ(::WaitForSingleObject(sleeper.Process.Get(), 5000), WAIT_OBJECT_0);
}

TEST(ShellRun, StartsTheProgramWithItsParameters) {
    // The probe holds the single-instance name of its own path: visible proof that the
    // parameters arrived. A private copy keeps the name apart from other tests' probes.
    const std::wstring folder = NewTempFolder(L"vel_shellrun");
    const std::wstring probe = folder + L"vel_probe.exe";
    ASSERT_TRUE(::CopyFileW(FixturePath(L"vel_probe.exe").c_str(), probe.c_str(), FALSE));
    // Built from the path of the copy, just as the probe builds it from its own path, so the two
    // names meet.
    const std::wstring name = InstanceNameFromPath(probe);
    ShellRun(probe, false, L"instance 0 1", false, folder);
    const auto started = FindChild(L"vel_probe.exe");
    ASSERT_TRUE(started);
    EXPECT_TRUE(Core::SameText(started->FileName, probe)) << started->FileName;
    bool held = false;
    // The probe appears in the process list before it has created its semaphore, so the test tries
    // again for up to about 10 seconds.
    for (int i = 0; i < 100 && !held; ++i) {
        // The handle is closed at the end of each round, so the test does not keep the semaphore
        // alive itself.
        Core::unique_handle semaphore(::OpenSemaphoreW(SYNCHRONIZE, FALSE, name.c_str()));
        held = semaphore.Valid();
        if (!held) ::Sleep(100);
    }
    EXPECT_TRUE(held);
    started->KillProcess();
    // Windows does not delete the file of a running program, so the probe must be gone before its
    // copy and folder are removed.
    EXPECT_TRUE(WaitUntilGone(started->PID));
    ::DeleteFileW(probe.c_str());
    ::RemoveDirectoryW(folder.c_str());
}

TEST(ShellRun, AMissingProgramHasNoEffectAndShowsNoMessage) {
    // A message box here would hang the test until its time-out.
    const auto before = std::chrono::steady_clock::now();
    // Two ways of missing: a full path on an absent drive, and a bare name that has to be searched
    // for.
    EXPECT_NO_THROW(ShellRun(L"Z:\\no\\such\\folder\\program.exe", true, L"-x", false, {}));
    EXPECT_NO_THROW(ShellRun(L"no_such_program_anywhere", false, {}, true, {}));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(20));
}

TEST(Elevation, OverrideDecidesUntilCleared) {
    // Read before any override is set, to compare with once the override has been cleared.
    const bool system = ::IsUserAnAdmin() != FALSE;
    SetAdministratorOverride(false);
    EXPECT_FALSE(IsAdministrator());
    SetAdministratorOverride(true);
    EXPECT_TRUE(IsAdministrator());
    // Clearing also matters beyond this test, since the override belongs to no object and would
    // still hold for later calls in the process.
    SetAdministratorOverride(std::nullopt);
    EXPECT_EQ(IsAdministrator(), system);
}

namespace {

// The version the system records: major/minor numbers where present (Windows 10 and later),
// else the "6.1"-style text.
float RecordedVersion() {
    const wchar_t* key = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
    auto number = [&](const wchar_t* name, DWORD& value) {
        // Goes in as the room available and comes back as the number of bytes written.
        DWORD size = sizeof(value);
        return ::RegGetValueW(HKEY_LOCAL_MACHINE, key, name, RRF_RT_REG_DWORD, nullptr, &value, &size) == ERROR_SUCCESS;
    };
    DWORD major = 0, minor = 0;
    // The numbers are tried first because the text value stays at 6.3 on Windows 10 and later.
    // Major 10 and minor 0 give 10.0.
    if (number(L"CurrentMajorVersionNumber", major) && number(L"CurrentMinorVersionNumber", minor))
        return static_cast<float>(major) + static_cast<float>(minor) / 10.0f;
    wchar_t text[64] = {};
    DWORD size = sizeof(text);
    // A negative result makes the ASSERT_GT in the version test stop there.
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, key, L"CurrentVersion", RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS)
        return -1;
    return std::wcstof(text, nullptr);
}

}  // namespace

TEST(WindowsVersion, IsTheVersionTheSystemRecords) {
    const float recorded = RecordedVersion();
    ASSERT_GT(recorded, 0.0f);
    // Compared with a small tolerance, because 6.1 may be built by adding 1 / 10 or read from
    // text, and the last bits can differ.
    EXPECT_FLOAT_EQ(WindowsVersion(), recorded);
    EXPECT_GE(WindowsVersion(), 6.0f);
}

TEST(WindowsVersion, ReportsTenOnWindows10) {
    // Wine decides the version per program through AppDefaults; the probe runs as Windows 10.
    const std::wstring key = L"Software\\Wine\\AppDefaults\\vel_probe.exe";
    Core::unique_hkey appKey;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, appKey.Put(), nullptr),
              ERROR_SUCCESS);
    // An array, so that sizeof includes the ending zero that REG_SZ data should carry: 6
    // characters, 12 bytes.
    const wchar_t win10[] = L"win10";
    ::RegSetValueExW(appKey.Get(), L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(win10), sizeof(win10));
    // Closed here so that no handle is open on the key when it is deleted below.
    appKey.Reset();
    const auto asWin10 = TestProcesses::RunCaptured(Quoted(FixturePath(L"vel_probe.exe")) + L" version");
    ::RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());
    // Checked only after the key has been deleted, so a failed start does not leave the setting
    // behind.
    ASSERT_TRUE(asWin10.Started);
    // The probe returns ten times the version as its exit code, so 10.0 becomes 100.
    EXPECT_EQ(asWin10.ExitCode, 100u);

    const auto asPrefix = TestProcesses::RunCaptured(Quoted(FixturePath(L"vel_probe.exe")) + L" version");
    // With the setting gone the probe sees the ordinary version. Rounding is needed because 6.1
    // has no exact float, and a plain cast could cut 60.999 down to 60 instead of 61.
    EXPECT_EQ(asPrefix.ExitCode, static_cast<DWORD>(std::lround(RecordedVersion() * 10)));
}

TEST(CurrentUser, IsTheLogonNameOfTheEnvironment) {
    wchar_t expected[256] = {};
    ASSERT_GT(::GetEnvironmentVariableW(L"USERNAME", expected, 256), 0u);
    const std::wstring name = GetCurrentUserName();
    EXPECT_EQ(name, expected);
    // Guards against the ending zero being counted as part of the name.
    EXPECT_EQ(name.find(L'\0'), std::wstring::npos);
}

namespace {

struct LinkContents {
    std::wstring Path, Arguments, Description, WorkingDirectory;
};

// The caller must keep COM open around this call, as the test does with its ComScope. If the link
// cannot be created or loaded, the fields stay empty and the comparisons report it.
LinkContents ReadLink(const std::wstring& file) {
    Core::ComPtr<IShellLinkW> link;
    LinkContents result;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.PutVoid())))
        return result;
    auto persist = link.As<IPersistFile>();
    if (!persist || FAILED(persist->Load(file.c_str(), STGM_READ))) return result;
    wchar_t buffer[1024];
    // Emptied before each call, so that one which writes nothing yields an empty field and not the
    // text of the call before.
    buffer[0] = 0;
    // The raw form returns the path as stored, with any environment variables left unexpanded.
    link->GetPath(buffer, 1024, nullptr, SLGP_RAWPATH);
    result.Path = buffer;
    buffer[0] = 0;
    link->GetArguments(buffer, 1024);
    result.Arguments = buffer;
    buffer[0] = 0;
    link->GetDescription(buffer, 1024);
    result.Description = buffer;
    buffer[0] = 0;
    link->GetWorkingDirectory(buffer, 1024);
    result.WorkingDirectory = buffer;
    return result;
}

}  // namespace

TEST(ShellLink, WritesTargetArgumentsDescriptionAndTheTargetsFolder) {
    Core::ComScope com;
    const std::wstring folder = NewTempFolder(L"vel_links");
    const std::wstring target = FixturePath(L"sleeper.exe");
    const std::wstring link = folder + L"Fennik Grab.lnk";

    CreateShellLink(target, link, L"Grabs the screen", L"-start \"C:\\x y\"");
    auto read = ReadLink(link);
    EXPECT_TRUE(Core::SameText(read.Path, target)) << read.Path;
    EXPECT_EQ(read.Arguments, L"-start \"C:\\x y\"");
    EXPECT_EQ(read.Description, L"Grabs the screen");
    // The working folder is expected without its ending backslash.
    EXPECT_TRUE(Core::SameText(read.WorkingDirectory, Core::ExcludeTrailingPathDelimiter(FixtureFolder())))
        << read.WorkingDirectory;

    // An existing shortcut is overwritten.
    CreateShellLink(target, link, L"Second", L"");
    read = ReadLink(link);
    EXPECT_EQ(read.Description, L"Second");
    // Empty arguments have to replace the first ones, not leave them in place.
    EXPECT_EQ(read.Arguments, L"");

    // A missing folder fails silently.
    const std::wstring lost = folder + L"missing\\Fennik Grab.lnk";
    EXPECT_NO_THROW(CreateShellLink(target, lost, L"d", L"a"));
    EXPECT_FALSE(Core::FileExists(lost));

    ::DeleteFileW(link.c_str());
    ::RemoveDirectoryW(folder.c_str());
}

TEST(IconLocation, SplitsOnTheLastCommaOfTheFileNamePart) {
    struct Case { const wchar_t* location; const wchar_t* path; int index; };
    // What follows the last comma counts as an index only if it is a signed or plain decimal
    // number once spaces are removed: ", - 3 " gives -3. Otherwise the comma stays in the path and
    // the index is 0, as with ",x" and ",0x10".
    const Case cases[] = {
        {L"C:\\App\\app.exe,2", L"C:\\App\\app.exe", 2},
        {L"C:\\App\\app.exe, 2", L"C:\\App\\app.exe", 2},
        {L"C:\\App\\app.exe, - 3 ", L"C:\\App\\app.exe", -3},     // every space goes before reading
        {L"C:\\App\\app.exe,+4", L"C:\\App\\app.exe", 4},
        {L"C:\\App\\app.exe,x", L"C:\\App\\app.exe,x", 0},
        {L"C:\\App\\app.exe,", L"C:\\App\\app.exe,", 0},
        {L"C:\\App\\app.exe,0x10", L"C:\\App\\app.exe,0x10", 0},
        {L"C:\\App\\app.exe", L"C:\\App\\app.exe", 0},
        {L"C:\\My,Folder\\app.exe", L"C:\\My,Folder\\app.exe", 0},  // a comma in a folder is no split
        {L"C:\\My,Folder\\app.exe,7", L"C:\\My,Folder\\app.exe", 7},
        {L"C:\\App\\a,b.exe,1", L"C:\\App\\a,b.exe", 1},
        {L"app.dll,-5", L"app.dll", -5},
        {L"", L"", 0},
    };
    for (const auto& c : cases) {
        // Neither starting value occurs among the expected results, so an output left unwritten is
        // noticed.
        std::wstring path = L"untouched";
        int index = 99;
        ParseIconLocation(c.location, path, index);
        EXPECT_EQ(path, c.path) << Core::ToUtf8(c.location);
        EXPECT_EQ(index, c.index) << Core::ToUtf8(c.location);
    }
}

TEST(IconLocation, AnExistingFileIsTakenWholeEvenWithACommaInItsName) {
    const std::wstring folder = NewTempFolder(L"vel_icons");
    const std::wstring file = folder + L"icons,3";
    // The file has to exist for this case: by the splitting rule alone, the name "icons,3" would
    // give "icons" and index 3.
    Core::WriteFileBytes(file, "x");
    std::wstring path;
    int index = 99;
    ParseIconLocation(file, path, index);
    EXPECT_EQ(path, file);
    EXPECT_EQ(index, 0);
    ::DeleteFileW(file.c_str());
    ::RemoveDirectoryW(folder.c_str());
}

namespace {

std::wstring SystemFile(const wchar_t* name) {
    wchar_t folder[MAX_PATH];
    ::GetSystemDirectoryW(folder, MAX_PATH);
    return Core::IncludeTrailingPathDelimiter(folder) + name;
}

// The colour pixels of an icon, for telling two icons apart.
std::string IconPixels(HICON icon) {
    ICONINFO info = {};
    // GetIconInfo hands over two new bitmaps that the caller must delete, which happens in the
    // branches below.
    if (!::GetIconInfo(icon, &info)) return {};
    std::string bits;
    if (info.hbmColor) {
        BITMAP bm = {};
        ::GetObjectW(info.hbmColor, sizeof(bm), &bm);
        // Bytes per row times rows: a 32 x 32 icon with 4 bytes per pixel takes 128 * 32 = 4096
        // bytes.
        bits.resize(static_cast<size_t>(bm.bmWidthBytes) * bm.bmHeight);
        ::GetBitmapBits(info.hbmColor, static_cast<LONG>(bits.size()), bits.data());
        ::DeleteObject(info.hbmColor);
    }
    // A black-and-white icon has only this bitmap, so it is deleted outside the colour branch.
    if (info.hbmMask) ::DeleteObject(info.hbmMask);
    return bits;
}

}  // namespace

TEST(AssociatedIcon, LoadsTheNumberedIconAndANegativeNumberMeansTheFirst) {
    const std::wstring dll = SystemFile(L"shell32.dll");
    // With -1, ExtractIconW returns the number of icons in place of a handle. It must be above 3,
    // because indexes start at 0 and index 3 is used below.
    ASSERT_GT(::ExtractIconW(::GetModuleHandleW(nullptr), dll.c_str(), static_cast<UINT>(-1)), reinterpret_cast<HICON>(3))
        << "shell32.dll should hold several icons";
    Core::unique_hicon first(::ExtractIconW(::GetModuleHandleW(nullptr), dll.c_str(), 0));
    Core::unique_hicon third(::ExtractIconW(::GetModuleHandleW(nullptr), dll.c_str(), 3));
    ASSERT_TRUE(first && third);
    // If the two icons looked alike, the comparisons below could not show which one was loaded.
    ASSERT_NE(IconPixels(first.Get()), IconPixels(third.Get()));

    Core::unique_hicon icon;
    // The same holder serves all three loads, so each must replace the icon of the one before.
    ASSERT_TRUE(LoadAssociatedIcon(dll + L",3", icon));
    EXPECT_EQ(IconPixels(icon.Get()), IconPixels(third.Get()));
    ASSERT_TRUE(LoadAssociatedIcon(dll + L", -5", icon));
    EXPECT_EQ(IconPixels(icon.Get()), IconPixels(first.Get()));
    ASSERT_TRUE(LoadAssociatedIcon(dll, icon));
    EXPECT_EQ(IconPixels(icon.Get()), IconPixels(first.Get()));
}

TEST(AssociatedIcon, AMissingFileLeavesTheIconAlone) {
    // Copied because LoadIconW returns a shared icon, which must not be destroyed, while the
    // holder destroys what it owns.
    Core::unique_hicon icon(::CopyIcon(::LoadIconW(nullptr, IDI_APPLICATION)));
    ASSERT_TRUE(icon);
    const HICON before = icon.Get();
    EXPECT_FALSE(LoadAssociatedIcon(L"C:\\no\\such\\app.exe,1", icon));
    EXPECT_FALSE(LoadAssociatedIcon(L"", icon));
    // Comparing handles shows that the failed loads neither replaced nor emptied the holder.
    EXPECT_EQ(icon.Get(), before);
}

TEST(ProcessIcon, ComesFromTheExecutableAndNeedsAnExistingFile) {
    TProcess process;
    EXPECT_FALSE(process.GetIcon());  // no FileName: the process could not be opened
    process.FileName = L"C:\\no\\such\\app.exe";
    EXPECT_FALSE(process.GetIcon());
    // Only FileName is filled in, so the icon has to come from the path and needs no running
    // process.
    process.FileName = SystemFile(L"shell32.dll");
    auto icon = process.GetIcon();
    ASSERT_TRUE(icon);
    Core::unique_hicon first(::ExtractIconW(::GetModuleHandleW(nullptr), process.FileName.c_str(), 0));
    EXPECT_EQ(IconPixels(icon.Get()), IconPixels(first.Get()));
    // A program without icons of its own still gets the shell's icon for programs.
    process.FileName = FixturePath(L"sleeper.exe");
    EXPECT_TRUE(process.GetIcon());
}
