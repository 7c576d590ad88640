#include "Core.Lzma.h"
#include "Core.Strings.h"
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace Core {

namespace {

constexpr unsigned States = 12;
constexpr unsigned PosStatesMax = 1 << 4;
constexpr unsigned LenToPosStates = 4;
constexpr unsigned AlignBits = 4;
constexpr unsigned StartPosModel = 4;
constexpr unsigned EndPosModel = 14;
constexpr unsigned FullDistances = 1 << (EndPosModel >> 1);
constexpr unsigned MatchMinLen = 2;
// Half of 1 << ProbBits: at first 0 and 1 are equally likely.
constexpr uint16_t ProbInit = 1 << 10;
constexpr unsigned ProbBits = 11;
constexpr unsigned MoveBits = 5;
constexpr uint32_t TopValue = 1u << 24;
constexpr uint32_t EndMarkerDistance = 0xFFFFFFFF;

template <size_t N>
void Init(uint16_t (&probs)[N]) { std::fill(probs, probs + N, ProbInit); }

struct LenProbs {
    uint16_t Choice, Choice2;
    uint16_t Low[PosStatesMax][8], Mid[PosStatesMax][8], High[256];
    void Reset() {
        Choice = Choice2 = ProbInit;
        std::fill(&Low[0][0], &Low[0][0] + PosStatesMax * 8, ProbInit);
        std::fill(&Mid[0][0], &Mid[0][0] + PosStatesMax * 8, ProbInit);
        Init(High);
    }
};

}  // namespace

// The byte is (Pb * 5 + Lp) * 9 + Lc, so 225 and up are invalid; 93 gives Lc 3, Lp 0 and Pb 2.
bool LzmaProperties::FromByte(uint8_t byte, LzmaProperties& out) {
    if (byte >= 9 * 5 * 5) return false;
    out.Lc = byte % 9;
    out.Lp = (byte / 9) % 5;
    out.Pb = byte / 45;
    return true;
}

namespace {

// The range decoder. Step() works on a copy of it in locals, so that the compiler keeps it in registers
// (every byte written to the window could otherwise alias it); reading past the input's end is an error,
// not a zero byte.
struct RangeDecoder {
    const uint8_t* In;
    const uint8_t* InEnd;
    uint32_t Range = 0xFFFFFFFF, Code = 0;

    struct Truncation {};  // the input ended inside the stream; Step() says so with its position
    [[noreturn]] static void Truncated() { throw Truncation{}; }
    // One byte is enough: probabilities stay within 31 to 2017, so a step from a Range of at least
    // TopValue leaves more than 1 << 16. Running after each bit, not before the next, leaves Code
    // settled for the tests at the stream's end.
    void Normalize() {
        if (Range < TopValue) {
            if (In == InEnd) Truncated();
            Range <<= 8;
            Code = (Code << 8) | *In++;
        }
    }
    // Splits Range by the probability of a 0 and moves that probability 1/32 of the way toward the
    // bit seen: 1024 becomes 1056 after a 0 and 992 after a 1. Code stays below Range either way.
    unsigned Bit(uint16_t& prob) {
        const uint32_t bound = (Range >> ProbBits) * prob;
        unsigned bit;
        if (Code < bound) {
            Range = bound;
            prob = static_cast<uint16_t>(prob + (((1u << ProbBits) - prob) >> MoveBits));
            bit = 0;
        } else {
            Range -= bound;
            Code -= bound;
            prob = static_cast<uint16_t>(prob - (prob >> MoveBits));
            bit = 1;
        }
        Normalize();
        return bit;
    }
    uint32_t Direct(unsigned count) {
        uint32_t result = 0;
        while (count--) {
            Range >>= 1;
            const uint32_t bit = Code >= Range ? 1 : 0;
            if (bit) Code -= Range;
            result = (result << 1) | bit;
            Normalize();
        }
        return result;
    }
    // Bit trees index from 1 (a row of 8 holds a 3-bit tree; index 0 is unused).
    uint32_t Tree(uint16_t* probs, unsigned bits) {
        uint32_t m = 1;
        for (unsigned i = 0; i < bits; ++i) m = (m << 1) | Bit(probs[m]);
        // The leading 1 in m keeps the tree's levels apart; bits 1, 0, 1 make m 13, and taking off
        // 8 leaves 5.
        return m - (1u << bits);
    }
    // Same walk as Tree, but the first bit is the lowest: 1, 1, 0 gives 3 where Tree gives 6.
    uint32_t ReverseTree(uint16_t* probs, unsigned bits) {
        uint32_t m = 1, symbol = 0;
        for (unsigned i = 0; i < bits; ++i) {
            const unsigned bit = Bit(probs[m]);
            m = (m << 1) | bit;
            symbol |= bit << i;
        }
        return symbol;
    }
    // Returns the length less MatchMinLen: 0 to 7, 8 to 15 or 16 to 271. Step adds the 2, so
    // matches run from 2 to 273 bytes.
    uint32_t Length(LenProbs& p, unsigned posState) {
        if (!Bit(p.Choice)) return Tree(p.Low[posState], 3);
        if (!Bit(p.Choice2)) return 8 + Tree(p.Mid[posState], 3);
        return 16 + Tree(p.High, 8);
    }
};

}  // namespace

// What lasts between calls to Step. Rep holds the latest four distances, newest first, each less
// one.
struct LzmaDecoder::State {
    const uint8_t* InStart;
    RangeDecoder Rc;

    unsigned Lc, Lp, Pb;
    uint32_t Dictionary;
    unsigned St = 0;
    uint32_t Rep[4] = {0, 0, 0, 0};
    uint32_t Pending = 0;  // bytes of the current match still to copy once the window has room

    uint16_t IsMatch[States][PosStatesMax], IsRep[States], IsRepG0[States], IsRepG1[States], IsRepG2[States];
    uint16_t IsRep0Long[States][PosStatesMax];
    uint16_t PosSlot[LenToPosStates][64], SpecPos[1 + FullDistances - EndPosModel], Align[1 << AlignBits];
    LenProbs Len, RepLen;
    std::vector<uint16_t> Literal;

    uint32_t Distance(RangeDecoder& rc, uint32_t length) {
        const unsigned lenState = std::min<uint32_t>(length, LenToPosStates - 1);
        const uint32_t slot = rc.Tree(PosSlot[lenState], 6);
        if (slot < StartPosModel) return slot;
        const unsigned direct = (slot >> 1) - 1;
        uint32_t distance = (2 | (slot & 1)) << direct;
        // Slot 10 has 4 more bits and starts at 32, so it covers 32 to 47. Subtracting the slot
        // packs the small trees side by side in SpecPos; slot 13 ends at its last index, 114.
        if (slot < EndPosModel) return distance + rc.ReverseTree(SpecPos + distance - slot, direct);
        // Slot 14 starts at 128 with 6 bits: 2 direct, then 4 from Align. Slot 63 with all bits
        // set gives 0xFFFFFFFF, the end marker.
        distance += rc.Direct(direct - AlignBits) << AlignBits;
        return distance + rc.ReverseTree(Align, AlignBits);
    }

    void Reset() {
        std::fill(&IsMatch[0][0], &IsMatch[0][0] + States * PosStatesMax, ProbInit);
        std::fill(&IsRep0Long[0][0], &IsRep0Long[0][0] + States * PosStatesMax, ProbInit);
        Init(IsRep);
        Init(IsRepG0);
        Init(IsRepG1);
        Init(IsRepG2);
        std::fill(&PosSlot[0][0], &PosSlot[0][0] + LenToPosStates * 64, ProbInit);
        Init(SpecPos);
        Init(Align);
        Len.Reset();
        RepLen.Reset();
        Literal.assign(size_t{0x300} << (Lc + Lp), ProbInit);
    }
};

LzmaDecoder::LzmaDecoder(const LzmaProperties& properties, const uint8_t* input, size_t inputSize,
                         uint64_t outputSize, bool requireEndMarker, std::span<const uint8_t> preset)
    : FState(std::make_unique<State>()), FOutputSize(outputSize), FRequireMarker(requireEndMarker) {
    State& s = *FState;
    if (properties.Lc > 8 || properties.Lp > 4 || properties.Pb > 4)
        throw ELzmaError(L"the LZMA properties are out of range");
    if (properties.DictionarySize > MaxDictionarySize)
        throw ELzmaError(L"the LZMA dictionary size " + DecimalText(properties.DictionarySize) +
                         L" is larger than " + DecimalText(MaxDictionarySize));
    s.Lc = properties.Lc;
    s.Lp = properties.Lp;
    s.Pb = properties.Pb;
    s.Dictionary = std::max<uint32_t>(properties.DictionarySize, 1);
    s.InStart = input;
    s.Rc.InEnd = input + inputSize;
    s.Reset();
    // The window: distances reach at most the dictionary back, and never before the first byte (of the
    // preset, when there is one: its last bytes are in the window before the first decoded one).
    const uint64_t reach = outputSize > UINT64_MAX - preset.size() ? UINT64_MAX : outputSize + preset.size();
    FWindowSize = static_cast<size_t>(std::max<uint64_t>(std::min<uint64_t>(s.Dictionary, reach), 1));
    FWindow.reset(new uint8_t[FWindowSize]);
    FHistory = std::min(preset.size(), FWindowSize);
    if (FHistory > 0) std::memcpy(FWindow.get(), preset.data() + preset.size() - FHistory, FHistory);
    FPos = FHistory;
    FBase = preset.size();
    if (inputSize < 5 || input[0] != 0) Damaged(L"does not start like an LZMA stream");
    s.Rc.In = input + 1;
    for (int i = 0; i < 4; ++i) s.Rc.Code = (s.Rc.Code << 8) | *s.Rc.In++;
    if (s.Rc.Code == s.Rc.Range) Damaged(L"does not start like an LZMA stream");
    if (outputSize == 0 && !requireEndMarker && s.Rc.Code == 0) FFinished = true;
}

LzmaDecoder::~LzmaDecoder() = default;

size_t LzmaDecoder::Consumed() const { return static_cast<size_t>(FState->Rc.In - FState->InStart); }

void LzmaDecoder::Damaged(const wchar_t* what) const {
    throw ELzmaError(std::wstring(L"the LZMA data ") + what + L" (after " + DecimalText(FTotal) + L" bytes)");
}

// The span points into the window and later calls overwrite it, so use it before calling again. It
// is empty only once the stream has finished.
std::span<const uint8_t> LzmaDecoder::Next() {
    if (FFinished) return {};
    if (FPos == FWindowSize) FPos = 0;
    const size_t start = FPos;
    Step();
    return {FWindow.get() + start, FPos - start};
}

void LzmaDecoder::Step() {
    State& s = *FState;
    // The hot state in locals, written back on every way out.
    RangeDecoder rc = s.Rc;
    size_t pos = FPos;
    uint64_t total = FTotal;
    unsigned st = s.St;
    auto save = [&] {
        s.Rc = rc;
        FPos = pos;
        FTotal = total;
        s.St = st;
    };
    // Saves first, as Damaged puts FTotal into its message.
    auto damaged = [&](const wchar_t* what) {
        save();
        Damaged(what);
    };

    uint8_t* const window = FWindow.get();
    const size_t size = FWindowSize;
    const bool known = FOutputSize != UnknownSize;
    const uint32_t pbMask = (1u << s.Pb) - 1, lpMask = (1u << s.Lp) - 1;
    const uint64_t base = FBase;
    const size_t history = FHistory;

    auto byteBack = [&](uint32_t distance) {  // distance >= 1, checked by the caller
        // With a window of 100, pos 3 and distance 5 read index 98.
        return window[pos >= distance ? pos - distance : pos + size - distance];
    };
    auto copyMatch = [&] {
        const uint32_t distance = s.Rep[0] + 1;
        const size_t count = std::min<size_t>(s.Pending, size - pos);
        if (pos >= distance) {
            // Within the window without wrapping: a forward copy (an overlapping run repeats its bytes).
            uint8_t* to = window + pos;
            const uint8_t* from = to - distance;
            // The ranges given to memcpy must not overlap; distance 1 with count 5 goes byte by
            // byte and repeats the last byte five times.
            if (distance >= count) std::memcpy(to, from, count);
            else for (size_t i = 0; i < count; ++i) to[i] = from[i];
            pos += count;
        } else {
            for (size_t i = 0; i < count; ++i) {
                window[pos] = byteBack(distance);
                ++pos;
            }
        }
        total += count;
        s.Pending -= static_cast<uint32_t>(count);
    };

    try {
        // Finishes a match that the window's end cut off in the last call; with Pending 0 it
        // copies nothing.
        copyMatch();
        while (pos < size) {
            if (known && total == FOutputSize) {
                // The end: without a marker when the range coder is done here, else the marker must follow.
                if (!FRequireMarker && rc.Code == 0) {
                    FFinished = true;
                    save();
                    return;
                }
            }
            const unsigned posState = static_cast<unsigned>(base + total) & pbMask;
            if (!rc.Bit(s.IsMatch[st][posState])) {
                // Tested only after the bit is read, since an end marker, itself coded as a match,
                // may still come here.
                if (known && total == FOutputSize) damaged(L"holds more bytes than declared");
                const unsigned previous = total + history > 0 ? byteBack(1) : 0;
                // The table depends on the position's low Lp bits and the previous byte's top Lc
                // bits: with Lc 3 and Lp 0, a previous 0x61 picks table 3.
                uint16_t* probs = s.Literal.data() + 0x300 * (((static_cast<uint32_t>(base + total) & lpMask) << s.Lc) +
                                                              (previous >> (8 - s.Lc)));
                unsigned symbol = 1;
                // After a match, the byte at the last distance steers the choice of probabilities
                // until a decoded bit differs from it; the remaining bits use the plain tree.
                if (st >= 7) {
                    unsigned match = byteBack(s.Rep[0] + 1);
                    do {
                        const unsigned matchBit = (match >> 7) & 1;
                        match <<= 1;
                        const unsigned bit = rc.Bit(probs[((1 + matchBit) << 8) + symbol]);
                        symbol = (symbol << 1) | bit;
                        if (matchBit != bit) break;
                    } while (symbol < 0x100);
                }
                while (symbol < 0x100) symbol = (symbol << 1) | rc.Bit(probs[symbol]);
                window[pos++] = static_cast<uint8_t>(symbol);
                ++total;
                // States below 7 follow a literal, and further literals lead back to 0: 7, 4, 1,
                // 0.
                st = st < 4 ? 0 : st < 10 ? st - 3 : st - 6;
                continue;
            }
            uint32_t length;
            if (!rc.Bit(s.IsRep[st])) {
                length = rc.Length(s.Len, posState);
                st = st < 7 ? 7 : 10;
                const uint32_t distance = s.Distance(rc, length);
                // The marker must be caught before it enters Rep and meets the distance check; its
                // length is ignored.
                if (distance == EndMarkerDistance) {
                    if (known && total != FOutputSize) damaged(L"ends before its declared size");
                    if (rc.Code != 0) damaged(L"is damaged (bad end marker)");
                    FFinished = true;
                    save();
                    return;
                }
                s.Rep[3] = s.Rep[2];
                s.Rep[2] = s.Rep[1];
                s.Rep[1] = s.Rep[0];
                s.Rep[0] = distance;
            } else {
                if (total + history == 0) damaged(L"is damaged (a repeat before any byte)");
                if (!rc.Bit(s.IsRepG0[st])) {
                    if (!rc.Bit(s.IsRep0Long[st][posState])) {
                        if (known && total == FOutputSize) damaged(L"holds more bytes than declared");
                        st = st < 7 ? 9 : 11;
                        // Rep[0] needs no new check: it is the initial 0, with a byte present, or
                        // it passed the test below earlier.
                        window[pos] = byteBack(s.Rep[0] + 1);
                        ++pos;
                        ++total;
                        continue;
                    }
                } else {
                    // The chosen distance moves to the front and the newer ones shift back: 10,
                    // 20, 30, 40 with the third chosen becomes 30, 10, 20, 40.
                    uint32_t distance;
                    if (!rc.Bit(s.IsRepG1[st])) {
                        distance = s.Rep[1];
                    } else {
                        if (!rc.Bit(s.IsRepG2[st])) {
                            distance = s.Rep[2];
                        } else {
                            distance = s.Rep[3];
                            s.Rep[3] = s.Rep[2];
                        }
                        s.Rep[2] = s.Rep[1];
                    }
                    s.Rep[1] = s.Rep[0];
                    s.Rep[0] = distance;
                }
                length = rc.Length(s.RepLen, posState);
                st = st < 7 ? 8 : 11;
            }
            // Rep[0] is the distance minus one: it must reach a byte already written, within the dictionary.
            if (s.Rep[0] >= s.Dictionary || s.Rep[0] >= total + history)
                damaged(L"is damaged (a distance reaches too far back)");
            length += MatchMinLen;
            // At this point total is at most FOutputSize, so the subtraction cannot wrap; at the
            // declared end any length fails.
            if (known && length > FOutputSize - total) damaged(L"holds more bytes than declared");
            s.Pending = length;
            copyMatch();
        }
    } catch (const RangeDecoder::Truncation&) {
        damaged(L"ends early");
    }
    save();
}

std::string DecodeLzmaAlone(const uint8_t* data, size_t size, uint64_t maxOutput) {
    if (size < LzmaDecoder::AloneHeaderSize) throw ELzmaError(L"the .lzma header is cut short");
    LzmaProperties properties;
    if (!LzmaProperties::FromByte(data[0], properties)) throw ELzmaError(L"the LZMA properties are out of range");
    properties.DictionarySize = 0;
    uint64_t declared = 0;
    for (int i = 0; i < 4; ++i) properties.DictionarySize |= static_cast<uint32_t>(data[1 + i]) << (8 * i);
    for (int i = 0; i < 8; ++i) declared |= static_cast<uint64_t>(data[5 + i]) << (8 * i);
    if (declared != LzmaDecoder::UnknownSize && declared > maxOutput)
        throw ELzmaError(L"the .lzma stream declares more than " + DecimalText(maxOutput) + L" bytes");
    // An unknown size still gets a window no larger than the bound.
    if (declared == LzmaDecoder::UnknownSize)
        properties.DictionarySize = static_cast<uint32_t>(
            std::min<uint64_t>(properties.DictionarySize, std::max<uint64_t>(maxOutput, 1)));
    LzmaDecoder decoder(properties, data + LzmaDecoder::AloneHeaderSize, size - LzmaDecoder::AloneHeaderSize,
                        declared, declared == LzmaDecoder::UnknownSize);
    std::string out;
    for (;;) {
        const std::span<const uint8_t> piece = decoder.Next();
        if (piece.empty() && decoder.Finished()) break;
        if (piece.size() > maxOutput - out.size()) throw ELzmaError(L"the .lzma stream holds more than allowed");
        out.append(reinterpret_cast<const char*>(piece.data()), piece.size());
    }
    return out;
}

}  // namespace Core
