// Where an installation's time goes: the export and extraction steps of the installer, one at a time,
// with the runtime's own code (Core.Files, Core.Zip), on a payload archive.
// Usage (under Wine): profile_extract.exe <program.zip> <work folder>
// Built and run by bench/run_benchmark.py --profile.
#include "Core.Errors.h"
#include "Core.Files.h"
#include "Core.Handles.h"
#include "Core.Zip.h"
#include <windows.h>
#include <cstdio>
#include <string>

namespace {

// Seconds on the performance counter. The zero point is arbitrary, so only the difference of two
// calls means something.
double Now() {
    LARGE_INTEGER counter, frequency;
    ::QueryPerformanceCounter(&counter);
    ::QueryPerformanceFrequency(&frequency);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Runs the action on the calling thread and prints its wall time. The time is taken before printf
// runs, so console output is not counted; an action that throws leaves no line.
template <typename F>
void Step(const char* name, F&& action) {
    const double start = Now();
    action();
    std::printf("%-44s %8.3f s\n", name, Now() - start);
    // Piped output is buffered: flushing gets each finished step out before the next, possibly
    // long, one starts.
    std::fflush(stdout);
}

// Works depth first, because RemoveDirectoryW takes only an empty folder. Results are ignored, so
// a folder that is not there yet is no error.
void RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    Core::unique_find find(::FindFirstFileW((folder + L"\\*").c_str(), &data));
    if (find) {
        do {
            const std::wstring name = data.cFileName;
            // Following these two entries would recurse into the same folder again or climb out of
            // it.
            if (name == L"." || name == L"..") continue;
            const std::wstring path = folder + L"\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path);
            else
                ::DeleteFileW(path.c_str());
        } while (::FindNextFileW(find.Get(), &data));
    }
    // The open search holds a handle on the folder, which must be closed before the folder can go.
    find.Reset();
    ::RemoveDirectoryW(folder.c_str());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: profile_extract <program.zip> <work folder>\n");
        return 1;
    }
    const std::wstring source = argv[1], work = Core::ExcludeTrailingPathDelimiter(argv[2]);
    const std::wstring copy = work + L"\\program.zip", target = work + L"\\extracted";
    try {
        Core::ForceDirectories(work);
        // Leftovers of an earlier run would turn file creation into overwriting and change the
        // times.
        RemoveTree(target);
        // The installer writes its mapped resource to disk in one write; a mapped file stands in for it.
        const std::string bytes = Core::ReadFileBytes(source);
        std::printf("payload archive: %.1f MiB\n", static_cast<double>(bytes.size()) / (1 << 20));
        Step("export: write the archive in one write", [&] { Core::WriteFileBytes(copy, bytes); });

        // Declared outside the steps because the later ones read from the same opened archive.
        Core::ZipReader zip;
        Step("open: map the archive, read the directory", [&] { zip = Core::ZipReader::FromFile(copy); });
        std::printf("entries: %zu\n", zip.Entries().size());
        Step("read every page of the mapped archive", [&] {
            Core::unique_file file(::CreateFileW(copy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                                 FILE_ATTRIBUTE_NORMAL, nullptr));
            Core::unique_handle mapping(::CreateFileMappingW(file.Get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
            Core::unique_view view(::MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, 0));
            // volatile keeps the compiler from dropping reads whose sum nobody uses. One byte per
            // 4096 touches each page: 10000 bytes give reads at 0, 4096 and 8192.
            volatile unsigned sum = 0;
            const auto* p = static_cast<const unsigned char*>(view.Get());
            for (size_t i = 0; i < bytes.size(); i += 4096) sum = sum + p[i];
        });
        // Sizes are compared strictly, so the first of equals wins: 5, 9, 9 picks index 1.
        Step("decode the largest entry", [&] {
            size_t largest = 0;
            for (size_t i = 0; i < zip.Entries().size(); ++i)
                if (zip.Entries()[i].Size > zip.Entries()[largest].Size) largest = i;
            (void)zip.Read(largest);
        });
        // The decoded bytes are discarded, which leaves out the cost of writing files.
        Step("decode only: inflate and CRC every entry", [&] {
            for (size_t i = 0; i < zip.Entries().size(); ++i)
                if (!zip.Entries()[i].IsDirectory()) (void)zip.Read(i);
        });
        Step("files only: create every file empty", [&] {
            for (const auto& entry : zip.Entries()) {
                if (entry.IsDirectory()) continue;
                std::wstring path = target + L"\\" + entry.Name;
                // Entry names may use zip's forward slashes: "a/b.txt" ends up as "a\b.txt" below
                // the target.
                for (auto& c : path)
                    if (c == L'/') c = L'\\';
                Core::ForceDirectories(Core::ExtractFileDir(path));
                Core::unique_file file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                                     FILE_ATTRIBUTE_NORMAL, nullptr));
            }
        });
        // Clears the empty files, so that the first extraction creates its files and only the
        // second meets existing ones.
        RemoveTree(target);
        Step("extract: the installer's extraction", [&] { zip.ExtractAll(target); });
        Step("extract again over existing files", [&] { zip.ExtractAll(target); });
        // Windows does not delete a file that is still mapped, so the reader lets go of the
        // archive first.
        zip = Core::ZipReader();
        Step("delete the archive", [&] { ::DeleteFileW(copy.c_str()); });
        Step("delete the extracted tree", [&] { RemoveTree(target); });
    } catch (const Core::Exception& e) {
        std::fprintf(stderr, "failed: %ls\n", e.Message().c_str());
        return 2;
    }
    return 0;
}
