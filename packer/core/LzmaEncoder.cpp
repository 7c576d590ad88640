#include "LzmaEncoder.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace Pack {

namespace {

constexpr unsigned States = 12;
constexpr unsigned PosStatesMax = 1 << 4;
constexpr unsigned LenToPosStates = 4;
constexpr unsigned AlignBits = 4;
constexpr unsigned EndPosModel = 14;
constexpr unsigned FullDistances = 1 << (EndPosModel >> 1);
constexpr unsigned MatchMinLen = 2;
constexpr unsigned MatchMaxLen = 273;
constexpr uint16_t ProbInit = 1 << 10;
constexpr unsigned ProbBits = 11;
constexpr unsigned MoveBits = 5;
constexpr uint32_t TopValue = 1u << 24;

// Price of a bit in 1/16 bits, by the probability of a zero in steps of 16.
struct PriceTable {
    std::array<uint32_t, ((1 << ProbBits) >> 4)> Of{};
    PriceTable() {
        for (size_t i = 0; i < Of.size(); ++i)
            Of[i] = static_cast<uint32_t>(std::lround(-std::log2((i * 16 + 8) / 2048.0) * 16));
    }
};
const PriceTable Prices;
uint32_t Price(uint16_t prob, unsigned bit) { return Prices.Of[(bit ? (1u << ProbBits) - prob : prob) >> 4]; }

class RangeEncoder {
public:
    explicit RangeEncoder(std::string& out) : FOut(out) {}

    void Bit(uint16_t& prob, unsigned bit) {
        const uint32_t bound = (FRange >> ProbBits) * prob;
        if (!bit) {
            FRange = bound;
            prob = static_cast<uint16_t>(prob + (((1u << ProbBits) - prob) >> MoveBits));
        } else {
            FLow += bound;
            FRange -= bound;
            prob = static_cast<uint16_t>(prob - (prob >> MoveBits));
        }
        while (FRange < TopValue) {
            FRange <<= 8;
            ShiftLow();
        }
    }
    void Direct(uint32_t value, unsigned count) {
        while (count--) {
            FRange >>= 1;
            if ((value >> count) & 1) FLow += FRange;
            while (FRange < TopValue) {
                FRange <<= 8;
                ShiftLow();
            }
        }
    }
    void Tree(uint16_t* probs, unsigned bits, uint32_t symbol) {
        uint32_t m = 1;
        while (bits--) {
            const unsigned bit = (symbol >> bits) & 1;
            Bit(probs[m], bit);
            m = (m << 1) | bit;
        }
    }
    void ReverseTree(uint16_t* probs, unsigned bits, uint32_t symbol) {
        uint32_t m = 1;
        while (bits--) {
            const unsigned bit = symbol & 1;
            symbol >>= 1;
            Bit(probs[m], bit);
            m = (m << 1) | bit;
        }
    }
    void Flush() {
        for (int i = 0; i < 5; ++i) ShiftLow();
    }

private:
    // Bytes wait in Cache (and a run of 0xFF behind it) until a carry can no longer reach them.
    void ShiftLow() {
        if (static_cast<uint32_t>(FLow) < 0xFF000000u || (FLow >> 32) != 0) {
            const uint8_t carry = static_cast<uint8_t>(FLow >> 32);
            uint8_t pending = FCache;
            do {
                FOut.push_back(static_cast<char>(static_cast<uint8_t>(pending + carry)));
                pending = 0xFF;
            } while (--FCacheSize != 0);
            FCache = static_cast<uint8_t>(FLow >> 24);
        }
        ++FCacheSize;
        FLow = (FLow & 0x00FFFFFF) << 8;
    }

    std::string& FOut;
    uint64_t FLow = 0;
    uint32_t FRange = 0xFFFFFFFF;
    uint8_t FCache = 0;
    uint64_t FCacheSize = 1;
};

struct LenModel {
    uint16_t Choice = ProbInit, Choice2 = ProbInit;
    uint16_t Low[PosStatesMax][8], Mid[PosStatesMax][8], High[256];
    LenModel() {
        std::fill(&Low[0][0], &Low[0][0] + PosStatesMax * 8, ProbInit);
        std::fill(&Mid[0][0], &Mid[0][0] + PosStatesMax * 8, ProbInit);
        std::fill(std::begin(High), std::end(High), ProbInit);
    }
    void Encode(RangeEncoder& rc, uint32_t length, unsigned posState) {  // length - MatchMinLen
        if (length < 8) {
            rc.Bit(Choice, 0);
            rc.Tree(Low[posState], 3, length);
        } else if (length < 16) {
            rc.Bit(Choice, 1);
            rc.Bit(Choice2, 0);
            rc.Tree(Mid[posState], 3, length - 8);
        } else {
            rc.Bit(Choice, 1);
            rc.Bit(Choice2, 1);
            rc.Tree(High, 8, length - 16);
        }
    }
};

uint32_t Common(const uint8_t* a, const uint8_t* b, uint32_t limit) {
    uint32_t n = 0;
    while (n + 8 <= limit) {
        uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y) return n + static_cast<uint32_t>(__builtin_ctzll(x ^ y) >> 3);
        n += 8;
    }
    while (n < limit && a[n] == b[n]) ++n;
    return n;
}

struct Match {
    uint32_t Length = 0, Distance = 0;  // Distance: back distance minus one, as coded
};

// Hash chains over the whole buffer: the most recent position of each 4-byte hash, each position linked to
// the previous one of its hash; and the most recent position of each 3-byte hash for short matches.
class MatchFinder {
public:
    MatchFinder(const uint8_t* data, size_t size, const LzmaOptions& options)
        : FData(data), FSize(size), FDictionary(options.DictionarySize), FNice(options.NiceLength),
          FDepth(options.Depth) {
        size_t window = 1;
        while (window < std::min<size_t>(FDictionary, size)) window <<= 1;
        FMask = static_cast<uint32_t>(window - 1);
        FChain.assign(window, 0);
        FHashBits = size < (4u << 20) ? 18 : 22;
        FHead4.assign(size_t{1} << FHashBits, 0);
        FHead3.assign(size_t{1} << Hash3Bits, 0);
    }

    // The longest match at Pos (positions before it are inserted); inserts Pos.
    Match Find(size_t pos) {
        Match best;
        InsertUpTo(pos);
        const uint32_t limit = static_cast<uint32_t>(std::min<size_t>(MatchMaxLen, FSize - pos));
        if (limit < 4) return best;
        const uint8_t* here = FData + pos;
        const uint32_t h3 = Hash3(here), h4 = Hash4(here);
        if (const uint32_t c = FHead3[h3]; c != 0 && pos - (c - 1) <= FDictionary) {
            const uint32_t length = Common(here, FData + c - 1, limit);
            if (length >= 3) best = {length, static_cast<uint32_t>(pos - c)};
        }
        uint32_t candidate = FHead4[h4];
        for (unsigned depth = FDepth; candidate != 0 && depth > 0 && best.Length < limit; --depth) {
            const size_t at = candidate - 1;
            if (pos - at > FDictionary) break;
            if (FData[at + best.Length] == here[best.Length]) {
                const uint32_t length = Common(here, FData + at, limit);
                if (length > best.Length) {
                    best = {length, static_cast<uint32_t>(pos - at - 1)};
                    if (length >= FNice) break;
                }
            }
            const uint32_t next = FChain[at & FMask];
            if (next == 0 || next - 1 >= at) break;
            candidate = next;
        }
        FChain[pos & FMask] = FHead4[h4];
        FHead4[h4] = static_cast<uint32_t>(pos + 1);
        FHead3[h3] = static_cast<uint32_t>(pos + 1);
        FNext = pos + 1;
        return best;
    }

    void InsertUpTo(size_t end) {
        for (; FNext < end; ++FNext) {
            if (FSize - FNext < 4) continue;
            const uint8_t* here = FData + FNext;
            const uint32_t h4 = Hash4(here);
            FChain[FNext & FMask] = FHead4[h4];
            FHead4[h4] = static_cast<uint32_t>(FNext + 1);
            FHead3[Hash3(here)] = static_cast<uint32_t>(FNext + 1);
        }
    }

private:
    static constexpr unsigned Hash3Bits = 16;
    uint32_t Hash4(const uint8_t* p) const {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return (v * 2654435761u) >> (32 - FHashBits);
    }
    static uint32_t Hash3(const uint8_t* p) {
        const uint32_t v = p[0] | p[1] << 8 | p[2] << 16;
        return (v * 506832829u) >> (32 - Hash3Bits);
    }

    const uint8_t* FData;
    size_t FSize;
    uint32_t FDictionary, FNice, FDepth, FMask = 0;
    unsigned FHashBits;
    std::vector<uint32_t> FChain, FHead4, FHead3;  // position + 1; 0 for none
    size_t FNext = 0;
};

class Encoder {
public:
    Encoder(const uint8_t* data, size_t size, const LzmaOptions& options, std::string& out)
        : FData(data), FSize(size), FOptions(options), FRc(out), FFinder(data, size, options),
          FLiteral(size_t{0x300} << (options.Lc + options.Lp), ProbInit) {
        std::fill(&FIsMatch[0][0], &FIsMatch[0][0] + States * PosStatesMax, ProbInit);
        std::fill(&FIsRep0Long[0][0], &FIsRep0Long[0][0] + States * PosStatesMax, ProbInit);
        for (auto* probs : {FIsRep, FIsRepG0, FIsRepG1, FIsRepG2}) std::fill(probs, probs + States, ProbInit);
        std::fill(&FPosSlot[0][0], &FPosSlot[0][0] + LenToPosStates * 64, ProbInit);
        std::fill(std::begin(FSpecPos), std::end(FSpecPos), ProbInit);
        std::fill(std::begin(FAlign), std::end(FAlign), ProbInit);
    }

    void Run() {
        size_t pos = 0;
        Match current;
        bool haveCurrent = false;
        while (pos < FSize) {
            if (!haveCurrent) current = FFinder.Find(pos);
            haveCurrent = false;
            const uint32_t limit = static_cast<uint32_t>(std::min<size_t>(MatchMaxLen, FSize - pos));
            unsigned repIndex = 0;
            const uint32_t repLength = BestRep(pos, limit, repIndex);
            uint32_t mainLength = current.Length;
            const uint32_t mainDistance = current.Distance;
            // A short match far back costs more than its bytes as literals.
            if (mainLength == 3 && mainDistance >= (1u << 14)) mainLength = 0;

            if (repLength >= FOptions.NiceLength ||
                (repLength >= 2 && (repLength + 1 >= mainLength || (repLength + 2 >= mainLength && mainDistance >= (1u << 9)) ||
                                    (repLength + 3 >= mainLength && mainDistance >= (1u << 15))))) {
                EncodeRep(pos, repIndex, repLength);
                pos += repLength;
                continue;
            }
            if (mainLength >= 3) {
                if (mainLength < FOptions.NiceLength && pos + 1 < FSize) {
                    // One position later may start a better match: then this byte goes alone.
                    const Match next = FFinder.Find(pos + 1);
                    const uint32_t nextLimit = static_cast<uint32_t>(std::min<size_t>(MatchMaxLen, FSize - pos - 1));
                    unsigned nextRepIndex = 0;
                    const uint32_t nextRep = BestRep(pos + 1, nextLimit, nextRepIndex);
                    const bool nextBetter =
                        nextRep >= mainLength + 1 ||
                        (next.Length > mainLength + 1) ||
                        (next.Length == mainLength + 1 && (next.Distance >> 7) <= mainDistance);
                    if (nextBetter) {
                        EncodeLiteralOrShortRep(pos);
                        ++pos;
                        current = next;
                        haveCurrent = true;
                        continue;
                    }
                }
                EncodeMatch(pos, mainLength, mainDistance);
                pos += mainLength;
                continue;
            }
            EncodeLiteralOrShortRep(pos);
            ++pos;
        }
        EncodeEndMarker(FSize);
        FRc.Flush();
    }

private:
    unsigned PosState(size_t pos) const { return static_cast<unsigned>(pos) & ((1u << FOptions.Pb) - 1); }

    uint32_t BestRep(size_t pos, uint32_t limit, unsigned& index) const {
        uint32_t best = 0;
        for (unsigned i = 0; i < 4; ++i) {
            const size_t distance = size_t{FRep[i]} + 1;
            if (distance > pos || limit < 2) continue;
            const uint32_t length = Common(FData + pos, FData + pos - distance, limit);
            if (length > best) {
                best = length;
                index = i;
            }
        }
        return best >= 2 ? best : 0;
    }

    uint16_t* LiteralProbs(size_t pos) {
        const unsigned previous = pos > 0 ? FData[pos - 1] : 0;
        const size_t context = ((pos & ((1u << FOptions.Lp) - 1)) << FOptions.Lc) + (previous >> (8 - FOptions.Lc));
        return FLiteral.data() + 0x300 * context;
    }

    uint32_t LiteralPrice(size_t pos) {
        const uint16_t* probs = LiteralProbs(pos);
        const unsigned byte = FData[pos];
        uint32_t price = Price(FIsMatch[FState][PosState(pos)], 0);
        unsigned symbol = 1;
        bool matching = FState >= 7 && FRep[0] < pos;
        unsigned match = matching ? FData[pos - FRep[0] - 1] : 0;
        for (int i = 7; i >= 0; --i) {
            const unsigned bit = (byte >> i) & 1;
            if (matching) {
                const unsigned matchBit = (match >> i) & 1;
                price += Price(probs[((1 + matchBit) << 8) + symbol], bit);
                matching = matchBit == bit;
            } else {
                price += Price(probs[symbol], bit);
            }
            symbol = (symbol << 1) | bit;
        }
        return price;
    }

    void EncodeLiteralOrShortRep(size_t pos) {
        const unsigned posState = PosState(pos);
        if (FRep[0] < pos && FData[pos] == FData[pos - FRep[0] - 1]) {
            const uint32_t shortRep = Price(FIsMatch[FState][posState], 1) + Price(FIsRep[FState], 1) +
                                      Price(FIsRepG0[FState], 0) + Price(FIsRep0Long[FState][posState], 0);
            if (shortRep <= LiteralPrice(pos)) {
                FRc.Bit(FIsMatch[FState][posState], 1);
                FRc.Bit(FIsRep[FState], 1);
                FRc.Bit(FIsRepG0[FState], 0);
                FRc.Bit(FIsRep0Long[FState][posState], 0);
                FState = FState < 7 ? 9 : 11;
                return;
            }
        }
        FRc.Bit(FIsMatch[FState][posState], 0);
        uint16_t* probs = LiteralProbs(pos);
        const unsigned byte = FData[pos];
        unsigned symbol = 1;
        bool matching = FState >= 7;
        const unsigned match = matching ? FData[pos - FRep[0] - 1] : 0;
        for (int i = 7; i >= 0; --i) {
            const unsigned bit = (byte >> i) & 1;
            if (matching) {
                const unsigned matchBit = (match >> i) & 1;
                FRc.Bit(probs[((1 + matchBit) << 8) + symbol], bit);
                matching = matchBit == bit;
            } else {
                FRc.Bit(probs[symbol], bit);
            }
            symbol = (symbol << 1) | bit;
        }
        FState = FState < 4 ? 0 : FState < 10 ? FState - 3 : FState - 6;
    }

    void EncodeDistance(uint32_t distance, uint32_t length) {
        const unsigned lenState = std::min<uint32_t>(length - MatchMinLen, LenToPosStates - 1);
        unsigned slot;
        if (distance < 4) {
            slot = distance;
        } else {
            const unsigned top = 31 - static_cast<unsigned>(__builtin_clz(distance));
            slot = (top << 1) | ((distance >> (top - 1)) & 1);
        }
        FRc.Tree(FPosSlot[lenState], 6, slot);
        if (slot < 4) return;
        const unsigned direct = (slot >> 1) - 1;
        const uint32_t base = (2 | (slot & 1)) << direct;
        const uint32_t reduced = distance - base;
        if (slot < EndPosModel) {
            FRc.ReverseTree(FSpecPos + base - slot, direct, reduced);
        } else {
            FRc.Direct(reduced >> AlignBits, direct - AlignBits);
            FRc.ReverseTree(FAlign, AlignBits, reduced & ((1u << AlignBits) - 1));
        }
    }

    void EncodeMatch(size_t pos, uint32_t length, uint32_t distance) {
        const unsigned posState = PosState(pos);
        FRc.Bit(FIsMatch[FState][posState], 1);
        FRc.Bit(FIsRep[FState], 0);
        FLen.Encode(FRc, length - MatchMinLen, posState);
        EncodeDistance(distance, length);
        FRep[3] = FRep[2];
        FRep[2] = FRep[1];
        FRep[1] = FRep[0];
        FRep[0] = distance;
        FState = FState < 7 ? 7 : 10;
        FFinder.InsertUpTo(pos + length);
    }

    void EncodeEndMarker(size_t pos) {
        const unsigned posState = PosState(pos);
        FRc.Bit(FIsMatch[FState][posState], 1);
        FRc.Bit(FIsRep[FState], 0);
        FLen.Encode(FRc, 0, posState);
        EncodeDistance(0xFFFFFFFF, MatchMinLen);
    }

    void EncodeRep(size_t pos, unsigned index, uint32_t length) {
        const unsigned posState = PosState(pos);
        FRc.Bit(FIsMatch[FState][posState], 1);
        FRc.Bit(FIsRep[FState], 1);
        if (index == 0) {
            FRc.Bit(FIsRepG0[FState], 0);
            FRc.Bit(FIsRep0Long[FState][posState], 1);
        } else {
            FRc.Bit(FIsRepG0[FState], 1);
            const uint32_t distance = FRep[index];
            if (index == 1) {
                FRc.Bit(FIsRepG1[FState], 0);
            } else {
                FRc.Bit(FIsRepG1[FState], 1);
                FRc.Bit(FIsRepG2[FState], index == 3);
                if (index == 3) FRep[3] = FRep[2];
                FRep[2] = FRep[1];
            }
            FRep[1] = FRep[0];
            FRep[0] = distance;
        }
        FRepLen.Encode(FRc, length - MatchMinLen, posState);
        FState = FState < 7 ? 8 : 11;
        FFinder.InsertUpTo(pos + length);
    }

    const uint8_t* FData;
    size_t FSize;
    LzmaOptions FOptions;
    RangeEncoder FRc;
    MatchFinder FFinder;
    unsigned FState = 0;
    uint32_t FRep[4] = {0, 0, 0, 0};
    uint16_t FIsMatch[States][PosStatesMax], FIsRep[States], FIsRepG0[States], FIsRepG1[States], FIsRepG2[States];
    uint16_t FIsRep0Long[States][PosStatesMax];
    uint16_t FPosSlot[LenToPosStates][64], FSpecPos[1 + FullDistances - EndPosModel], FAlign[1 << AlignBits];
    LenModel FLen, FRepLen;
    std::vector<uint16_t> FLiteral;
};

}  // namespace

std::string LzmaEncode(const uint8_t* data, size_t size, const LzmaOptions& options) {
    if (options.Lc > 8 || options.Lp > 4 || options.Pb > 4 || options.DictionarySize < 4096 ||
        (options.DictionarySize & (options.DictionarySize - 1)) != 0 || options.NiceLength < 8 ||
        options.NiceLength > MatchMaxLen || size > 0xFFFFFFF0u)
        throw std::invalid_argument("LzmaEncode: options out of range");
    std::string out;
    out.reserve(size / 3 + 64);
    Encoder(data, size, options, out).Run();
    return out;
}

std::string LzmaEncodeAlone(const uint8_t* data, size_t size, const LzmaOptions& options) {
    std::string out(1, static_cast<char>(options.PropertiesByte()));
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(options.DictionarySize >> (8 * i)));
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(static_cast<uint64_t>(size) >> (8 * i)));
    return out + LzmaEncode(data, size, options);
}

}  // namespace Pack
