#include "Vel.FolderPicker.h"
#include "TestLinks.h"
#include <gtest/gtest.h>
#include <windows.h>

using TestLinks::ScratchFolder;

// The picker opens at the deepest folder of the typed path that exists, so a half-typed or not yet
// made install folder still opens near where the user was going.
TEST(VelFolderPicker, OpensAtTheNearestExistingFolderOfTheTypedPath) {
    ScratchFolder scratch(L"picker");
    ::CreateDirectoryW((scratch / L"Apps").c_str(), nullptr);
    const struct {
        std::wstring path, expected;
    } cases[] = {
        {scratch / L"Apps", scratch / L"Apps"},
        {scratch / L"Apps\\", scratch / L"Apps"},
        {scratch / L"Apps\\Fennik Grab\\bin", scratch / L"Apps"},
        {scratch / L"Missing\\Deeper", scratch.Path()},
        {L"C:\\", L"C:\\"},
        {L"C:", L"C:\\"},
        {L"C:\\no-such-folder-anywhere\\x", L"C:\\"},
        {L"Q:\\not\\a\\drive", L""},
        {L"relative\\folder", L""},
        {L"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(Vel::NearestExistingFolder(c.path), c.expected) << c.path;
}
