#include "Vel.SafeDelete.h"
#include "Core.Errors.h"
#include "Core.Files.h"
#include "Core.Handles.h"
#include "Core.Strings.h"
#include "Vel.Files.h"
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace Vel {

namespace {

bool IsDelimiter(wchar_t c) { return c == L'\\' || c == L'/'; }

// "\\?\C:\x" -> "C:\x", "\\?\UNC\srv\share" -> "\\srv\share".
std::wstring WithoutExtendedPrefix(const std::wstring& path) {
    // The UNC form has to be tested before the shorter prefix: cutting only four characters from
    // "\\?\UNC\srv\share" would leave "UNC\srv\share", which reads as a relative path.
    if (Core::StartsText(L"\\\\?\\UNC\\", path)) return L"\\\\" + path.substr(8);
    if (path.rfind(L"\\\\?\\", 0) == 0 || path.rfind(L"\\??\\", 0) == 0) return path.substr(4);
    return path;
}

bool IsDriveAbsolute(const std::wstring& path) {
    // Setting bit 0x20 folds 'A'..'Z' onto 'a'..'z', so one range test covers both cases. The
    // delimiter is required because "C:" and "C:x" depend on the current directory of that drive.
    return path.size() >= 3 && ((path[0] | 0x20) >= L'a' && (path[0] | 0x20) <= L'z') && path[1] == L':' &&
           IsDelimiter(path[2]);
}

// \\server\share\..., but not the device namespaces \\.\ and \\?\.
bool IsUncAbsolute(const std::wstring& path) {
    return path.size() >= 3 && IsDelimiter(path[0]) && IsDelimiter(path[1]) && path[2] != L'.' && path[2] != L'?' &&
           !IsDelimiter(path[2]);
}

// A drive root loses its delimiter too: "C:\" becomes "C:", which is the form IsRoot looks for.
std::wstring TrimDelimiters(std::wstring path) {
    while (!path.empty() && IsDelimiter(path.back())) path.pop_back();
    return path;
}

std::wstring FullPath(const std::wstring& path) {
    std::wstring buffer(MAX_PATH, L'\0');
    while (true) {
        // The result has two meanings: the length without the terminator when the buffer was large
        // enough, otherwise the size needed with it. A path of 300 characters returns 301 for the
        // first buffer of 260; the second round returns 300, which is below 301 and ends the loop.
        const DWORD n = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
        if (n == 0) return {};
        if (n < buffer.size()) { buffer.resize(n); return buffer; }
        buffer.resize(n);
    }
}

std::wstring LongPath(const std::wstring& path) {
    std::wstring buffer(MAX_PATH, L'\0');
    while (true) {
        // This call looks the names up on disk, so it fails for a path that does not exist. The
        // empty result is then dropped by Spellings.
        const DWORD n = ::GetLongPathNameW(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) { buffer.resize(n); return buffer; }
        buffer.resize(n);
    }
}

// Where an existing path finally leads, every link on the way followed.
std::wstring FinalPath(const std::wstring& path) {
    // Access 0 is enough to ask for the name and works on files that others have open. Backup
    // semantics are needed to open a folder at all, and without the reparse-point flag the open
    // goes through links to their target.
    Core::unique_file handle(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle) return {};
    std::wstring buffer(MAX_PATH, L'\0');
    while (true) {
        const DWORD n = ::GetFinalPathNameByHandleW(handle.Get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) return {};
        if (n < buffer.size()) { buffer.resize(n); return WithoutExtendedPrefix(buffer); }
        buffer.resize(n);
    }
}

// The comparable spellings of an absolute path: full, long and final form, no trailing delimiter.
std::vector<std::wstring> Spellings(const std::wstring& path) {
    std::vector<std::wstring> forms;
    const std::wstring full = FullPath(path);
    // No spelling at all means the path could not be resolved; IsProtectedFolder takes that as
    // protected and SamePlace as no match.
    if (full.empty()) return forms;
    forms.push_back(TrimDelimiters(full));
    // Generated 8.3 names always carry a '~'; asking for the long form is slow, so only then.
    const std::wstring longForm = full.find(L'~') != std::wstring::npos ? LongPath(full) : std::wstring();
    for (const std::wstring& other : {longForm, FinalPath(full)}) {
        const std::wstring form = TrimDelimiters(other);
        // The full form stays at the front and is the only one compared here. A long or final form
        // that could not be found is empty and left out.
        if (!form.empty() && !Core::SameText(form, forms.front())) forms.push_back(form);
    }
    return forms;
}

// "C:" (a drive root without its delimiter), "\\server" or "\\server\share".
bool IsRoot(const std::wstring& form) {
    if (form.size() == 2 && form[1] == L':') return true;
    if (form.size() > 2 && IsDelimiter(form[0]) && IsDelimiter(form[1])) {
        // Counts the delimiters after the leading pair: "\\server" has none and "\\server\share"
        // has one, so both are roots, while "\\server\share\x" has two and is not. Forms must
        // arrive trimmed, or a trailing delimiter would be counted as well.
        int separators = 0;
        for (size_t i = 2; i < form.size(); ++i)
            if (IsDelimiter(form[i])) ++separators;
        return separators <= 1;
    }
    return false;
}

// The known folders' paths, asked on a thread of their own from construction on: they take longest to
// ask for (the shell's DLL, then a registry walk for each, about 0.4 ms under Wine), and the other
// protected folders are looked at meanwhile. Paths() waits for them; a failure there is raised, since a
// folder left out would not be guarded.
class KnownFolderQuery {
public:
    KnownFolderQuery() {
        try {
            FThread = std::thread([this] { Ask(); });
        } catch (const std::system_error&) {
            Ask();  // no thread to be had: in turn
        }
    }
    ~KnownFolderQuery() { if (FThread.joinable()) FThread.join(); }
    KnownFolderQuery(const KnownFolderQuery&) = delete;
    KnownFolderQuery& operator=(const KnownFolderQuery&) = delete;

    const std::vector<std::wstring>& Paths() {
        if (FThread.joinable()) FThread.join();
        if (FFailure) std::rethrow_exception(FFailure);
        return FPaths;
    }

private:
    void Ask() {
        static const KNOWNFOLDERID* const known[] = {
            &FOLDERID_Windows, &FOLDERID_System, &FOLDERID_SystemX86, &FOLDERID_Fonts, &FOLDERID_ProgramFiles,
            &FOLDERID_ProgramFilesX86, &FOLDERID_ProgramFilesX64, &FOLDERID_ProgramFilesCommon,
            &FOLDERID_UserProfiles, &FOLDERID_Profile, &FOLDERID_Desktop, &FOLDERID_Documents, &FOLDERID_Downloads,
            &FOLDERID_Music, &FOLDERID_Pictures, &FOLDERID_Videos, &FOLDERID_Favorites, &FOLDERID_SavedGames,
            &FOLDERID_RoamingAppData, &FOLDERID_LocalAppData, &FOLDERID_LocalAppDataLow, &FOLDERID_ProgramData,
            &FOLDERID_Public, &FOLDERID_PublicDesktop, &FOLDERID_PublicDocuments, &FOLDERID_StartMenu,
            &FOLDERID_Programs, &FOLDERID_Startup, &FOLDERID_CommonStartMenu, &FOLDERID_CommonPrograms,
            &FOLDERID_CommonStartup,
        };
        try {
            for (const KNOWNFOLDERID* id : known) FPaths.push_back(KnownFolderPath(*id));
        } catch (...) {
            FFailure = std::current_exception();
        }
    }

    std::thread FThread;
    std::vector<std::wstring> FPaths;
    std::exception_ptr FFailure;
};

// The protected folders other than the known folders: the system's, the environment's and the ones the
// registry names as the user's and the machine's shell folders.
std::vector<std::wstring> OtherProtectedFolders() {
    std::vector<std::wstring> folders;
    wchar_t buffer[MAX_PATH + 1];
    if (UINT n = ::GetWindowsDirectoryW(buffer, MAX_PATH); n > 0 && n <= MAX_PATH) folders.emplace_back(buffer, n);
    if (UINT n = ::GetSystemDirectoryW(buffer, MAX_PATH); n > 0 && n <= MAX_PATH) folders.emplace_back(buffer, n);
    if (DWORD n = ::GetTempPathW(MAX_PATH + 1, buffer); n > 0 && n <= MAX_PATH) folders.emplace_back(buffer, n);

    for (const wchar_t* name : {L"SystemRoot", L"windir", L"ProgramFiles", L"ProgramFiles(x86)", L"ProgramW6432",
                                L"CommonProgramFiles", L"CommonProgramFiles(x86)", L"CommonProgramW6432",
                                L"USERPROFILE", L"APPDATA", L"LOCALAPPDATA", L"ProgramData", L"ALLUSERSPROFILE",
                                L"PUBLIC", L"TEMP", L"TMP"})
        folders.push_back(Core::EnvironmentVariable(name).value_or(L""));
    for (std::wstring& folder : ShellFolderPaths()) folders.push_back(std::move(folder));
    return folders;
}

// Windows does not normalise paths in this form: "..", "/" and relative parts would be taken
// literally. The argument must therefore already be a resolved full path. In return, lengths
// beyond MAX_PATH and names ending in a dot or blank work.
std::wstring ExtendedPath(const std::wstring& full) {
    if (IsUncAbsolute(full)) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// The first code means that the last name is missing, the second that a folder on the way to it
// is.
bool IsMissing(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

// The full path of what Handle has open.
std::wstring FinalPlace(HANDLE handle) {
    // The result is trimmed and free of the extended prefix, so that it can be compared directly
    // with a place built by joining names with a backslash.
    std::wstring buffer(MAX_PATH, L'\0');
    while (true) {
        const DWORD n = ::GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) return {};
        if (n < buffer.size()) { buffer.resize(n); return TrimDelimiters(WithoutExtendedPrefix(buffer)); }
        buffer.resize(n);
    }
}

// Sharing everything, deletion included, lets these opens succeed beside handles that other
// programs hold for reading, writing or deleting.
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Where the entry itself is, a link at its end not followed. Windows gives the link's own place;
// Wine follows its host's symbolic links whatever the flags say, and then gives the target.
std::wstring OwnPlace(const std::wstring& path) {
    // Returns an empty string when the entry cannot be opened, so callers must tell "unknown" from
    // a real place.
    Core::unique_file handle(::CreateFileW(path.c_str(), 0, ShareAll, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    return handle ? FinalPlace(handle.Get()) : std::wstring();
}

// Deletes files on a few threads at once. Deleting a file mostly waits on the file system (under Wine on
// its server), so four at a time take a fraction of the time one after another would. Every file and
// finished folder of the walk gets the next number in the walk's order; of all failures the one with the
// lowest number is reported, as an in-order run would report it.
class TreeRemover {
public:
    TreeRemover() = default;
    TreeRemover(const TreeRemover&) = delete;
    TreeRemover& operator=(const TreeRemover&) = delete;
    ~TreeRemover() { StopWorkers(); }

    bool Failed() const { return FFailed; }
    const std::wstring& FirstError() const { return FFirstError; }

    // Deletes the entry and everything below it: files on the workers while the walk goes on, folders
    // (emptied by then) last, deepest first.
    void Remove(const std::wstring& path, const std::wstring& place, DWORD attributes) {
        RemoveEntry(path, place, attributes);
        StopWorkers();
        for (const Folder& folder : FFolders) {
            if (folder.attributes & FILE_ATTRIBUTE_READONLY)
                ::SetFileAttributesW(folder.path.c_str(), WritableAttributes(folder.attributes));
            if (!::RemoveDirectoryW(folder.path.c_str())) FailUnlessMissing(::GetLastError(), folder.path, folder.order);
        }
    }

    void Fail(DWORD code, const std::wstring& path) { Fail(code, path, FNextOrder++); }

private:
    struct File { std::wstring path, place; DWORD attributes; size_t order; };
    struct Folder { std::wstring path; DWORD attributes; size_t order; };
    static constexpr unsigned Workers = 4;
    static constexpr size_t MaxQueued = 1024;

    // path: what the calls get (\\?\ form); place: where the entry really is, reached through
    // the real places of its parents. An entry that turns out to be elsewhere is a link that
    // the system would follow when deleting it, so it is left alone and reported.
    void RemoveEntry(const std::wstring& path, const std::wstring& place, DWORD attributes) {
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) { Queue({path, place, attributes, FNextOrder++}); return; }
        const std::wstring own = OwnPlace(path);
        if (!own.empty() && !Core::SameText(own, place)) { FailElsewhere(path, own, FNextOrder++); return; }
        RemoveFolder(path, place, attributes);
    }

    void Fail(DWORD code, const std::wstring& path, size_t order) {
        Fail(L"Cannot delete " + WithoutExtendedPrefix(path) + L": " + Core::SysErrorMessage(code), order);
    }

    void Fail(const std::wstring& message, size_t order) {
        std::lock_guard lock(FFailureLock);
        if (FFailed && order > FFirstOrder) return;
        FFirstError = message;
        FFirstOrder = order;
        FFailed = true;
    }

    // Removes the read-only bit and the directory bit, which cannot be set as an attribute. If
    // nothing is left the result must be NORMAL, because 0 in FILE_BASIC_INFO means "leave
    // unchanged". Read-only plus archive (0x21) gives 0x20; read-only alone (0x01) gives NORMAL.
    static DWORD WritableAttributes(DWORD attributes) {
        const DWORD rest = attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY);
        return rest ? rest : FILE_ATTRIBUTE_NORMAL;
    }

    void RemoveFolder(const std::wstring& folder, const std::wstring& place, DWORD attributes) {
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) { RemoveLink(folder); return; }

        struct Entry { std::wstring name; DWORD attributes; };
        std::vector<Entry> entries;
        {
            WIN32_FIND_DATAW data;
            Core::unique_find find(::FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &data,
                                                      FindExSearchNameMatch, nullptr, 0));
            if (!find) {
                const DWORD code = ::GetLastError();
                if (code != ERROR_FILE_NOT_FOUND && code != ERROR_NO_MORE_FILES) Fail(code, folder);
            } else {
                do {
                    const std::wstring name = data.cFileName;
                    if (name != L"." && name != L"..") entries.push_back({name, data.dwFileAttributes});
                } while (::FindNextFileW(find.Get(), &data));
            }
        }
        for (const Entry& entry : entries)
            RemoveEntry(folder + L"\\" + entry.name, place + L"\\" + entry.name, entry.attributes);
        FFolders.push_back({folder, attributes, FNextOrder++});
    }

    void Queue(File file) {
        {
            std::unique_lock lock(FQueueLock);
            if (FThreads.empty() && !FNoWorkers) StartWorkers();
            if (!FThreads.empty()) {
                FQueueRoom.wait(lock, [this] { return FQueue.size() < MaxQueued; });
                FQueue.push_back(std::move(file));
                FQueueFilled.notify_one();
                return;
            }
        }
        RemoveFile(file);
    }

    // The workers start with the first file. Without a single one (the system gave no thread) the walk
    // deletes the files itself.
    void StartWorkers() {
        try {
            for (unsigned i = 0; i < Workers; ++i) FThreads.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            FNoWorkers = FThreads.empty();
        }
    }

    void Work() {
        while (true) {
            File file;
            {
                std::unique_lock lock(FQueueLock);
                FQueueFilled.wait(lock, [this] { return !FQueue.empty() || FWalkEnded; });
                if (FQueue.empty()) return;
                file = std::move(FQueue.front());
                FQueue.pop_front();
                FQueueRoom.notify_one();
            }
            try {
                RemoveFile(file);
            } catch (const std::exception&) {
                Fail(ERROR_NOT_ENOUGH_MEMORY, file.path, file.order);
            }
        }
    }

    // The workers end once the queue is empty.
    void StopWorkers() {
        {
            std::lock_guard lock(FQueueLock);
            FWalkEnded = true;
        }
        FQueueFilled.notify_all();
        for (std::thread& thread : FThreads) thread.join();
        FThreads.clear();
    }

    // The file is opened once, its place checked on that handle and deleted through it: nothing can
    // swap it for a link between the check and the deletion, and it costs one opening instead of two.
    void RemoveFile(const File& file) {
        // Never change attributes through a link: that would change its target.
        const bool readOnly =
            (file.attributes & FILE_ATTRIBUTE_READONLY) && !(file.attributes & FILE_ATTRIBUTE_REPARSE_POINT);
        Core::unique_file handle(::CreateFileW(file.path.c_str(), DELETE | (readOnly ? FILE_WRITE_ATTRIBUTES : 0),
                                              ShareAll, nullptr, OPEN_EXISTING,
                                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!handle) { FailUnlessMissing(::GetLastError(), file.path, file.order); return; }
        const std::wstring own = FinalPlace(handle.Get());
        if (!own.empty() && !Core::SameText(own, file.place)) { FailElsewhere(file.path, own, file.order); return; }
        if (readOnly) {
            FILE_BASIC_INFO basic{};
            basic.FileAttributes = WritableAttributes(file.attributes);
            ::SetFileInformationByHandle(handle.Get(), FileBasicInfo, &basic, sizeof basic);
        }
        FILE_DISPOSITION_INFO disposition{};
        disposition.DeleteFile = TRUE;
        if (!::SetFileInformationByHandle(handle.Get(), FileDispositionInfo, &disposition, sizeof disposition))
            FailUnlessMissing(::GetLastError(), file.path, file.order);
    }

    void FailElsewhere(const std::wstring& path, const std::wstring& place, size_t order) {
        Fail(L"Cannot delete " + WithoutExtendedPrefix(path) + L": it leads to " + place +
                 L", which a deletion here would reach",
             order);
    }

    // A junction or a directory symbolic link: RemoveDirectory on the link removes the link only.
    void RemoveLink(const std::wstring& link) {
        if (!::RemoveDirectoryW(link.c_str())) FailUnlessMissing(::GetLastError(), link, FNextOrder);
        ++FNextOrder;
    }

    void FailUnlessMissing(DWORD code, const std::wstring& path, size_t order) {
        if (!IsMissing(code)) Fail(code, path, order);
    }

    // The walk's own (the walking thread's only).
    size_t FNextOrder = 0;
    std::vector<Folder> FFolders;  // in the order they are finished: every folder after what it holds

    std::mutex FQueueLock;
    std::condition_variable FQueueFilled, FQueueRoom;
    std::deque<File> FQueue;
    bool FWalkEnded = false;
    bool FNoWorkers = false;
    std::vector<std::thread> FThreads;

    std::mutex FFailureLock;
    bool FFailed = false;
    size_t FFirstOrder = 0;
    std::wstring FFirstError;
};

}  // namespace

bool IsProtectedFolder(const std::wstring& path) {
    const std::wstring plain = WithoutExtendedPrefix(path);
    if (!IsDriveAbsolute(plain) && !IsUncAbsolute(plain)) return true;
    const std::vector<std::wstring> candidate = Spellings(plain);
    if (candidate.empty()) return true;
    for (const std::wstring& form : candidate)
        if (IsRoot(form)) return true;

    KnownFolderQuery known;
    std::vector<std::wstring> seen;
    const auto guards = [&](const std::wstring& entry) {
        if (!IsDriveAbsolute(entry) && !IsUncAbsolute(entry)) return false;
        const std::wstring folder = TrimDelimiters(entry);
        for (const std::wstring& other : seen)
            if (Core::SameText(other, folder)) return false;
        seen.push_back(folder);
        for (const std::wstring& kept : Spellings(folder))
            for (const std::wstring& form : candidate)
                // The folder itself, or one that holds it.
                if (Core::SameText(kept, form) || Core::StartsText(form + L"\\", kept)) return true;
        return false;
    };
    for (const std::wstring& entry : OtherProtectedFolders())
        if (guards(entry)) return true;
    for (const std::wstring& entry : known.Paths())
        if (guards(entry)) return true;
    return false;
}

bool SamePlace(const std::wstring& one, const std::wstring& other) {
    const std::wstring a = WithoutExtendedPrefix(one), b = WithoutExtendedPrefix(other);
    if (!(IsDriveAbsolute(a) || IsUncAbsolute(a)) || !(IsDriveAbsolute(b) || IsUncAbsolute(b))) return false;
    // Without this test two equal spellings of a missing path would count as the same place.
    if (::GetFileAttributesW(a.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
    const std::vector<std::wstring> theirs = Spellings(b);
    for (const std::wstring& x : Spellings(a))
        for (const std::wstring& y : theirs)
            if (Core::SameText(x, y)) return true;
    return false;
}

bool DeleteFolderTree(const std::wstring& path, std::wstring* error) {
    if (error) error->clear();
    if (IsProtectedFolder(path)) {
        if (error) *error = L"Refusing to delete the protected folder \"" + path + L"\"";
        return false;
    }
    TreeRemover remover;
    const std::wstring full = TrimDelimiters(FullPath(WithoutExtendedPrefix(path)));
    const std::wstring target = ExtendedPath(full);
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = ::GetLastError();
        if (IsMissing(code)) return true;
        remover.Fail(code, target);
    } else if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        remover.Fail(ERROR_DIRECTORY, target);
    } else {
        // The real place of the parent, so that a link at the end of the path shows up as one.
        const size_t cut = full.find_last_of(L'\\');
        const std::wstring parent = OwnPlace(ExtendedPath(full.substr(0, cut + 1)));
        const std::wstring place = parent.empty() ? OwnPlace(target) : parent + full.substr(cut);
        remover.Remove(target, place, attributes);
    }
    if (remover.Failed() && error) *error = remover.FirstError();
    return !remover.Failed();
}

}  // namespace Vel
