/*
 * Writes a zip archive whose files are deflated in pieces by several threads. Files are cut into
 * jobs in entry order; the pool deflates them ahead of the writer, which takes the pieces in the
 * same order, appends them and joins their CRCs. The pieces of a file form one deflate stream,
 * since all but the last end on a byte boundary without closing it. Each local header is written
 * first with zeros and again once CRC and size are known, so the output must allow seeking and
 * truncating. The central directory and the end records follow.
 */
#include "ZipWriter.h"
#include "Binary.h"
#include <zlib.h>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace Pack {

namespace {

constexpr uint16_t VersionMadeBy = 20;  // 2.0, MS-DOS attributes
constexpr uint16_t VersionNeeded = 20;  // 2.0: deflate, folders
constexpr uint16_t FlagUtf8Name = 0x0800;
constexpr uint16_t MethodStored = 0, MethodDeflate = 8;
constexpr uint16_t DosTime = 0;
// Years since 1980, month and day, packed in 7, 4 and 5 bits. Being fixed, it keeps the files' own
// times out of the archive.
constexpr uint16_t DosDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01, the earliest date a zip entry can hold
constexpr uint32_t AttributeFolder = 0x10;
constexpr size_t Window = 32 * 1024;  // what deflate can look back at
constexpr size_t LocalHeaderSize = 30;

// One piece of one file.
struct Job {
    // Index into the entries; Offset and Length count bytes of the file before compression.
    size_t Entry;
    uint64_t Offset;
    size_t Length;
    bool Last;
};

// Crc covers the piece's bytes before compression. A set Failure means the data must not be used.
struct Piece {
    bool Ready = false;
    std::string Data;  // deflated
    uint32_t Crc = 0;
    std::optional<PackError> Failure;
};

// Deflates one piece: primed with the bytes before it, ended with a sync flush (or the end of the stream).
void Deflate(const ZipSource& source, const Job& job, int level, Piece& piece) {
    // The first piece has nothing before it, and one near the file's start may have less than a
    // full window.
    const size_t primed = static_cast<size_t>(std::min<uint64_t>(job.Offset, Window));
    std::string input;
    if (source.Bytes) {
        input = source.Bytes->substr(job.Offset - primed, primed + job.Length);
    } else {
        input.assign(primed + job.Length, '\0');
        InputFile file(source.Path, Exit::Payload);
        file.Seek(job.Offset - primed);
        file.Read(input.data(), input.size());
    }
    z_stream stream{};
    // The negative window size asks for a raw deflate stream without zlib's header and trailer, as
    // zip entries need; 15 stands for a 32 KiB window.
    if (deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw PackError(Exit::Payload, "zlib cannot start deflating " + PathToUtf8(source.Path));
    // Frees zlib's state on every way out, including the exceptions below.
    struct End {
        z_stream* s;
        ~End() { deflateEnd(s); }
    } end{&stream};
    // Lets matches reach back into the previous piece, whose bytes a reader has already unpacked
    // by then. It has to come before the first call of deflate.
    if (primed) deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(input.data()), static_cast<uInt>(primed));
    // The bound is reckoned for a whole stream; the extra bytes leave room for the flush marker.
    // Should it still be too small, the loop enlarges the buffer.
    piece.Data.resize(deflateBound(&stream, job.Length) + 64);
    stream.next_in = reinterpret_cast<Bytef*>(input.data() + primed);
    stream.avail_in = static_cast<uInt>(job.Length);
    size_t produced = 0;
    for (;;) {
        // Set anew each round, because resizing may move the buffer; output goes on after what was
        // produced.
        stream.next_out = reinterpret_cast<Bytef*>(piece.Data.data() + produced);
        stream.avail_out = static_cast<uInt>(piece.Data.size() - produced);
        const int result = deflate(&stream, job.Last ? Z_FINISH : Z_SYNC_FLUSH);
        produced = piece.Data.size() - stream.avail_out;
        // After a sync flush, space left over shows that everything is out. A completely filled
        // buffer may leave output pending inside zlib, so it is doubled and deflate is called
        // again.
        if (result == Z_STREAM_END || (!job.Last && result == Z_OK && stream.avail_out != 0)) break;
        if (result != Z_OK && result != Z_BUF_ERROR)
            throw PackError(Exit::Payload, "zlib failed to deflate " + PathToUtf8(source.Path));
        piece.Data.resize(piece.Data.size() * 2);
    }
    piece.Data.resize(produced);
    // Leaves out the primed bytes, which belong to the piece before; counting them twice would
    // spoil the combined CRC.
    piece.Crc = Crc(0, input.data() + primed, job.Length);
}

// The threads that deflate the pieces, at most Window pieces ahead of the writer.
class DeflatePool {
public:
    DeflatePool(const std::vector<ZipSource>& entries, const std::vector<Job>& jobs, const ZipOptions& options)
        : FEntries(entries), FJobs(jobs), FPieces(jobs.size()), FLevel(options.Level) {
        unsigned threads = options.Threads ? options.Threads : std::max(1u, std::thread::hardware_concurrency());
        threads = static_cast<unsigned>(std::min<size_t>(threads, std::max<size_t>(jobs.size(), 1)));
        // Limits the memory held by pieces that are claimed but not yet taken: with 2 threads, 8
        // pieces.
        FAhead = threads * 4;
        // Started in the body, when all members are constructed, since the threads use them at
        // once. Without jobs the single thread finds nothing to claim and returns.
        for (unsigned i = 0; i < threads; ++i) FThreads.emplace_back([this] { Work(); });
    }
    // Also runs when writing fails with an exception. Threads finish the piece in hand, and pieces
    // nobody took are dropped.
    ~DeflatePool() {
        {
            std::lock_guard lock(FMutex);
            FStop = true;
        }
        FWake.notify_all();
        for (auto& thread : FThreads) thread.join();
    }

    // The piece of job index, once deflated; throws its failure. The piece is the caller's from here on.
    Piece Take(size_t index) {
        // Call it once for each index, in ascending order. The slot is emptied, so a second call
        // for the same index would wait forever, as would one for an index beyond the window,
        // which no thread may claim yet.
        std::unique_lock lock(FMutex);
        FDone.wait(lock, [&] { return FPieces[index].Ready; });
        Piece piece = std::move(FPieces[index]);
        FPieces[index] = Piece{};
        // Moves the window on: with 2 threads, taking piece 0 allows piece 8 to be claimed.
        FTaken = index + 1;
        lock.unlock();
        FWake.notify_all();
        // Thrown only after the lock is released; the pool's destructor, which runs as the
        // exception passes, needs the mutex.
        if (piece.Failure) throw *piece.Failure;
        return piece;
    }

private:
    void Work() {
        for (;;) {
            size_t index;
            {
                std::unique_lock lock(FMutex);
                FWake.wait(lock, [&] { return FStop || FNext >= FJobs.size() || FNext < FTaken + FAhead; });
                if (FStop || FNext >= FJobs.size()) return;
                index = FNext++;
            }
            Piece piece;
            try {
                Deflate(FEntries[FJobs[index].Entry], FJobs[index], FLevel, piece);
            } catch (const PackError& e) {
                // Must not leave the thread's function, which would end the process; Take throws
                // it on the writer's thread.
                piece.Failure = e;
            } catch (const std::bad_alloc&) {
                piece.Failure = PackError(Exit::Payload, "out of memory while deflating " +
                                                             PathToUtf8(FEntries[FJobs[index].Entry].Path));
            }
            piece.Ready = true;
            {
                std::lock_guard lock(FMutex);
                FPieces[index] = std::move(piece);
            }
            FDone.notify_all();
        }
    }

    // References, not copies: entries and jobs must outlive the pool and stay unchanged while it
    // runs, as the threads read them without the lock.
    const std::vector<ZipSource>& FEntries;
    const std::vector<Job>& FJobs;
    std::vector<Piece> FPieces;
    int FLevel;
    size_t FAhead = 4;
    std::mutex FMutex;
    std::condition_variable FWake, FDone;
    size_t FNext = 0, FTaken = 0;
    bool FStop = false;
    std::vector<std::thread> FThreads;
};

// What the central directory repeats about an entry. Offset is that of its local header, counted
// from the archive's start.
struct Written {
    uint64_t Offset;
    uint32_t Crc;
    uint64_t Compressed;
    uint16_t Method;
};

// The length depends on the name alone, so the header can be written over in place when method,
// CRC and sizes are known.
std::string LocalHeader(const ZipSource& source, uint16_t method, uint32_t crc, uint64_t compressed) {
    std::string h;
    Put32(h, 0x04034b50);
    Put16(h, VersionNeeded);
    Put16(h, FlagUtf8Name);
    Put16(h, method);
    Put16(h, DosTime);
    Put16(h, DosDate);
    Put32(h, crc);
    Put32(h, static_cast<uint32_t>(compressed));
    Put32(h, static_cast<uint32_t>(source.Size));
    Put16(h, static_cast<uint16_t>(source.Name.size()));
    Put16(h, 0);
    return h + source.Name;
}

}  // namespace

ZipStats WriteZip(const std::vector<ZipSource>& entries, OutputFile& out, const ZipOptions& options) {
    // The archive may begin behind other data in the output; the offsets stored in it count from
    // here.
    const uint64_t start = out.Position();
    auto checkRoom = [&] {
        if (out.Position() - start > options.MaxArchiveSize)
            throw PackError(Exit::Payload, "the payload archive would pass " +
                                               std::to_string(options.MaxArchiveSize >> 20) +
                                               " MiB, more than the resource of a Windows program can hold");
    };

    std::vector<Job> jobs;
    std::vector<size_t> firstJob(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const ZipSource& source = entries[i];
        if (source.Name.empty() || source.Name.size() > 0xFFFF)
            throw PackError(Exit::Payload, "a payload name must have 1 to 65535 bytes: " + source.Name);
        if (source.Size > options.MaxArchiveSize)
            throw PackError(Exit::Payload, PathToUtf8(source.Path) + " is larger than an installer can carry");
        // An entry's jobs run from its firstJob to that of the next entry. With chunks of 4 bytes,
        // files of 10, 0 and 3 bytes give jobs of 4, 4, 2 and 3 bytes and firstJob 0, 3, 3; the
        // empty file has none.
        firstJob[i] = jobs.size();
        if (source.IsFolder()) continue;
        // ChunkSize must be above 0, or the offset would never advance.
        for (uint64_t offset = 0; offset < source.Size; offset += options.ChunkSize) {
            const size_t length = static_cast<size_t>(std::min<uint64_t>(options.ChunkSize, source.Size - offset));
            jobs.push_back({i, offset, length, offset + length == source.Size});
        }
    }

    ZipStats stats;
    std::vector<Written> written(entries.size());
    {
        DeflatePool pool(entries, jobs, options);
        for (size_t i = 0; i < entries.size(); ++i) {
            const ZipSource& source = entries[i];
            Written& entry = written[i];
            entry.Offset = out.Position() - start;
            // Folders and empty files have no data to deflate and count as stored, with CRC and
            // size 0.
            entry.Method = source.Size ? MethodDeflate : MethodStored;
            out.Write(LocalHeader(source, entry.Method, 0, 0));
            const uint64_t dataStart = out.Position();
            uint32_t crc = 0;
            const size_t jobEnd = i + 1 < entries.size() ? firstJob[i + 1] : jobs.size();
            for (size_t j = firstJob[i]; j < jobEnd; ++j) {
                const Piece piece = pool.Take(j);
                out.Write(piece.Data);
                // Yields the CRC of both parts from their CRCs and the second part's length,
                // without reading the data again. Starting from 0, the CRC of no bytes, works for
                // the first piece.
                crc = static_cast<uint32_t>(crc32_combine(crc, piece.Crc, static_cast<z_off_t>(jobs[j].Length)));
                checkRoom();
            }
            entry.Crc = crc;
            entry.Compressed = out.Position() - dataStart;
            // At equal size the plain file wins too. Example: 100 bytes deflated to 105 are
            // written over from dataStart, and the last 5 bytes are cut off.
            if (source.Size && entry.Compressed >= source.Size) {
                // Deflate does not pay: the file goes in as it is, over what was written (it is shorter, so
                // the end of the deflated data is cut off below).
                out.Seek(dataStart);
                uint32_t again = 0;
                if (source.Bytes) {
                    again = Crc(0, source.Bytes->data(), source.Bytes->size());
                    out.Write(*source.Bytes);
                } else {
                    InputFile file(source.Path, Exit::Payload);
                    std::string buffer;
                    for (uint64_t left = source.Size; left;) {
                        buffer.resize(static_cast<size_t>(std::min<uint64_t>(left, 1 << 20)));
                        file.Read(buffer.data(), buffer.size());
                        again = Crc(again, buffer.data(), buffer.size());
                        out.Write(buffer);
                        left -= buffer.size();
                    }
                }
                // The file was read a second time. If its bytes differ from those the pieces were
                // made of, the archive would hold a mixture, so packing stops.
                if (again != crc)
                    throw PackError(Exit::Payload, PathToUtf8(source.Path) + " changed while it was packed");
                entry.Method = MethodStored;
                entry.Compressed = source.Size;
                // Must follow the last write of the plain data, because it cuts at the current
                // position.
                out.TruncateHere();
                // Counts files stored because deflate did not pay; empty files and folders are not
                // included.
                ++stats.StoredFiles;
            }
            const uint64_t end = out.Position();
            // Replaces the zeros with the real values, then returns to the end for the next entry.
            out.Seek(start + entry.Offset);
            out.Write(LocalHeader(source, entry.Method, entry.Crc, entry.Compressed));
            out.Seek(end);
            stats.InputBytes += source.Size;
        }
    }

    const uint64_t directoryOffset = out.Position() - start;
    std::string directory;
    // Repeats the values of the final local headers, in the same order; readers find the entries
    // through this directory.
    for (size_t i = 0; i < entries.size(); ++i) {
        const ZipSource& source = entries[i];
        const Written& entry = written[i];
        Put32(directory, 0x02014b50);
        Put16(directory, VersionMadeBy);
        Put16(directory, VersionNeeded);
        Put16(directory, FlagUtf8Name);
        Put16(directory, entry.Method);
        Put16(directory, DosTime);
        Put16(directory, DosDate);
        Put32(directory, entry.Crc);
        Put32(directory, static_cast<uint32_t>(entry.Compressed));
        Put32(directory, static_cast<uint32_t>(source.Size));
        Put16(directory, static_cast<uint16_t>(source.Name.size()));
        Put16(directory, 0);  // extra
        Put16(directory, 0);  // comment
        Put16(directory, 0);  // disk
        Put16(directory, 0);  // internal attributes
        Put32(directory, source.IsFolder() ? AttributeFolder : 0);
        Put32(directory, static_cast<uint32_t>(entry.Offset));
        directory += source.Name;
    }
    out.Write(directory);
    checkRoom();

    const uint64_t count = entries.size();
    std::string end;
    if (count > 0xFFFF) {
        // More entries than the classic end record counts: the ZIP64 end record and its locator.
        const uint64_t zip64Offset = out.Position() - start;
        Put32(end, 0x06064b50);
        // The size of this record without its signature and this field: 2 + 2 + 4 + 4 and four
        // times 8 bytes.
        Put64(end, 44);
        Put16(end, 45);
        Put16(end, 45);
        Put32(end, 0);
        Put32(end, 0);
        Put64(end, count);
        Put64(end, count);
        Put64(end, directory.size());
        Put64(end, directoryOffset);
        Put32(end, 0x07064b50);
        Put32(end, 0);
        // The locator has a fixed size and stands right before the classic end record, so a reader
        // going backwards finds it and, through this offset, the ZIP64 record.
        Put64(end, zip64Offset);
        Put32(end, 1);
    }
    Put32(end, 0x06054b50);
    Put16(end, 0);
    Put16(end, 0);
    // Capped at what 16 bits hold: for 70000 entries it says 65535, and the ZIP64 record above
    // carries the true count.
    Put16(end, static_cast<uint16_t>(std::min<uint64_t>(count, 0xFFFF)));
    Put16(end, static_cast<uint16_t>(std::min<uint64_t>(count, 0xFFFF)));
    Put32(end, static_cast<uint32_t>(directory.size()));
    Put32(end, static_cast<uint32_t>(directoryOffset));
    Put16(end, 0);
    out.Write(end);

    stats.Entries = count;
    stats.ArchiveBytes = out.Position() - start;
    return stats;
}

}  // namespace Pack
