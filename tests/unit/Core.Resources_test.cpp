// Resources of the running program, read in place and from the program's file: this test program carries
// the wizard's cover picture as its RCDATA resource "COVER".
#include "Core.Resources.h"
#include "Core.Files.h"
#include "Core.Handles.h"
#include "Core.Strings.h"
#include <gtest/gtest.h>
#include <windows.h>

namespace {

// The picture as the build read it (Wine maps the Unix root to Z:).
std::string CoverFile() { return Core::ReadFileBytes(L"Z:" + Core::ReplaceAll(Core::FromUtf8(VELS_COVER_FILE), L"/", L"\\")); }

// A file in the temporary folder, deleted at the end.
struct ScratchFile {
    std::wstring Path = Core::TempFolder() + L"vels_resources_" + std::to_wstring(::GetCurrentProcessId()) + L".bin";
    Core::unique_file Handle{::CreateFileW(Path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                           FILE_ATTRIBUTE_NORMAL, nullptr)};
    ~ScratchFile() {
        Handle.Reset();
        ::DeleteFileW(Path.c_str());
    }
};

TEST(Resources, AResourceIsFoundInPlaceAndInTheProgramsFile) {
    const std::string_view cover = Core::ResourceBytes(L"COVER");
    EXPECT_EQ(cover, CoverFile());
    const auto found = Core::FindResourceBytes(MAKEINTRESOURCEW(10), L"COVER");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->data(), cover.data());
    EXPECT_FALSE(Core::FindResourceBytes(MAKEINTRESOURCEW(10), L"NO_SUCH_RESOURCE"));
    EXPECT_TRUE(Core::NumberedResources(MAKEINTRESOURCEW(3)).empty()) << "this program has no icon";

    // The same bytes at the offset the headers give, read from the file.
    const std::optional<uint64_t> offset = Core::ResourceFileOffset(cover);
    ASSERT_TRUE(offset);
    const std::string program = Core::ReadFileBytes(Core::ModuleFileName());
    ASSERT_LE(*offset + cover.size(), program.size());
    EXPECT_EQ(program.substr(static_cast<size_t>(*offset), cover.size()), cover);
    // Bytes that are not the program's have no place in its file.
    const std::string elsewhere(cover);
    EXPECT_FALSE(Core::ResourceFileOffset(elsewhere));
}

TEST(Resources, ARangeOfAFileIsCopiedOrTheCopySaysItCouldNot) {
    const std::string_view cover = Core::ResourceBytes(L"COVER");
    const uint64_t offset = *Core::ResourceFileOffset(cover);
    {
        ScratchFile out;
        ASSERT_TRUE(out.Handle);
        EXPECT_TRUE(Core::TryCopyFileRange(Core::ModuleFileName(), offset, cover.size(), out.Handle.Get(), out.Path));
        out.Handle.Reset();
        EXPECT_EQ(Core::ReadFileBytes(out.Path), cover);
    }
    struct Case {
        const char* Name;
        std::wstring Source;
        uint64_t Offset, Size;
    };
    const Case refused[] = {
        {"missing source", Core::TempFolder() + L"vels_no_such_file.bin", 0, 10},
        {"range past the end", Core::ModuleFileName(), offset, uint64_t{1} << 40},
    };
    for (const Case& c : refused) {
        ScratchFile out;
        EXPECT_FALSE(Core::TryCopyFileRange(c.Source, c.Offset, c.Size, out.Handle.Get(), out.Path)) << c.Name;
    }
}

}  // namespace
