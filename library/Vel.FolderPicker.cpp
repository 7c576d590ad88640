/*
 * Lets the user choose a folder through the shell's file-open dialog switched to folder mode. The
 * start path is first cut back to a folder that exists, since it may name one not yet created. The
 * COM scope is declared before the interface pointers, so they are destroyed before it. Cancelling
 * and failing to get a result both come back as an empty optional.
 */
#include "Vel.FolderPicker.h"
#include "Core.Files.h"
#include "Core.Handles.h"
#include <shlobj.h>
#include <shobjidl.h>

namespace Vel {

std::wstring NearestExistingFolder(const std::wstring& path) {
    std::wstring folder = path;
    while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    while (!folder.empty()) {
        // "C:" alone would name the drive's current folder: its root is meant.
        if (folder.size() == 2 && folder[1] == L':')
            return Core::DirectoryExists(folder + L"\\") ? folder + L"\\" : std::wstring();
        if (Core::DirectoryExists(folder)) return folder;
        const size_t slash = folder.find_last_of(L'\\');
        if (slash == std::wstring::npos) break;
        // Drops the last part with its backslash: "C:\Apps\New" becomes "C:\Apps", then "C:",
        // which the drive test above settles.
        folder.resize(slash);
    }
    return {};
}

std::optional<std::wstring> PickFolder(HWND owner, const std::wstring& title, const std::wstring& startFolder) {
    Core::ComScope com;
    Core::ComPtr<IFileOpenDialog> dialog;
    if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                  dialog.PutVoid())))
        return std::nullopt;
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    // Folders of the file system only: a library or "This PC" has no path to install into.
    dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR);
    if (!title.empty()) dialog->SetTitle(title.c_str());
    if (const std::wstring start = NearestExistingFolder(startFolder); !start.empty()) {
        Core::ComPtr<IShellItem> item;
        // Failing here is no error: the dialog then opens without a start folder set.
        if (SUCCEEDED(::SHCreateItemFromParsingName(start.c_str(), nullptr, IID_IShellItem, item.PutVoid())))
            dialog->SetFolder(item.Get());
    }
    if (FAILED(dialog->Show(owner))) return std::nullopt;  // cancelled, or no dialog
    Core::ComPtr<IShellItem> result;
    if (FAILED(dialog->GetResult(result.Put()))) return std::nullopt;
    PWSTR path = nullptr;
    if (FAILED(result->GetDisplayName(SIGDN_FILESYSPATH, &path)) || !path) return std::nullopt;
    // Copied before the shell's buffer is freed, which is the caller's duty after GetDisplayName.
    std::wstring chosen = path;
    ::CoTaskMemFree(path);
    return chosen;
}

}  // namespace Vel
