/*
 * Walks a folder tree and turns it into a name-sorted list of archive sources, refusing the tree
 * when a path could not exist on Windows. ScanPayload starts a Walk, whose Folder method calls
 * itself for accepted subfolders and passes each child through CheckName first. Problems are
 * gathered in the Walk instead of thrown one by one, so a single run reports many; ScanPayload
 * throws them together at the end. The path check builds on the length of the expanded install
 * folder, and FoldCase gives the key that exposes paths differing only in letter case.
 */
#include "Payload.h"
#include "Binary.h"
#include "PackageValues.h"
#include <algorithm>
#include <map>
#include <system_error>

namespace Pack {

namespace {

constexpr size_t MaxProblems = 20;
// Must stay above KnownFolders, whose initialisers read it: globals of one source file are
// initialised in the order they are defined.
const std::string LongUser(20, 'u');

// The usual values of the placeholders install folders are written with.
const std::pair<std::string_view, std::string> KnownFolders[] = {
    {"%PROGRAMFILES%", "C:\\Program Files"},
    {"%PROGRAMW6432%", "C:\\Program Files"},
    {"%PROGRAMFILES(X86)%", "C:\\Program Files (x86)"},
    {"%LOCALAPPDATA%", "C:\\Users\\" + LongUser + "\\AppData\\Local"},
    {"%APPDATA%", "C:\\Users\\" + LongUser + "\\AppData\\Roaming"},
    {"%USERPROFILE%", "C:\\Users\\" + LongUser},
    {"%TEMP%", "C:\\Users\\" + LongUser + "\\AppData\\Local\\Temp"},
    {"%TMP%", "C:\\Users\\" + LongUser + "\\AppData\\Local\\Temp"},
    {"%PROGRAMDATA%", "C:\\ProgramData"},
    {"%ALLUSERSPROFILE%", "C:\\ProgramData"},
    {"%PUBLIC%", "C:\\Users\\Public"},
    {"%SYSTEMDRIVE%", "C:"},
    {"%HOMEDRIVE%", "C:"},
    {"%SYSTEMROOT%", "C:\\Windows"},
    {"%WINDIR%", "C:\\Windows"},
    {"%USERNAME%", LongUser},
};

// Changes ASCII letters only, byte for byte, so a position found in an upper-cased copy is also
// valid in the original text.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Takes the sequence length from the lead byte: C3 A9 has length 2 and gives (3 << 6) | 0x29 =
// 0xE9. Nothing is validated here; CheckName tests a name with IsUtf8 before folding its path.
std::vector<uint32_t> CodePoints(std::string_view utf8) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
        uint32_t code = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
        // The second condition stops at the end of the text when a sequence is cut short.
        for (size_t k = 1; k < length && i + k < utf8.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out.push_back(code);
        i += length;
    }
    return out;
}

uint32_t FoldLetter(uint32_t c) {
    if (c >= 'a' && c <= 'z') return c - 0x20;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;  // Latin-1 letters
    // The excluded code points have no case partner next to them, so the even/odd rule below would
    // fold them onto an unrelated letter.
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
        // Latin Extended-A pairs: upper case at the even code point, except in the two odd-paired runs.
        const bool oddPaired = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        // 0x101 is odd and folds to 0x100; in an odd-paired run 0x13A is even and folds to 0x139.
        if (oddPaired ? (c % 2 == 0) : (c % 2 == 1)) return c - 1;
        return c;
    }
    // Final sigma, 0x3C2, is left out because 0x3A2 is not an assigned letter.
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 0x20;  // Greek
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;                 // Cyrillic
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    return c;
}

// The state of one scan, shared by all levels of the recursion. InstallFolder is a reference, so
// the caller's string must outlive the Walk.
struct Walk {
    const std::string& InstallFolder;
    size_t InstallFolderLength;
    Payload Result;
    std::vector<std::string> Problems;
    std::map<std::string, std::string> Folded;  // folded path -> path as written

    void Problem(const std::string& text) {
        // The 21st problem adds the closing line and brings the size to 21; later ones match
        // neither branch and are dropped.
        if (Problems.size() < MaxProblems) Problems.push_back(text);
        else if (Problems.size() == MaxProblems) Problems.push_back("... and more");
    }

    // Checks one path below the root (UTF-8, '/'); false when it cannot be packed.
    bool CheckName(const std::string& relative, const std::string& name) {
        if (!Package::IsUtf8(name)) {
            Problem("payload \"" + relative + "\": the name is not valid UTF-8");
            return false;
        }
        if (std::string problem = Package::WindowsNameProblem(name); !problem.empty()) {
            Problem("payload \"" + relative + "\": \"" + name + "\" " + problem);
            return false;
        }
        // Folders are entered here as well as files. With "Docs" and "docs" side by side, "Docs"
        // sorts first and takes the key, emplace then fails for "docs", and at->second is the
        // spelling to show.
        const auto [at, added] = Folded.emplace(FoldCase(relative), relative);
        if (!added) {
            Problem("payload \"" + relative + "\" and \"" + at->second +
                    "\" differ only in letter case: Windows would hold them as one");
            return false;
        }
        // The 1 is the separator between folder and path. A 20-character install folder leaves 238
        // UTF-16 units for the relative path: 20 + 1 + 238 = 259.
        const size_t length = InstallFolderLength + 1 + Package::Utf16Length(relative);
        if (length > MaxInstalledPath) {
            Problem("payload \"" + relative + "\": installed under the default folder " + InstallFolder +
                    " its path would be " + std::to_string(length) + " characters long; Windows allows " +
                    std::to_string(MaxInstalledPath));
            return false;
        }
        return true;
    }

    // prefix is empty for the root and otherwise ends in "/", so prefix + name is the path inside
    // the archive.
    void Folder(const fs::path& folder, const std::string& prefix) {
        std::vector<std::pair<std::string, fs::directory_entry>> children;
        std::error_code error;
        fs::directory_iterator it(folder, error), end;
        for (; !error && it != end; it.increment(error)) children.emplace_back(PathToUtf8(it->path().filename()), *it);
        if (error) {
            Problem("payload folder \"" + (prefix.empty() ? PathToUtf8(folder) : prefix) +
                    "\" cannot be read: " + error.message());
            return;
        }
        // Directory iteration has no fixed order; sorting keeps the order of the problems, and
        // which of two clashing names is blamed, the same on every run.
        std::sort(children.begin(), children.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        // An empty folder is kept as an entry whose name ends in "/", with no source file, and
        // counts toward neither Bytes nor Files. An empty root adds nothing and is caught by
        // ScanPayload.
        if (children.empty() && !prefix.empty()) {
            Result.Entries.push_back({prefix, {}, 0});
            return;
        }
        for (const auto& [name, entry] : children) {
            const std::string relative = prefix + name;
            // A rejected folder is not entered, so nothing below it is reported.
            if (!CheckName(relative, name)) continue;
            const fs::file_status own = entry.symlink_status(error);
            // status follows links while symlink_status does not. A link to a file is therefore
            // packed as the file it leads to, while a link to a folder is refused below, which
            // also keeps a link to a parent from recursing without end.
            const fs::file_status target = entry.status(error);
            if (fs::is_directory(target)) {
                if (fs::is_symlink(own)) {
                    Problem("payload \"" + relative + "\" is a link to a folder; VelsPack does not follow those");
                    continue;
                }
                Folder(entry.path(), relative + "/");
            } else if (fs::is_regular_file(target)) {
                const uint64_t size = fs::file_size(entry.path(), error);
                if (error) {
                    Problem("payload \"" + relative + "\" cannot be read: " + error.message());
                    continue;
                }
                Result.Entries.push_back({relative, entry.path(), size});
                Result.Bytes += size;
                ++Result.Files;
            } else if (fs::is_symlink(own)) {
                Problem("payload \"" + relative + "\" is a link that leads nowhere");
            } else {
                Problem("payload \"" + relative + "\" is neither a file nor a folder");
            }
        }
    }
};

}  // namespace

std::string LongestExpansion(std::string_view configuredFolder) {
    std::string text(configuredFolder);
    for (const auto& [name, value] : KnownFolders) {
        for (size_t at = 0;;) {
            // Rebuilt on every pass because the replacement below changes the text and its
            // offsets.
            std::string upper = text;
            std::transform(upper.begin(), upper.end(), upper.begin(), Upper);
            at = upper.find(name, at);
            if (at == std::string::npos) break;
            text.replace(at, name.size(), value);
            // Continues behind the inserted value. "%LocalAppData%\App\" becomes 29 + 14 + 4 = 47
            // characters once the loop below has dropped the last separator, which CheckName
            // counts itself.
            at += value.size();
        }
    }
    while (!text.empty() && (text.back() == '\\' || text.back() == '/')) text.pop_back();
    return text;
}

std::string FoldCase(std::string_view utf8) {
    std::string out;
    for (uint32_t code : CodePoints(utf8)) AppendUtf8(out, FoldLetter(code));
    return out;
}

Payload ScanPayload(const fs::path& folder, const std::string& installFolder) {
    const std::string shown = PathToUtf8(folder);
    std::error_code error;
    if (!fs::exists(folder, error)) throw PackError(Exit::Payload, "Payload: the folder " + shown + " does not exist");
    // This test follows links, so the root itself may be a link to a folder, unlike the folders
    // below it.
    if (!fs::is_directory(folder, error))
        throw PackError(Exit::Payload, "Payload: " + shown + " is not a folder");
    Walk walk{installFolder, Package::Utf16Length(installFolder), {}, {}, {}};
    walk.Folder(folder, "");
    if (!walk.Problems.empty()) {
        std::string message = "Payload: the folder " + shown + " cannot be installed as it is:";
        for (const std::string& problem : walk.Problems) message += "\n  " + problem;
        throw PackError(Exit::Payload, message);
    }
    if (walk.Result.Files == 0) throw PackError(Exit::Payload, "Payload: the folder " + shown + " holds no files");
    // The walk's own order is not byte order of full paths: folder "a" is visited before file
    // "a-b", yet "a-b" sorts before "a/x" because '-' is less than '/'.
    std::sort(walk.Result.Entries.begin(), walk.Result.Entries.end(),
              [](const ZipSource& a, const ZipSource& b) { return a.Name < b.Name; });
    // Result is a member of a local object, which a plain return would copy.
    return std::move(walk.Result);
}

}  // namespace Pack
