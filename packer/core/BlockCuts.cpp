#include "BlockCuts.h"
#include "Files.h"
#include <algorithm>
#include <unordered_map>

namespace Pack {

namespace {

// Content-defined anchors: positions where a gear hash of the bytes before them (each byte's random value
// added to the hash shifted by one, so that it depends on the last 64 bytes) has its top AnchorBits bits
// zero. Equal content has its anchors at the same places wherever it sits, about one per 2^AnchorBits
// bytes, and the hash is the fingerprint of the 64 bytes before the anchor. In a run of one byte value
// every position may be an anchor: MinGap keeps them apart.
constexpr unsigned AnchorBits = 8;
constexpr unsigned Span = 64;
constexpr uint64_t MinGap = 64;
constexpr uint64_t MaxBlock = 0xFFFFFFF0u;

struct GearTable {
    uint64_t Of[256];
    GearTable() {
        uint64_t x = 0x9E3779B97F4A7C15u;  // xorshift64: fixed values, the same on every machine
        for (uint64_t& value : Of) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            value = x;
        }
    }
};
const GearTable Gear;

struct Anchor {
    uint64_t Start;  // offset of the fingerprinted bytes in the payload's concatenated data
    uint64_t Fingerprint;
};

class AnchorScan {
public:
    void Bytes(const uint8_t* data, size_t size, uint64_t offset) {
        for (size_t i = 0; i < size; ++i) {
            FHash = (FHash << 1) + Gear.Of[data[i]];
            const uint64_t end = offset + i + 1;
            if ((FHash >> (64 - AnchorBits)) == 0 && end >= FNextAllowed && end >= FFrom + Span) {
                Anchors.push_back({end - Span, FHash});
                FNextAllowed = end + MinGap;
            }
        }
    }
    void Restart(uint64_t from) {
        FHash = 0;
        FFrom = from;
    }

    std::vector<Anchor> Anchors;

private:
    uint64_t FHash = 0, FFrom = 0, FNextAllowed = 0;
};

// The anchors of the entries' bytes in [from, to) of the concatenated data.
std::vector<Anchor> ScanAnchors(const std::vector<ZipSource>& entries, const std::vector<uint64_t>& offsets,
                                uint64_t from, uint64_t to) {
    AnchorScan scan;
    scan.Restart(from);
    std::vector<uint8_t> buffer(size_t{1} << 20);
    for (size_t i = 0; i < entries.size(); ++i) {
        const ZipSource& source = entries[i];
        const uint64_t begin = std::max(from, offsets[i]), end = std::min(to, offsets[i] + source.Size);
        if (source.IsFolder() || begin >= end) continue;
        if (source.Bytes) {
            scan.Bytes(reinterpret_cast<const uint8_t*>(source.Bytes->data()) + (begin - offsets[i]),
                       static_cast<size_t>(end - begin), begin);
            continue;
        }
        InputFile file(source.Path, Exit::Payload);
        file.Seek(begin - offsets[i]);
        for (uint64_t at = begin; at < end;) {
            const size_t count = static_cast<size_t>(std::min<uint64_t>(buffer.size(), end - at));
            file.Read(buffer.data(), count);
            scan.Bytes(buffer.data(), count, at);
            at += count;
        }
    }
    return std::move(scan.Anchors);
}

}  // namespace

std::vector<size_t> PlaceCuts(const std::vector<ZipSource>& entries, const std::vector<size_t>& evenCuts,
                              const CutOptions& options) {
    std::vector<uint64_t> offsets(entries.size() + 1, 0);
    for (size_t i = 0; i < entries.size(); ++i) offsets[i + 1] = offsets[i] + (entries[i].IsFolder() ? 0 : entries[i].Size);
    const uint64_t total = offsets.back(), slack = options.BlockSize / 4;

    std::vector<size_t> cuts;
    size_t previous = 0;  // first entry of the block before the cut being placed
    for (size_t k = 0; k < evenCuts.size(); ++k) {
        const size_t even = evenCuts[k];
        const size_t next = k + 1 < evenCuts.size() ? evenCuts[k + 1] : entries.size();
        const uint64_t evenAt = offsets[even], blockStart = offsets[previous], nextAt = offsets[next];
        // A file with data starts each block; neither block around the cut grows past the limit (nor past
        // the encoder's 32-bit positions).
        const uint64_t longestBefore = std::min<uint64_t>(std::max(options.MaxBlockSize, evenAt - blockStart), MaxBlock);
        const uint64_t longestAfter = std::min<uint64_t>(std::max(options.MaxBlockSize, nextAt - evenAt), MaxBlock);
        std::vector<size_t> candidates;
        for (size_t i = previous + 1; i < next; ++i) {
            const uint64_t at = offsets[i];
            if (entries[i].IsFolder() || entries[i].Size == 0) continue;
            if (at + slack < evenAt || at > evenAt + slack) continue;
            if (at - blockStart > longestBefore || nextAt - at > longestAfter) continue;
            candidates.push_back(i);
        }
        if (candidates.size() < 2) {
            cuts.push_back(even);
            previous = even;
            continue;
        }
        // An anchor whose fingerprint was last seen at Q is lost to every cut in (Q, its own start]:
        // counted for those candidates through differences over their sorted positions.
        const uint64_t first = offsets[candidates.front()], last = offsets[candidates.back()];
        const uint64_t from = std::max(blockStart, first > options.Reach ? first - options.Reach : 0);
        const uint64_t to = std::min(total, last + options.Reach);
        std::vector<uint64_t> positions;
        for (size_t i : candidates) positions.push_back(offsets[i]);
        std::vector<int64_t> difference(candidates.size() + 1, 0);
        std::unordered_map<uint64_t, uint64_t> seen;
        for (const Anchor& anchor : ScanAnchors(entries, offsets, from, to)) {
            auto [it, fresh] = seen.try_emplace(anchor.Fingerprint, anchor.Start);
            if (fresh) continue;
            const uint64_t earlier = it->second;
            it->second = anchor.Start;
            if (anchor.Start - earlier > options.Reach) continue;
            const size_t lo = static_cast<size_t>(std::upper_bound(positions.begin(), positions.end(), earlier) - positions.begin());
            const size_t hi = static_cast<size_t>(std::upper_bound(positions.begin(), positions.end(), anchor.Start) - positions.begin());
            ++difference[lo];
            --difference[hi];
        }
        std::vector<int64_t> lost(candidates.size());
        int64_t running = 0, least = INT64_MAX;
        for (size_t c = 0; c < candidates.size(); ++c) {
            running += difference[c];
            lost[c] = running;
            least = std::min(least, running);
        }
        // Cuts within a sixty-fourth (and a few anchors) of the cheapest count as cheap: the nearest wins.
        const int64_t cheap = least + least / 64 + 16;
        size_t chosen = even;
        uint64_t distance = UINT64_MAX;
        for (size_t c = 0; c < candidates.size(); ++c) {
            if (lost[c] > cheap) continue;
            const uint64_t away = positions[c] > evenAt ? positions[c] - evenAt : evenAt - positions[c];
            if (away < distance) {
                distance = away;
                chosen = candidates[c];
            }
        }
        cuts.push_back(chosen);
        previous = chosen;
    }
    return cuts;
}

}  // namespace Pack
