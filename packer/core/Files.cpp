/*
 * Wraps C streams so that failures become PackError with the path and the system's reason.
 * InputFile takes its size once on opening and insists on full reads. OutputFile collects
 * everything in a temporary file, tracking its own position through writes and seeks; Commit must
 * come last, as it closes the stream and renames the file.
 */
#include "Files.h"
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace Pack {

namespace {

std::FILE* Open(const fs::path& path, bool write) {
#ifdef _WIN32
    return ::_wfopen(path.c_str(), write ? L"wb" : L"rb");
#else
    return std::fopen(path.c_str(), write ? "wb" : "rb");
#endif
}

int SeekTo(std::FILE* file, uint64_t offset) {
#ifdef _WIN32
    return ::_fseeki64(file, static_cast<long long>(offset), SEEK_SET);
#else
    return ::fseeko(file, static_cast<off_t>(offset), SEEK_SET);
#endif
}

// Reads errno, so it must be called right after the failed call, before another one can change it.
std::string Reason() { return std::strerror(errno); }

}  // namespace

fs::path PathFromUtf8(std::string_view text) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::string PathToUtf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

InputFile::InputFile(const fs::path& path, Exit code) : FPath(path), FCode(code) {
    std::error_code error;
    // Checked first because fopen on Linux can open a folder for reading and would fail only
    // later. An error in this test is ignored, as opening the file then reports the reason.
    if (fs::is_directory(path, error)) Fail("it is a folder, not a file");
    FFile = Open(path, false);
    if (!FFile) Fail(Reason());
    const auto size = fs::file_size(path, error);
    if (error) Fail(error.message());
    FSize = size;
}

InputFile::~InputFile() {
    if (FFile) std::fclose(FFile);
}

void InputFile::Fail(const std::string& what) const {
    throw PackError(FCode, "cannot read " + PathToUtf8(FPath) + ": " + what);
}

void InputFile::Seek(uint64_t offset) {
    if (SeekTo(FFile, offset) != 0) Fail(Reason());
}

void InputFile::Read(void* buffer, size_t count) {
    const size_t got = std::fread(buffer, 1, count, FFile);
    // A short read without a stream error means that the end came early, so errno would hold no
    // useful reason.
    if (got != count) Fail(std::ferror(FFile) ? Reason() : "the file became shorter while it was read");
}

std::string ReadWholeFile(const fs::path& path, Exit code) {
    InputFile input(path, code);
    std::string bytes(static_cast<size_t>(input.Size()), '\0');
    input.Read(bytes.data(), bytes.size());
    return bytes;
}

OutputFile::OutputFile(const fs::path& target) : FTarget(target) {
    FTemporary = target;
    // Appends to the whole name, so "Setup.exe" becomes "Setup.exe.part" in the same folder and
    // the later rename need not cross file systems.
    FTemporary += ".part";
    FFile = Open(FTemporary, true);
    if (!FFile) Fail(Reason());
}

OutputFile::~OutputFile() {
    if (FFile) std::fclose(FFile);
    if (!FCommitted) {
        std::error_code ignored;
        fs::remove(FTemporary, ignored);
    }
}

void OutputFile::Fail(const std::string& what) const {
    throw PackError(Exit::Output, "cannot write " + PathToUtf8(FTarget) + ": " + what);
}

void OutputFile::Write(const void* data, size_t count) {
    if (count && std::fwrite(data, 1, count, FFile) != count) Fail(Reason());
    FPosition += count;
}

void OutputFile::CopyFrom(InputFile& input, uint64_t count) {
    // Copies through a 1 MiB buffer, so memory use does not grow with count: 2.5 MiB goes in
    // pieces of 1, 1 and 0.5 MiB.
    std::vector<char> buffer(1 << 20);
    while (count) {
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(count, buffer.size()));
        input.Read(buffer.data(), piece);
        Write(buffer.data(), piece);
        count -= piece;
    }
}

void OutputFile::Seek(uint64_t offset) {
    if (SeekTo(FFile, offset) != 0) Fail(Reason());
    FPosition = offset;
}

void OutputFile::TruncateHere() {
    // The size is changed on the descriptor beneath the stream, so buffered bytes must be written
    // first or they could land after the cut.
    Flush();
#ifdef _WIN32
    const bool ok = ::_chsize_s(::_fileno(FFile), static_cast<long long>(FPosition)) == 0;
#else
    const bool ok = ::ftruncate(::fileno(FFile), static_cast<off_t>(FPosition)) == 0;
#endif
    if (!ok) Fail(Reason());
}

void OutputFile::Flush() {
    if (std::fflush(FFile) != 0) Fail(Reason());
}

void OutputFile::Commit() {
    // Closing writes the last buffered bytes, so a full disk may show up only here.
    const int closed = std::fclose(FFile);
    // The stream is gone even if fclose failed; clearing the pointer keeps the destructor from
    // closing it again.
    FFile = nullptr;
    if (closed != 0) Fail(Reason());
    std::error_code error;
    fs::rename(FTemporary, FTarget, error);
    if (error) Fail(error.message());
    // Set only after the rename, so that after a failure the destructor still removes the
    // temporary file.
    FCommitted = true;
}

}  // namespace Pack
