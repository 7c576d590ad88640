#pragma once
// Files for VelsPack, the same on Windows and Linux: paths as std::filesystem::path made from UTF-8,
// reading whole files, and an output file that only appears under its name when it is complete.
#include "PackError.h"
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace Pack {

namespace fs = std::filesystem;

fs::path PathFromUtf8(std::string_view text);
std::string PathToUtf8(const fs::path& path);

// A file opened for reading; throws PackError(code) naming the file when it cannot be opened or read.
class InputFile {
public:
    InputFile(const fs::path& path, Exit code);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    uint64_t Size() const { return FSize; }
    void Seek(uint64_t offset);
    // Reads exactly count bytes; fewer (the file shrank) is an error.
    void Read(void* buffer, size_t count);

private:
    [[noreturn]] void Fail(const std::string& what) const;
    fs::path FPath;
    Exit FCode;
    std::FILE* FFile = nullptr;
    uint64_t FSize = 0;
};

// The whole file; throws PackError(code) naming it.
std::string ReadWholeFile(const fs::path& path, Exit code);

// An output file written under a temporary name beside its target ("<name>.part") and renamed to it by
// Commit. Destroyed without Commit, it removes the temporary file: a failed run leaves nothing behind.
// Errors throw PackError(Exit::Output) naming the target.
class OutputFile {
public:
    explicit OutputFile(const fs::path& target);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void Write(const void* data, size_t count);
    void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
    // Copies count bytes of a file from its current position.
    void CopyFrom(InputFile& input, uint64_t count);
    uint64_t Position() const { return FPosition; }
    void Seek(uint64_t offset);
    // Ends the file at the current position (what was written beyond it before a Seek back is dropped).
    void TruncateHere();
    // Writes what is buffered, so that the temporary file can be read back.
    void Flush();
    void Commit();
    const fs::path& TemporaryPath() const { return FTemporary; }

private:
    [[noreturn]] void Fail(const std::string& what) const;
    fs::path FTarget, FTemporary;
    std::FILE* FFile = nullptr;
    uint64_t FPosition = 0;
    bool FCommitted = false;
};

}  // namespace Pack
