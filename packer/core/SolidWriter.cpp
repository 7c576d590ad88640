#include "SolidWriter.h"
#include "BlockCuts.h"
#include "Binary.h"
#include "Core.BranchConverter.h"
#include "Core.SolidFormat.h"
#include <zlib.h>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace Pack {

namespace {

using namespace Core::Solid;

// A run of neighbouring entries, First up to but not including First + Count; Unpacked is the sum
// of their sizes.
struct Block {
    size_t First = 0, Count = 0;
    uint64_t Unpacked = 0;
};

struct Result {
    bool Ready = false;
    std::string Packed;
    std::vector<bool> Converted;  // which of the block's entries went through the branch conversion
    std::vector<uint32_t> Crcs;  // of the block's entries
    std::optional<PackError> Failure;
};

// Reads a block's files into one buffer and encodes it. The code sections of programs go through the x86
// branch conversion first, each with its positions in its own file (so that two copies of a DLL still
// match).
void EncodeBlock(const std::vector<ZipSource>& entries, const Block& block, const SolidOptions& options,
                 Result& result) {
    std::string data;
    data.reserve(options.Preset.size() + static_cast<size_t>(block.Unpacked));
    data += options.Preset;
    // Coded against a preset, the history would have to go through the conversion too.
    const bool convert = options.BranchConversion && options.Preset.empty();
    for (size_t i = block.First; i < block.First + block.Count; ++i) {
        const ZipSource& source = entries[i];
        // Where this entry begins in the buffer. A folder or an empty file adds no bytes but still
        // gets a CRC and a flag below, because the catalogue looks both up by entry number.
        const size_t at = data.size();
        if (source.IsFolder()) {
        } else if (source.Bytes) {
            data += *source.Bytes;
        } else {
            data.resize(at + static_cast<size_t>(source.Size));
            InputFile file(source.Path, Exit::Payload);
            file.Read(data.data() + at, static_cast<size_t>(source.Size));
        }
        // Taken before the conversion changes the buffer in place, so it is the CRC of the file's
        // own bytes; a reader has to undo the conversion before comparing.
        result.Crcs.push_back(Crc(0, data.data() + at, data.size() - at));
        result.Converted.push_back(
            convert && Core::ConvertProgram({reinterpret_cast<uint8_t*>(data.data() + at), data.size() - at},
                                            Core::X86BranchConverter::Direction::Encode));
    }
    // The buffer starts with the preset, so its length is passed along to tell the history from
    // the data to be coded.
    result.Packed = LzmaEncode(reinterpret_cast<const uint8_t*>(data.data()), data.size(), options.Lzma,
                               options.Preset.size());
}

}  // namespace

// Doubles the number of blocks until they can hold the payload, then divides, rounding up. With a
// limit of 96 MiB, 200 MiB needs more than 1 and 2 blocks (96 and 192 MiB), so it gets 4 of 50
// MiB. An empty payload yields 1, never 0, which elsewhere means "choose".
uint64_t BlockSizeFor(uint64_t payloadSize, const SolidOptions& options) {
    if (options.BlockSize > 0) return options.BlockSize;
    const uint64_t limit = std::max<uint64_t>(options.MaxBlockSize, 1);
    uint64_t blocks = 1;
    while (payloadSize > blocks * limit) blocks *= 2;
    return std::max<uint64_t>((payloadSize + blocks - 1) / blocks, 1);
}

ZipStats WriteSolid(const std::vector<ZipSource>& entries, OutputFile& out, const SolidOptions& options) {
    if (entries.empty()) throw PackError(Exit::Payload, "the payload holds no entries");
    uint64_t input = 0;
    for (const ZipSource& source : entries) {
        if (source.Name.empty() || source.Name.size() > 0xFFFF)
            throw PackError(Exit::Payload, "a payload name must have 1 to 65535 bytes: " + source.Name);
        if (source.Size > options.MaxArchiveSize)
            throw PackError(Exit::Payload, PathToUtf8(source.Path) + " is larger than an installer can carry");
        input += source.Size;
    }
    // The blocks: whole files in order, a new block once the current one holds the block size; where the
    // payload chose the block size, each cut is then moved to where a new dictionary costs least. A block
    // stays below 4 GiB (the encoder's positions are 32-bit).
    const uint64_t blockSize = BlockSizeFor(input, options);
    std::vector<size_t> cuts;  // the first entry of each block after the first
    uint64_t filled = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const ZipSource& source = entries[i];
        if (blockSize > 0xFFFFFFF0u || source.Size > 0xFFFFFFF0u - blockSize)
            throw PackError(Exit::Payload, PathToUtf8(source.Path) + " is larger than an installer can carry");
        if (filled >= blockSize && source.Size > 0) {
            cuts.push_back(i);
            filled = 0;
        }
        filled += source.Size;
    }
    if (options.BlockSize == 0 && !cuts.empty())
        cuts = PlaceCuts(entries, cuts, {blockSize, options.MaxBlockSize, options.Lzma.DictionarySize});
    std::vector<Block> blocks(1);
    for (size_t i = 0, c = 0; i < entries.size(); ++i) {
        if (c < cuts.size() && i == cuts[c]) {
            blocks.push_back({i, 0, 0});
            ++c;
        }
        ++blocks.back().Count;
        blocks.back().Unpacked += entries[i].Size;
    }

    // Header and catalogue are written again at the end, with the CRCs and packed sizes.
    std::string names;
    for (const ZipSource& source : entries) names += source.Name;
    const uint64_t catalogueSize = blocks.size() * BlockRecordSize + entries.size() * EntryRecordSize + names.size();
    if (catalogueSize > 0xFFFFFFFFu) throw PackError(Exit::Payload, "the payload has too many entries");
    const uint64_t start = out.Position();
    out.Write(std::string(HeaderSize + catalogueSize, '\0'));

    std::vector<Result> results(blocks.size());
    std::mutex lock;
    std::condition_variable changed;
    size_t next = 0, written = 0;
    bool stop = false;
    const unsigned threads = static_cast<unsigned>(std::min<size_t>(
        options.Threads ? options.Threads : std::max(1u, std::thread::hardware_concurrency()), blocks.size()));
    // A block waiting to be written holds its packed bytes; a few per thread keep every thread busy.
    const size_t ahead = size_t{threads} + 1;
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (;;) {
                size_t index;
                {
                    std::unique_lock guard(lock);
                    changed.wait(guard, [&] { return stop || next >= blocks.size() || next < written + ahead; });
                    if (stop || next >= blocks.size()) return;
                    index = next++;
                }
                Result result;
                try {
                    EncodeBlock(entries, blocks[index], options, result);
                } catch (const PackError& e) {
                    result.Failure = e;
                } catch (const std::bad_alloc&) {
                    result.Failure = PackError(Exit::Payload, "not enough memory to compress the payload");
                }
                result.Ready = true;
                std::lock_guard guard(lock);
                results[index] = std::move(result);
                changed.notify_all();
            }
        });
    const auto finish = [&] {
        {
            std::lock_guard guard(lock);
            stop = true;
        }
        changed.notify_all();
        for (std::thread& thread : pool) thread.join();
    };

    std::vector<uint32_t> crcs;
    std::vector<uint64_t> packedSizes;
    std::vector<bool> converted;
    try {
        for (size_t k = 0; k < blocks.size(); ++k) {
            Result result;
            {
                std::unique_lock guard(lock);
                changed.wait(guard, [&] { return results[k].Ready; });
                result = std::move(results[k]);
                results[k] = Result{};
                written = k + 1;
            }
            changed.notify_all();
            if (result.Failure) throw *result.Failure;
            out.Write(result.Packed);
            packedSizes.push_back(result.Packed.size());
            converted.insert(converted.end(), result.Converted.begin(), result.Converted.end());
            crcs.insert(crcs.end(), result.Crcs.begin(), result.Crcs.end());
            if (out.Position() - start > options.MaxArchiveSize)
                throw PackError(Exit::Payload, "the payload archive would pass " +
                                                   std::to_string(options.MaxArchiveSize >> 20) +
                                                   " MiB, more than the resource of a Windows program can hold");
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    const uint64_t end = out.Position();

    std::string catalogue;
    catalogue.reserve(static_cast<size_t>(catalogueSize));
    for (size_t k = 0; k < blocks.size(); ++k) {
        Put64(catalogue, packedSizes[k]);
        Put64(catalogue, blocks[k].Unpacked);
        Put32(catalogue, static_cast<uint32_t>(blocks[k].Count));
        Put32(catalogue, 0);
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        Put64(catalogue, entries[i].IsFolder() ? 0 : entries[i].Size);
        Put32(catalogue, crcs[i]);
        Put16(catalogue, static_cast<uint16_t>(entries[i].Name.size()));
        Put16(catalogue, entries[i].IsFolder() ? FlagFolder : converted[i] ? FlagX86 : 0);
    }
    catalogue += names;
    std::string header(reinterpret_cast<const char*>(Signature), sizeof Signature);
    Put16(header, Version);
    header.push_back(static_cast<char>(options.Lzma.PropertiesByte()));
    header.push_back(static_cast<char>(options.Preset.empty() ? 0 : FlagPreset));
    Put32(header, options.Lzma.DictionarySize);
    Put32(header, static_cast<uint32_t>(blocks.size()));
    Put32(header, static_cast<uint32_t>(entries.size()));
    Put32(header, static_cast<uint32_t>(catalogue.size()));
    Put32(header, Crc(0, catalogue.data(), catalogue.size()));
    Put32(header, Crc(0, header.data(), header.size()));
    out.Seek(start);
    out.Write(header);
    out.Write(catalogue);
    out.Seek(end);

    ZipStats stats;
    stats.Entries = entries.size();
    stats.InputBytes = input;
    stats.ArchiveBytes = end - start;
    return stats;
}

}  // namespace Pack
