#include "Vel.Instances.h"
#include "Core.Errors.h"
#include "Core.Files.h"
#include "Core.Handles.h"
#include "Core.Strings.h"
#include "TestProcesses.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>

using namespace Vel;
using TestProcesses::FixturePath;

namespace {

bool SemaphoreExists(const std::wstring& name) {
    Core::unique_handle semaphore(::OpenSemaphoreW(SYNCHRONIZE, FALSE, name.c_str()));
    return semaphore.Valid();
}

// The 13 bytes of a shared block, read through a mapping of our own; empty when there is none.
std::string ReadBlock(const std::wstring& instanceName) {
    Core::unique_handle mapping(::OpenFileMappingW(FILE_MAP_READ, FALSE, (L"mem_appinfo_" + instanceName).c_str()));
    if (!mapping) return {};
    Core::unique_view view(::MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, 13));
    if (!view) return {};
    return std::string(static_cast<const char*>(view.Get()), 13);
}

// Little-endian reads at a byte offset, independent of any struct layout.
uint64_t ReadLE(const std::string& bytes, size_t offset, size_t size) {
    uint64_t value = 0;
    for (size_t i = 0; i < size; ++i) value |= static_cast<uint64_t>(static_cast<uint8_t>(bytes[offset + i])) << (8 * i);
    return value;
}

// Each test starts from a guard that is not set up.
class SingleInstance : public ::testing::Test {
protected:
    void SetUp() override { ReleaseSingleInstance(); }
    void TearDown() override { ReleaseSingleInstance(); }
};

}  // namespace

TEST(InstanceName, ReplacesDotsAndBackslashesAndDropsColonsOnly) {
    struct Case { const wchar_t* path; const wchar_t* name; };
    const Case cases[] = {
        {L"C:\\Apps\\Setup.exe", L"C_Apps_Setup_exe"},
        {L"C:\\a.b\\c.exe", L"C_a_b_c_exe"},
        {L"D:\\Mein Ordner\\Setup (1)/x.EXE", L"D_Mein Ordner_Setup (1)/x_EXE"},  // case and other characters stay
        {L"\\\\server\\share\\S\u00E9tup.exe", L"__server_share_S\u00E9tup_exe"},
        {L"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(InstanceNameFromPath(c.path), c.name) << Core::ToUtf8(c.path);
}

TEST(InstanceName, LongNamesKeepTheHundredCharactersBeforeTheLast) {
    // Distinct characters so that any other window would show.
    std::wstring transformed;
    for (int i = 0; i < 130; ++i) transformed.push_back(static_cast<wchar_t>(L'\u0100' + i));
    EXPECT_EQ(InstanceNameFromPath(transformed), transformed.substr(29, 100));  // positions 30 to 129, from 1

    EXPECT_EQ(InstanceNameFromPath(transformed.substr(0, 100)), transformed.substr(0, 100));
    EXPECT_EQ(InstanceNameFromPath(transformed.substr(0, 101)), transformed.substr(0, 100));

    // Length counts after the transformation: 104 characters with 4 colons is 100 and stays whole.
    const std::wstring withColons = L"C:::" + transformed.substr(0, 99) + L":";
    EXPECT_EQ(InstanceNameFromPath(withColons), L"C" + transformed.substr(0, 99));
}

TEST_F(SingleInstance, HasOtherInstanceBeforeSetUpRaises) {
    try {
        HasOtherInstance();
        FAIL() << "no error before InitSingleInstance";
    } catch (const Core::Exception& e) {
        EXPECT_EQ(e.Message(), L"Semaphore is not created.");
    }
}

TEST_F(SingleInstance, TheFirstInstanceHoldsTheSemaphoreUntilReleased) {
    const std::wstring name = GetInstanceName();
    EXPECT_EQ(name, InstanceNameFromPath(Core::ModuleFileName()));
    ASSERT_FALSE(SemaphoreExists(name));

    InitSingleInstance(false, true);
    EXPECT_FALSE(HasOtherInstance());
    EXPECT_TRUE(SemaphoreExists(name));
    EXPECT_EQ(ReadBlock(name), "");  // no shared block without UseAppInfo

    ReleaseSingleInstance();
    EXPECT_FALSE(SemaphoreExists(name));
    EXPECT_THROW(HasOtherInstance(), Core::Exception);
}

TEST_F(SingleInstance, ANameAlreadyHeldMeansAnotherInstance) {
    // Named objects are shared by every process of the session: a handle held here stands for
    // another process holding it (the cross-process case is below).
    Core::unique_handle other(::CreateSemaphoreW(nullptr, 0, 1, GetInstanceName().c_str()));
    ASSERT_TRUE(other);
    InitSingleInstance(false, true);
    EXPECT_TRUE(HasOtherInstance());

    // Setting up again does not count the guard's own semaphore.
    other.Reset();
    InitSingleInstance(false, true);
    EXPECT_FALSE(HasOtherInstance());
}

TEST_F(SingleInstance, ANameTakenByAnotherKindOfObjectCountsAsTheOnlyInstance) {
    Core::unique_handle event(::CreateEventW(nullptr, TRUE, FALSE, GetInstanceName().c_str()));
    ASSERT_TRUE(event);
    EXPECT_NO_THROW(InitSingleInstance(false, true));
    EXPECT_FALSE(HasOtherInstance());
}

TEST_F(SingleInstance, TheFirstInstancePublishesItsProcessAndWindow) {
    const auto window = reinterpret_cast<HWND>(static_cast<uintptr_t>(0xFEDCBA9876543210ull));
    InitSingleInstance(true, true, window);
    const std::string block = ReadBlock(GetInstanceName());
    ASSERT_EQ(block.size(), 13u);
    EXPECT_EQ(block[0], 1);
    EXPECT_EQ(ReadLE(block, 1, 4), ::GetCurrentProcessId());
    EXPECT_EQ(ReadLE(block, 5, 8), 0xFEDCBA9876543210ull);

    ReleaseSingleInstance();
    EXPECT_EQ(ReadBlock(InstanceNameFromPath(Core::ModuleFileName())), "");  // gone with the guard

    InitSingleInstance(true, false, window);  // block without publishing
    EXPECT_EQ(ReadBlock(GetInstanceName()), std::string(13, '\0'));
}

TEST(SingleInstanceProcesses, ASecondStartOfTheSameFileSeesTheFirstAndACopyDoesNot) {
    const std::wstring probe = FixturePath(L"vel_probe.exe");
    const std::wstring name = InstanceNameFromPath(probe);
    ASSERT_FALSE(SemaphoreExists(name));

    auto first = TestProcesses::Start(L"\"" + probe + L"\" instance 1 1");
    ASSERT_TRUE(first.Process);
    for (int i = 0; i < 100 && ReadBlock(name).empty(); ++i) ::Sleep(100);
    ASSERT_TRUE(SemaphoreExists(name));
    const std::string block = ReadBlock(name);
    ASSERT_EQ(block.size(), 13u);
    EXPECT_EQ(block[0], 1);
    EXPECT_EQ(ReadLE(block, 1, 4), first.Id);
    EXPECT_EQ(ReadLE(block, 5, 8), 0x0000123456789ABCull);

    // The second instance sees the first and leaves the published block alone.
    auto second = TestProcesses::Start(L"\"" + probe + L"\" instance 1 0");
    EXPECT_EQ(second.Wait(), 1u);
    EXPECT_EQ(ReadLE(ReadBlock(name), 1, 4), first.Id);

    // The same file under another folder is another instance name.
    const std::wstring folder = Core::TempFolder() + L"vel_copy_" + std::to_wstring(::GetCurrentProcessId()) + L"\\";
    Core::ForceDirectories(folder);
    const std::wstring copy = folder + L"vel_probe.exe";
    ASSERT_TRUE(::CopyFileW(probe.c_str(), copy.c_str(), FALSE));
    EXPECT_EQ(TestProcesses::Start(L"\"" + copy + L"\" instance 0 0").Wait(), 0u);
    ::DeleteFileW(copy.c_str());
    ::RemoveDirectoryW(folder.c_str());

    // The semaphore goes with the last process holding it.
    ::TerminateProcess(first.Process.Get(), 0);
    first.Wait();
    EXPECT_FALSE(SemaphoreExists(name));
    EXPECT_EQ(TestProcesses::Start(L"\"" + probe + L"\" instance 0 0").Wait(), 0u);
}
