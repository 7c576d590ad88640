// The payload folder: what becomes an entry, and every name the installer could not write on Windows.
#include "Payload.h"
#include "TempFolder.h"
#include <gtest/gtest.h>

namespace {

// The length cases below are worked out from this folder; a longer or shorter text moves their
// boundary.
const std::string Folder = "C:\\Program Files\\Kestrel";

std::vector<std::string> Names(const Pack::Payload& payload) {
    std::vector<std::string> names;
    for (const auto& entry : payload.Entries) names.push_back(entry.Name);
    return names;
}

// Scans a folder that must be refused and hands back the message, after checking that the exit
// code is the payload one. If the scan succeeds, the test fails here and the empty text makes the
// caller's search fail too.
std::string Refusal(const Pack::fs::path& folder, const std::string& installFolder = Folder) {
    try {
        Pack::ScanPayload(folder, installFolder);
    } catch (const Pack::PackError& e) {
        EXPECT_EQ(e.Code, Pack::Exit::Payload) << e.what();
        return e.what();
    }
    ADD_FAILURE() << "accepted";
    return {};
}

TEST(Payload, FilesAndEmptyFoldersInNameOrder) {
    TempFolder t;
    t.Write("b.txt", "bb");
    t.Write("a/z.bin", "z");
    t.Write("a.txt", "");
    t.Write("docs/\xC3\xA9t\xC3\xA9.txt", "summer");
    Pack::fs::create_directories(t.Path / "empty" / "inner");
    const Pack::Payload payload = Pack::ScanPayload(t.Path, Folder);
    // The order is that of the whole path, byte by byte: "a.txt" comes before "a/z.bin" because
    // '.' is 0x2E and '/' is 0x2F. A folder with nothing in it becomes an entry ending in a slash,
    // while "empty" gets none because it holds "inner".
    EXPECT_EQ(Names(payload),
              (std::vector<std::string>{"a.txt", "a/z.bin", "b.txt", "docs/\xC3\xA9t\xC3\xA9.txt", "empty/inner/"}));
    EXPECT_EQ(payload.Files, 4u);
    // 0 for a.txt, 1 for z.bin, 2 for b.txt and 6 for "summer"; the folder entry adds nothing and
    // is not counted as a file.
    EXPECT_EQ(payload.Bytes, 9u);
    EXPECT_EQ(payload.Entries[2].Size, 2u);
}

TEST(Payload, NamesWindowsCannotHoldAreEachReported) {
    // Folder names are held to the same rules as file names, as "dir./file.txt" shows. The file
    // system running the test must be able to create all these names, which the usual Linux ones
    // can.
    const struct { const char* file; const char* problem; } cases[] = {
        {"bin/CON", "reserved device name CON"},
        {"aux.txt", "reserved device name AUX"},
        {"lpt1.log", "reserved device name LPT1"},
        {"notes.", "ends with a dot"},
        {"notes ", "ends with a dot or a blank"},
        {"dir./file.txt", "\"dir.\" ends with a dot"},
        {"time 10:30.txt", "the character ':'"},
        {"what?.txt", "the character '?'"},
        {"a<b>.txt", "the character '<'"},
        {"pipe|.txt", "the character '|'"},
        {"star*.txt", "the character '*'"},
        {"quote\".txt", "the character '\"'"},
        {"back\\slash.txt", "the character '\\'"},
        {"tab\there.txt", "control character"},
        {"\xFF\xFE.txt", "not valid UTF-8"},
    };
    for (const auto& c : cases) {
        TempFolder t;
        // A good file goes in first, so the folder can't be refused merely for holding no files.
        t.Write("good.txt", "fine");
        t.Write(c.file, "x");
        const std::string message = Refusal(t.Path);
        EXPECT_NE(message.find(c.problem), std::string::npos) << c.file << ": " << message;
        EXPECT_NE(message.find(t.Path.string()), std::string::npos) << message;
    }
}

TEST(Payload, PathsThatDifferOnlyInLetterCaseClash) {
    // In the second case the files differ and the folders clash, so the message has to show the
    // folders. The last two cases need case rules beyond ASCII, for accented Latin and for
    // Cyrillic.
    const struct { std::vector<const char*> files; const char* shown; } cases[] = {
        {{"Readme.txt", "README.TXT"}, "differ only in letter case"},
        {{"Docs/a.txt", "docs/b.txt"}, "\"docs\" and \"Docs\""},
        {{"\xC3\xA9t\xC3\xA9.txt", "\xC3\x89T\xC3\x89.txt"}, "differ only in letter case"},
        {{"\xD0\xB4\xD0\xB0.txt", "\xD0\x94\xD0\x90.txt"}, "differ only in letter case"},
    };
    for (const auto& c : cases) {
        TempFolder t;
        for (const char* file : c.files) t.Write(file, "x");
        const std::string message = Refusal(t.Path);
        EXPECT_NE(message.find(c.shown), std::string::npos) << message;
    }
    TempFolder distinct;
    // Full case folding turns ß into "ss" and would make these two names equal, so the comparison
    // must not use it.
    distinct.Write("straße.txt", "x");
    distinct.Write("strasse.txt", "x");
    EXPECT_EQ(Pack::ScanPayload(distinct.Path, Folder).Files, 2u) << "different names stay different";
}

TEST(Payload, APathTooLongUnderTheDefaultFolderIsRefused) {
    // C:\Program Files\Kestrel is 24 characters; with the delimiter 25; 234 more reach 259 exactly.
    const std::string fits = std::string(100, 'a') + "/" + std::string(133, 'b');
    // One character more: 24 for the folder, 1 for the delimiter and 235 for this path make 260.
    const std::string over = std::string(100, 'a') + "/" + std::string(134, 'c');
    TempFolder ok;
    ok.Write(fits, "x");
    EXPECT_EQ(Pack::ScanPayload(ok.Path, Folder).Files, 1u);
    TempFolder t;
    t.Write(over, "x");
    const std::string message = Refusal(t.Path);
    EXPECT_NE(message.find("would be 260 characters long; Windows allows 259"), std::string::npos) << message;
    EXPECT_NE(message.find(Folder), std::string::npos) << message;
}

TEST(Payload, MissingEmptyOrUnfitFoldersAreRefused) {
    TempFolder t;
    EXPECT_NE(Refusal(t.Path / "nowhere").find("does not exist"), std::string::npos);
    EXPECT_NE(Refusal(t.Write("file.txt", "x")).find("is not a folder"), std::string::npos);
    TempFolder empty;
    // Empty folders can be entries, but a payload made of nothing else is refused.
    Pack::fs::create_directories(empty.Path / "only" / "folders");
    EXPECT_NE(Refusal(empty.Path).find("holds no files"), std::string::npos);
    TempFolder linked;
    linked.Write("real/file.txt", "x");
    // Both bad links are put in one folder and looked for in one message, so the scan must not
    // stop at the first problem.
    Pack::fs::create_directory_symlink(linked.Path / "real", linked.Path / "link");
    Pack::fs::create_symlink(linked.Path / "gone", linked.Path / "dangling");
    const std::string message = Refusal(linked.Path);
    EXPECT_NE(message.find("\"link\" is a link to a folder"), std::string::npos) << message;
    EXPECT_NE(message.find("\"dangling\" is a link that leads nowhere"), std::string::npos) << message;
}

TEST(Payload, InstallFoldersExpandToTheirLongestUsualValue) {
    // Variable names match in any letter case, a backslash at the end is dropped, and an unknown
    // variable stays as it was written.
    const struct { const char* configured; const char* expanded; } cases[] = {
        {"%PROGRAMFILES%\\Kestrel", "C:\\Program Files\\Kestrel"},
        {"%localappdata%\\Kestrel\\", "C:\\Users\\uuuuuuuuuuuuuuuuuuuu\\AppData\\Local\\Kestrel"},
        {"%ProgramFiles(x86)%\\K", "C:\\Program Files (x86)\\K"},
        {"%MYVAR%\\Kestrel", "%MYVAR%\\Kestrel"},
        {"D:\\Apps", "D:\\Apps"},
    };
    for (const auto& c : cases) EXPECT_EQ(Pack::LongestExpansion(c.configured), c.expanded) << c.configured;
}

}  // namespace
