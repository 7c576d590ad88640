#pragma once
// The payload folder: every file below it becomes an entry of the payload archive under its relative
// path, after checks that what the installer will write can exist on Windows. Empty folders are kept.
#include "ZipWriter.h"
#include <string>
#include <string_view>
#include <vector>

namespace Pack {

// How long a configured install folder can get once its placeholders are expanded on a user's machine:
// the well-known folders with their usual values, a user name of 20 characters (the longest Windows
// allows); other placeholders count as they are written. UTF-8.
std::string LongestExpansion(std::string_view configuredFolder);

// Windows' limit for a full path (MAX_PATH, 260, with its terminating zero).
inline constexpr size_t MaxInstalledPath = 259;

struct Payload {
    std::vector<ZipSource> Entries;  // sorted by name (UTF-8 bytes)
    uint64_t Bytes = 0;
    size_t Files = 0;
};

// Lists and checks the folder. installFolder is the longest default install folder (LongestExpansion):
// no file may pass MaxInstalledPath below it. PackError(Exit::Payload) lists every problem found (up to
// a screenful), each naming its file: a missing or empty folder, an unreadable folder, a link to a
// folder, a name Windows cannot hold, two paths that differ only in letter case, a path too long.
Payload ScanPayload(const fs::path& folder, const std::string& installFolder);

// A name folded to one letter case as Windows compares file names (Latin, Greek and Cyrillic letters).
std::string FoldCase(std::string_view utf8);

}  // namespace Pack
