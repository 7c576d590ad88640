#pragma once
// What the archive readers (Core.Zip, Core.SolidArchive) share for extracting: the archive file mapped
// read-only, entry names checked and mapped below a target folder, folders made, files written, and the
// worker threads that write several files (or blocks of files) at once.
#include "Core.Errors.h"
#include "Core.Handles.h"
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace Core::Extraction {

// An archive file mapped read-only through its own duplicate of the caller's handle (no write sharing
// was asked by the opener, so the file cannot shrink under the mapping). An empty file maps to nothing.
struct MappedFile {
    unique_file File;
    unique_view View;
    const uint8_t* Data = nullptr;
    size_t Size = 0;
    static MappedFile FromHandle(HANDLE file, const std::wstring& origin);
    static MappedFile FromPath(const std::wstring& path);
};

// Strict UTF-8: overlong forms, surrogates and values past U+10FFFF are errors.
bool DecodeUtf8(std::string_view text, std::wstring& out);
// The parts of an entry name between '/' or '\' (empty parts dropped).
std::vector<std::wstring_view> NameParts(std::wstring_view name);

// The path to hand to Windows: long paths get the "\\?\" form (the path is already full and normalised).
std::wstring ApiPath(const std::wstring& path);
// The full path of an extraction's target folder, without a trailing delimiter (but a root's).
std::wstring FullPath(const std::wstring& path);
// Creates the folder and its missing parents; an existing folder is fine, a file of that name is not.
void CreateFolder(const std::wstring& path);
// Creates (or replaces) a file to write, given its path and ApiPath(path); a missing folder on the way is
// made first. So the threads of an extraction make the folders their files go into, and only the folder
// entries (empty folders) are made before them.
unique_file CreateOutputFile(const std::wstring& path, const std::wstring& api);
void WriteAll(HANDLE file, const uint8_t* data, size_t size, const std::wstring& path);
// Where an entry goes below Base (a full path without a trailing delimiter, but a root's), and the folder
// that holds it (for a folder entry, the folder itself). The name must have passed IsSafeEntryName.
std::wstring EntryPath(std::wstring_view name, bool isFolder, const std::wstring& base, std::wstring& folder);

// Worker threads for an extraction: items (entries, or blocks of entries) are handed out in the order
// given. After an error only items before the failed one are still handed out, so the error thrown is
// always the lowest damaged item's, as in an extraction in order.
class ExtractionWork {
public:
    ExtractionWork(std::vector<size_t> order, size_t entryCount) : FOrder(std::move(order)), FDone(entryCount, false) {}
    ~ExtractionWork() { Stop(); }

    // Job(work) runs on each thread; it takes entries with Take until there are none left.
    template <typename Job>
    void Start(unsigned threads, Job job) {
        FRunning = threads;
        for (unsigned t = 0; t < threads; ++t)
            FThreads.emplace_back([this, job] {
                try {
                    job(*this);
                } catch (...) {
                    Failed(NoEntry, std::current_exception());
                }
                std::lock_guard lock(FLock);
                if (--FRunning == 0) FStopped = true;
                FChanged.notify_all();
            });
    }

    bool Take(size_t& index) {
        std::lock_guard lock(FLock);
        while (!FStopped && FNext < FOrder.size()) {
            const size_t candidate = FOrder[FNext++];
            if (candidate < FFailedIndex) {
                index = candidate;
                return true;
            }
        }
        return false;
    }
    void Done(size_t index) {
        {
            std::lock_guard lock(FLock);
            FDone[index] = true;
        }
        FChanged.notify_all();
    }
    // An entry's error (or, with NoEntry, a thread's); the lowest entry's is kept.
    void Failed(size_t index, std::exception_ptr error) {
        {
            std::lock_guard lock(FLock);
            if (index == NoEntry) {
                FStopped = true;
                if (!FError) FError = error;
            } else if (index < FFailedIndex) {
                FFailedIndex = index;
                FError = error;
            }
        }
        FChanged.notify_all();
    }

    // Waits for an entry; false when it will not be written.
    bool WaitFor(size_t index) {
        std::unique_lock lock(FLock);
        FChanged.wait(lock, [&] { return FDone[index] || FStopped || index >= FFailedIndex; });
        return FDone[index];
    }
    // Waits for the threads and rethrows the error met.
    void Finish() {
        Stop();
        if (FError) std::rethrow_exception(FError);
    }

private:
    static constexpr size_t NoEntry = SIZE_MAX;

    void Stop() {
        {
            std::lock_guard lock(FLock);
            FStopped = true;
        }
        FChanged.notify_all();
        for (std::thread& thread : FThreads)
            if (thread.joinable()) thread.join();
    }

    std::vector<size_t> FOrder;
    size_t FNext = 0;
    std::mutex FLock;
    std::condition_variable FChanged;
    std::vector<bool> FDone;
    bool FStopped = false;
    unsigned FRunning = 0;
    std::exception_ptr FError;
    size_t FFailedIndex = NoEntry;
    std::vector<std::thread> FThreads;
};

// Decoding is the bulk of an extraction's time and items are independent: a few threads share it.
// More than four rarely help, as the writes then wait for the disk.
inline constexpr unsigned MaxExtractionThreads = 4;

}  // namespace Core::Extraction
