#include "LzmaEncoder.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace Pack {

namespace {

// States 0 to 6 follow a literal, 7 to 11 a match or repeat; this is what the tests against 7 ask.
constexpr unsigned States = 12;
constexpr unsigned PosStatesMax = 1 << 4;
constexpr unsigned LenToPosStates = 4;
constexpr unsigned AlignBits = 4;
// Slots from 14 on start at distance 128, which is FullDistances. Below that, all bits of a
// distance are modelled; above it, the middle bits are written without a model.
constexpr unsigned EndPosModel = 14;
constexpr unsigned FullDistances = 1 << (EndPosModel >> 1);
constexpr unsigned MatchMinLen = 2;
// The length code has 8 + 8 + 256 = 272 values, and counting starts at 2, so the longest is 273.
constexpr unsigned MatchMaxLen = 273;
constexpr uint16_t ProbInit = 1 << 10;
constexpr unsigned ProbBits = 11;
constexpr unsigned MoveBits = 5;
constexpr uint32_t TopValue = 1u << 24;

// Price of a bit in 1/16 bits, by the probability of a zero in steps of 16.
struct PriceTable {
    // The added 8 takes the middle of each step and keeps the logarithm away from zero. Entry 64
    // is -log2(1032 / 2048) * 16, rounded to 16, so an even chance costs one bit; entry 0 costs
    // 128, or eight bits.
    std::array<uint32_t, ((1 << ProbBits) >> 4)> Of{};
    PriceTable() {
        for (size_t i = 0; i < Of.size(); ++i)
            Of[i] = static_cast<uint32_t>(std::lround(-std::log2((i * 16 + 8) / 2048.0) * 16));
    }
};
const PriceTable Prices;
// prob is the chance of a zero, so a one is priced by the rest up to 2048. Starting at 1024,
// adaptation keeps prob between 31 and 2017, and the index stays inside the table.
uint32_t Price(uint16_t prob, unsigned bit) { return Prices.Of[(bit ? (1u << ProbBits) - prob : prob) >> 4]; }

class RangeEncoder {
public:
    explicit RangeEncoder(std::string& out) : FOut(out) {}

    // Splits the range in proportion to prob: the lower part stands for zero, the upper for one.
    // Then prob moves 1/32 of the way towards the bit seen, from 1024 to 1056 after a zero or to
    // 992 after a one. A decoder repeats the same steps, so rounding and order are part of the
    // format.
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
        // Keeps the range at 2^24 or more between bits, so that bound above never becomes zero.
        while (FRange < TopValue) {
            FRange <<= 8;
            ShiftLow();
        }
    }
    // Writes bits at even odds, highest first, each halving the range. No probability is involved,
    // so each costs exactly one bit.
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
    // Each prefix of the symbol has its own probability, numbered from 1, so probs[0] stays
    // unused. For three bits and symbol 5 (101) the entries used are 1, 3 and 6.
    void Tree(uint16_t* probs, unsigned bits, uint32_t symbol) {
        uint32_t m = 1;
        while (bits--) {
            const unsigned bit = (symbol >> bits) & 1;
            Bit(probs[m], bit);
            m = (m << 1) | bit;
        }
    }
    // The same tree, but lowest bit first: symbol 6 (110) in three bits uses entries 1, 2 and 5.
    void ReverseTree(uint16_t* probs, unsigned bits, uint32_t symbol) {
        uint32_t m = 1;
        while (bits--) {
            const unsigned bit = symbol & 1;
            symbol >>= 1;
            Bit(probs[m], bit);
            m = (m << 1) | bit;
        }
    }
    // Five shifts push out the waiting byte and the four bytes still in FLow; with fewer the
    // decoder would lack the end of the stream.
    void Flush() {
        for (int i = 0; i < 5; ++i) ShiftLow();
    }

private:
    // Bytes wait in Cache (and a run of 0xFF behind it) until a carry can no longer reach them.
    void ShiftLow() {
        // The waiting bytes are settled once the next byte is not 0xFF, so no later carry can pass
        // through it, or once a carry has arrived. With 0x12 waiting, one 0xFF behind it and a
        // carry, the output is 0x13 0x00. Otherwise the new 0xFF only lengthens the run.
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
        // Drops the carry and the byte just taken over, and makes room for the next.
        FLow = (FLow & 0x00FFFFFF) << 8;
    }

    std::string& FOut;
    // Wider than 32 bits so that a carry out of the addition stays visible in bit 32.
    uint64_t FLow = 0;
    uint32_t FRange = 0xFFFFFFFF;
    uint8_t FCache = 0;
    // Counts the waiting byte and the 0xFF bytes behind it. It starts at 1 with FCache 0, which is
    // why an LZMA stream begins with a zero byte.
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
    // Short lengths get short codes that also depend on the position; from 16 on, one tree serves
    // all positions. A match of 20 arrives as 18 and is coded as 1, 1 and the value 2 in High.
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

// Counts equal leading bytes, up to limit; both pointers must have that many readable. The two
// areas may overlap, as they do at distance 1.
uint32_t Common(const uint8_t* a, const uint8_t* b, uint32_t limit) {
    uint32_t n = 0;
    while (n + 8 <= limit) {
        uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        // On a little-endian machine the lowest differing bit lies in the first differing byte:
        // with three equal bytes it is one of bits 24 to 31, and the shift by 3 gives 3.
        if (x != y) return n + static_cast<uint32_t>(__builtin_ctzll(x ^ y) >> 3);
        n += 8;
    }
    while (n < limit && a[n] == b[n]) ++n;
    return n;
}

struct Match {
    uint32_t Length = 0, Distance = 0;  // Distance: back distance minus one, as coded
};

// Binary trees over the last dictionary's positions: the positions of each 4-byte hash form a tree ordered
// by the bytes that follow them, the most recent at its root. Finding the matches at a position walks the
// path from the root, where the candidates share ever more bytes with it, and makes the position the new
// root on the way (the two sides of the path become its subtrees); and the most recent position of each
// 3-byte hash gives short matches. Matches reaching the nice length stop the walk: the tree keeps the
// older position's subtrees under the new one, and the match is measured on up to the longest length.
class MatchFinder {
public:
    MatchFinder(const uint8_t* data, size_t size, const LzmaOptions& options)
        : FData(data), FSize(size), FDictionary(options.DictionarySize), FNice(options.NiceLength),
          FDepth(options.Depth) {
        size_t window = 1;
        while (window < std::min<size_t>(FDictionary, size)) window <<= 1;
        FWindow = window;
        FMask = static_cast<uint32_t>(window - 1);
        FTree.assign(2 * window, 0);
        FHashBits = size < (1u << 16) ? 16 : size < (4u << 20) ? 18 : 22;
        FHead4.assign(size_t{1} << FHashBits, 0);
        FHead3.assign(size_t{1} << Hash3Bits, 0);
    }

    // The longest match at Pos (positions before it are inserted), and in All every match found that is
    // longer than those before it (the nearest of each length); inserts Pos.
    Match Find(size_t pos, std::vector<Match>* all = nullptr) {
        Match best;
        if (all) all->clear();
        InsertUpTo(pos);
        FNext = pos + 1;
        const uint32_t limit = static_cast<uint32_t>(std::min<size_t>(MatchMaxLen, FSize - pos));
        if (limit < 4) return best;
        const uint8_t* here = FData + pos;
        const uint32_t h3 = Hash3(here);
        if (const uint32_t c = FHead3[h3]; c != 0 && pos - (c - 1) <= FDictionary) {
            const uint32_t length = Common(here, FData + c - 1, limit);
            if (length >= 3) {
                best = {length, static_cast<uint32_t>(pos - c)};
                if (all) all->push_back(best);
            }
        }
        FHead3[h3] = static_cast<uint32_t>(pos + 1);
        Walk(pos, std::min(limit, FNice), best, all);
        // The walk measures up to the nice length; a match that long may go on.
        if (best.Length == FNice && FNice < limit) {
            const size_t from = pos - best.Distance - 1;
            best.Length = FNice + Common(here + FNice, FData + from + FNice, limit - FNice);
            if (all) all->back().Length = best.Length;
        }
        return best;
    }

    void InsertUpTo(size_t end) {
        for (; FNext < end; ++FNext) {
            if (FSize - FNext < 4) continue;
            FHead3[Hash3(FData + FNext)] = static_cast<uint32_t>(FNext + 1);
            Match ignored;
            Walk(FNext, static_cast<uint32_t>(std::min<size_t>(FNice, FSize - FNext)), ignored, nullptr);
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

    // Inserts Pos as the root of its hash's tree; the matches longer than Best on the way go into All.
    void Walk(size_t pos, uint32_t lengthLimit, Match& best, std::vector<Match>* all) {
        const uint32_t h4 = Hash4(FData + pos);
        uint32_t candidate = FHead4[h4];  // position + 1
        FHead4[h4] = static_cast<uint32_t>(pos + 1);
        const uint8_t* here = FData + pos;
        uint32_t* smaller = &FTree[2 * (pos & FMask)];   // where the next candidate below Pos goes
        uint32_t* larger = &FTree[2 * (pos & FMask) + 1];
        uint32_t smallerLength = 0, largerLength = 0;    // bytes every candidate on that side shares
        for (unsigned depth = FDepth;; --depth) {
            if (candidate == 0 || depth == 0 || pos - (candidate - 1) > FDictionary || pos - (candidate - 1) >= FWindow) {
                *smaller = *larger = 0;
                return;
            }
            const size_t at = candidate - 1;
            uint32_t* pair = &FTree[2 * (at & FMask)];
            uint32_t length = std::min(smallerLength, largerLength);
            length += Common(here + length, FData + at + length, lengthLimit - length);
            if (length > best.Length) {
                best = {length, static_cast<uint32_t>(pos - at - 1)};
                if (all) all->push_back(best);
            }
            if (length == lengthLimit) {  // as long as can be told: Pos takes the candidate's place
                *smaller = pair[0];
                *larger = pair[1];
                return;
            }
            if (FData[at + length] < here[length]) {
                *smaller = candidate;
                smaller = &pair[1];
                candidate = *smaller;
                smallerLength = length;
            } else {
                *larger = candidate;
                larger = &pair[0];
                candidate = *larger;
                largerLength = length;
            }
        }
    }

    const uint8_t* FData;
    size_t FSize, FWindow = 1;
    uint32_t FDictionary, FNice, FDepth, FMask = 0;
    unsigned FHashBits;
    std::vector<uint32_t> FTree, FHead4, FHead3;  // positions + 1; 0 for none. Tree: smaller, larger child
    size_t FNext = 0;
};

class Encoder {
public:
    // Data[0, Start) is the dictionary the stream starts with; Data[Start, Size) is coded.
    Encoder(const uint8_t* data, size_t size, size_t start, const LzmaOptions& options, std::string& out)
        : FData(data), FSize(size), FStart(start), FOptions(options), FRc(out), FFinder(data, size, options),
          FLiteral(size_t{0x300} << (options.Lc + options.Lp), ProbInit) {
        std::fill(&FIsMatch[0][0], &FIsMatch[0][0] + States * PosStatesMax, ProbInit);
        std::fill(&FIsRep0Long[0][0], &FIsRep0Long[0][0] + States * PosStatesMax, ProbInit);
        for (auto* probs : {FIsRep, FIsRepG0, FIsRepG1, FIsRepG2}) std::fill(probs, probs + States, ProbInit);
        std::fill(&FPosSlot[0][0], &FPosSlot[0][0] + LenToPosStates * 64, ProbInit);
        std::fill(std::begin(FSpecPos), std::end(FSpecPos), ProbInit);
        std::fill(std::begin(FAlign), std::end(FAlign), ProbInit);
    }

    // One step of a parse: a literal (Length 1, Kind Literal), a short repeat, a repeat of Rep[Index], a
    // match of Distance, or one of the last two followed by a literal and a repeat of the same distance
    // (Then > 0: the repeat's length; Length counts all three).
    enum class Kind : uint8_t { Literal, ShortRep, Rep, Match };
    struct Node {
        uint32_t Price = UINT32_MAX;
        uint32_t From = 0, Length = 0, Distance = 0, Then = 0;
        Kind How = Kind::Literal;
        uint8_t Index = 0;
        unsigned State = 0;
        uint32_t Reps[4] = {0, 0, 0, 0};
    };
    static constexpr uint32_t Window = 2048;

    void Run() {
        std::vector<Node> opt(Window + MatchMaxLen + 2);
        std::vector<Match> matches;
        std::vector<Node> path;
        size_t pos = FStart;
        while (pos < FSize) {
            // Cheapest ways to each position from Pos, with the model's prices as they are now.
            const size_t room = std::min<size_t>(FSize - pos, Window + MatchMaxLen);
            for (size_t i = 0; i <= room && i < opt.size(); ++i) opt[i].Price = UINT32_MAX;
            opt[0].Price = 0;
            opt[0].State = FState;
            std::copy(FRep, FRep + 4, opt[0].Reps);
            size_t end = 0;  // the furthest position reached
            size_t i = 0;
            for (; i < room; ++i) {
                if (i > 0 && i >= end) break;
                if (i >= Window) break;
                const Node& node = opt[i];
                if (node.Price == UINT32_MAX) continue;
                const size_t at = pos + i;
                const unsigned state = node.State;
                auto relax = [&](size_t to, uint32_t price, Kind how, uint32_t length, uint32_t distance, unsigned index,
                                 uint32_t then = 0) {
                    if (to > room || price >= opt[to].Price) return;
                    Node& next = opt[to];
                    next.Price = price;
                    next.From = static_cast<uint32_t>(i);
                    next.Length = length;
                    next.Distance = distance;
                    next.Then = then;
                    next.How = how;
                    next.Index = static_cast<uint8_t>(index);
                    if (to > end) end = to;
                };
                // A match that ends at one differing byte often goes on after it at the same distance (two
                // near-copies of a file). Tried as one step: the position after the literal may have a
                // cheaper predecessor whose state and repeats would hide the repeat.
                auto relaxThen = [&](uint32_t length, uint32_t distance, uint32_t price, unsigned stateAfter,
                                     Kind how, unsigned index) {
                    const size_t literalAt = at + length, repeatAt = literalAt + 1;
                    if (repeatAt + 2 > FSize || size_t{distance} + 1 > literalAt || i + length + 3 > room) return;
                    const uint32_t most = static_cast<uint32_t>(
                        std::min<size_t>({MatchMaxLen, FSize - repeatAt, room - (i + length + 1)}));
                    const uint32_t then = Common(FData + repeatAt, FData + repeatAt - distance - 1, most);
                    if (then < 2) return;
                    const unsigned literalState = stateAfter < 10 ? stateAfter - 3 : stateAfter - 6;
                    relax(i + length + 1 + then,
                          price + LiteralPrice(literalAt, stateAfter, distance) +
                              RepPrice(repeatAt, 0, then, literalState),
                          how, length + 1 + then, distance, index, then);
                };
                relax(i + 1, node.Price + LiteralPrice(at, state, node.Reps[0]), Kind::Literal, 1, 0, 0);
                if (node.Reps[0] < at && FData[at] == FData[at - node.Reps[0] - 1])
                    relax(i + 1, node.Price + ShortRepPrice(at, state), Kind::ShortRep, 1, 0, 0);
                const uint32_t limit = static_cast<uint32_t>(std::min<size_t>(MatchMaxLen, FSize - at));
                uint32_t longest = 0;
                for (unsigned k = 0; k < 4 && limit >= 2; ++k) {
                    const size_t distance = size_t{node.Reps[k]} + 1;
                    if (distance > at) continue;
                    const uint32_t length = Common(FData + at, FData + at - distance, limit);
                    for (uint32_t l = 2; l <= length; ++l)
                        relax(i + l, node.Price + RepPrice(at, k, l, state), Kind::Rep, l, 0, k);
                    if (length >= 2 && length < limit)
                        relaxThen(length, node.Reps[k], node.Price + RepPrice(at, k, length, state),
                                  state < 7 ? 8 : 11, Kind::Rep, k);
                    longest = std::max(longest, length);
                }
                FFinder.Find(at, &matches);
                uint32_t from = 3;
                for (const Match& m : matches) {
                    for (uint32_t l = from; l <= m.Length; ++l)
                        relax(i + l, node.Price + MatchPrice(at, l, m.Distance, state), Kind::Match, l, m.Distance, 0);
                    from = m.Length + 1;
                    longest = std::max(longest, m.Length);
                }
                if (!matches.empty() && matches.back().Length < limit) {
                    const Match& m = matches.back();
                    relaxThen(m.Length, m.Distance, node.Price + MatchPrice(at, m.Length, m.Distance, state),
                              state < 7 ? 7 : 10, Kind::Match, 0);
                }
                // A long match is taken as it is: the parse ends with it.
                if (longest >= FOptions.NiceLength) {
                    end = i + longest;
                    ++i;
                    break;
                }
                // The state and repeats of the positions this one reaches are fixed once it is their best
                // predecessor; they are filled when those positions are expanded.
                for (size_t to = i + 1; to <= std::min(end, room); ++to) {
                    Node& next = opt[to];
                    if (next.Price == UINT32_MAX || next.From != i) continue;
                    FillState(node, next);
                }
            }
            // Back from the end to Pos, then coded forwards.
            path.clear();
            for (size_t at = end; at > 0; at = opt[at].From) path.push_back(opt[at]);
            for (auto step = path.rbegin(); step != path.rend(); ++step) {
                const uint32_t first = step->Length - (step->Then ? step->Then + 1 : 0);
                switch (step->How) {
                    case Kind::Literal: EncodeLiteral(pos); break;
                    case Kind::ShortRep: EncodeShortRep(pos); break;
                    case Kind::Rep: EncodeRep(pos, step->Index, first); break;
                    case Kind::Match: EncodeMatch(pos, first, step->Distance); break;
                }
                if (step->Then) {
                    EncodeLiteral(pos + first);
                    EncodeRep(pos + first + 1, 0, step->Then);
                }
                pos += step->Length;
            }
        }
        EncodeEndMarker(FSize);
        FRc.Flush();
    }

    static void FillState(const Node& from, Node& to) {
        const unsigned s = from.State;
        std::copy(from.Reps, from.Reps + 4, to.Reps);
        switch (to.How) {
            case Kind::Literal: to.State = s < 4 ? 0 : s < 10 ? s - 3 : s - 6; break;
            case Kind::ShortRep: to.State = s < 7 ? 9 : 11; break;
            case Kind::Rep: {
                const uint32_t distance = from.Reps[to.Index];
                for (unsigned k = to.Index; k > 0; --k) to.Reps[k] = from.Reps[k - 1];
                to.Reps[0] = distance;
                to.State = s < 7 ? 8 : 11;
                break;
            }
            case Kind::Match:
                to.Reps[3] = from.Reps[2];
                to.Reps[2] = from.Reps[1];
                to.Reps[1] = from.Reps[0];
                to.Reps[0] = to.Distance;
                to.State = s < 7 ? 7 : 10;
                break;
        }
        if (to.Then) to.State = 8;  // a literal after the match or repeat (state 4 or 5), then a repeat
    }

private:
    unsigned PosState(size_t pos) const { return static_cast<unsigned>(pos) & ((1u << FOptions.Pb) - 1); }

    // Picks the literal model by the low Lp bits of the position and the top Lc bits of the byte
    // before. With Lc 3, Lp 0 and a previous byte 0x41 the context is 2, at offset 0x600.
    uint16_t* LiteralProbs(size_t pos) {
        const unsigned previous = pos > 0 ? FData[pos - 1] : 0;
        const size_t context = ((pos & ((1u << FOptions.Lp) - 1)) << FOptions.Lc) + (previous >> (8 - FOptions.Lc));
        return FLiteral.data() + 0x300 * context;
    }

    // Follows EncodeLiteral without changing the model. After a match or repeat, the byte at the
    // last distance guides the choice of probabilities, bit by bit, until the first bit that
    // differs; from there the plain tree is used.
    uint32_t LiteralPrice(size_t pos, unsigned state, uint32_t rep0) {
        const uint16_t* probs = LiteralProbs(pos);
        const unsigned byte = FData[pos];
        uint32_t price = Price(FIsMatch[state][PosState(pos)], 0);
        unsigned symbol = 1;
        bool matching = state >= 7 && rep0 < pos;
        unsigned match = matching ? FData[pos - rep0 - 1] : 0;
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

    // Must visit the same entries as RangeEncoder::Tree.
    static uint32_t TreePrice(const uint16_t* probs, unsigned bits, uint32_t symbol) {
        uint32_t price = 0, m = 1;
        while (bits--) {
            const unsigned bit = (symbol >> bits) & 1;
            price += Price(probs[m], bit);
            m = (m << 1) | bit;
        }
        return price;
    }
    static uint32_t ReverseTreePrice(const uint16_t* probs, unsigned bits, uint32_t symbol) {
        uint32_t price = 0, m = 1;
        while (bits--) {
            const unsigned bit = symbol & 1;
            symbol >>= 1;
            price += Price(probs[m], bit);
            m = (m << 1) | bit;
        }
        return price;
    }
    static uint32_t LenPrice(const LenModel& model, uint32_t length, unsigned posState) {
        if (length < 8) return Price(model.Choice, 0) + TreePrice(model.Low[posState], 3, length);
        if (length < 16)
            return Price(model.Choice, 1) + Price(model.Choice2, 0) + TreePrice(model.Mid[posState], 3, length - 8);
        return Price(model.Choice, 1) + Price(model.Choice2, 1) + TreePrice(model.High, 8, length - 16);
    }
    // A distance splits into a slot, made of its top bit's place and the bit below, and a rest.
    // For 100 the top bit is 6 and the next is set, so the slot is 13, the base 96 and the rest 4
    // in five bits.
    uint32_t DistancePrice(uint32_t distance, uint32_t length) const {
        const unsigned lenState = std::min<uint32_t>(length - MatchMinLen, LenToPosStates - 1);
        unsigned slot;
        if (distance < 4) {
            slot = distance;
        } else {
            const unsigned top = 31 - static_cast<unsigned>(__builtin_clz(distance));
            slot = (top << 1) | ((distance >> (top - 1)) & 1);
        }
        uint32_t price = TreePrice(FPosSlot[lenState], 6, slot);
        if (slot < 4) return price;
        const unsigned direct = (slot >> 1) - 1;
        const uint32_t base = (2 | (slot & 1)) << direct;
        const uint32_t reduced = distance - base;
        if (slot < EndPosModel) return price + ReverseTreePrice(FSpecPos + base - slot, direct, reduced);
        // Bits without a model cost 16 units each, exactly one bit.
        return price + (direct - AlignBits) * 16 + ReverseTreePrice(FAlign, AlignBits, reduced & ((1u << AlignBits) - 1));
    }
    uint32_t MatchPrice(size_t pos, uint32_t length, uint32_t distance, unsigned state) const {
        const unsigned posState = PosState(pos);
        return Price(FIsMatch[state][posState], 1) + Price(FIsRep[state], 0) +
               LenPrice(FLen, length - MatchMinLen, posState) + DistancePrice(distance, length);
    }
    // Index 0 needs the fewest flags and index 2 and 3 the most. With index 0 the extra flag tells
    // it from the one-byte ShortRep.
    uint32_t RepPrice(size_t pos, unsigned index, uint32_t length, unsigned state) const {
        const unsigned posState = PosState(pos);
        uint32_t price = Price(FIsMatch[state][posState], 1) + Price(FIsRep[state], 1);
        if (index == 0) {
            price += Price(FIsRepG0[state], 0) + Price(FIsRep0Long[state][posState], 1);
        } else {
            price += Price(FIsRepG0[state], 1);
            if (index == 1) price += Price(FIsRepG1[state], 0);
            else price += Price(FIsRepG1[state], 1) + Price(FIsRepG2[state], index == 3);
        }
        return price + LenPrice(FRepLen, length - MatchMinLen, posState);
    }
    uint32_t ShortRepPrice(size_t pos, unsigned state) const {
        const unsigned posState = PosState(pos);
        return Price(FIsMatch[state][posState], 1) + Price(FIsRep[state], 1) + Price(FIsRepG0[state], 0) +
               Price(FIsRep0Long[state][posState], 0);
    }
    void EncodeShortRep(size_t pos) {
        const unsigned posState = PosState(pos);
        FRc.Bit(FIsMatch[FState][posState], 1);
        FRc.Bit(FIsRep[FState], 1);
        FRc.Bit(FIsRepG0[FState], 0);
        FRc.Bit(FIsRep0Long[FState][posState], 0);
        FState = FState < 7 ? 9 : 11;
    }
    void EncodeLiteral(size_t pos) {
        const unsigned posState = PosState(pos);
        FRc.Bit(FIsMatch[FState][posState], 0);
        uint16_t* probs = LiteralProbs(pos);
        const unsigned byte = FData[pos];
        unsigned symbol = 1;
        bool matching = FState >= 7;
        // From state 7 on, a match or repeat has been coded, so FRep[0] reaches back to an
        // existing byte.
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

    // Codes what DistancePrice estimates. For 1000 the slot is 19, the base 768 and the rest 232:
    // its upper four bits, 14, go out directly and the lower four, 8, through FAlign.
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
        // Searches during the parse may have stopped before the end of this step; the remaining
        // positions are entered here.
        FFinder.InsertUpTo(pos + length);
    }

    // The marker is a match of length 2 at distance 0xFFFFFFFF, which the size limit in LzmaEncode
    // keeps any real match from having. State and repeats are left alone, as nothing is coded
    // after it.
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
            // Read before the shifts below overwrite its place.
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
    size_t FSize, FStart;
    LzmaOptions FOptions;
    RangeEncoder FRc;
    MatchFinder FFinder;
    unsigned FState = 0;
    // Last four distances, newest first, each one less than the real distance, so 0 means the byte
    // just before.
    uint32_t FRep[4] = {0, 0, 0, 0};
    uint16_t FIsMatch[States][PosStatesMax], FIsRep[States], FIsRepG0[States], FIsRepG1[States], FIsRepG2[States];
    uint16_t FIsRep0Long[States][PosStatesMax];
    // FSpecPos packs the trees of slots 4 to 13 end to end, found by base minus slot. Slot 13
    // starts at 96 - 13 = 83 and uses entries up to 114, the last one.
    uint16_t FPosSlot[LenToPosStates][64], FSpecPos[1 + FullDistances - EndPosModel], FAlign[1 << AlignBits];
    LenModel FLen, FRepLen;
    // 0x300 entries per context: 0x100 for the plain tree and 0x100 for each value of the guiding
    // bit.
    std::vector<uint16_t> FLiteral;
};

}  // namespace

std::string LzmaEncode(const uint8_t* data, size_t size, const LzmaOptions& options, size_t presetSize) {
    // The size limit keeps position + 1 within 32 bits for the hash tables. The first presetSize
    // bytes are not coded but can be matched against, so a decoder must already hold the same
    // bytes.
    if (options.Lc > 8 || options.Lp > 4 || options.Pb > 4 || options.DictionarySize < 4096 ||
        (options.DictionarySize & (options.DictionarySize - 1)) != 0 || options.NiceLength < 8 ||
        options.NiceLength > MatchMaxLen || size > 0xFFFFFFF0u || presetSize > size)
        throw std::invalid_argument("LzmaEncode: options out of range");
    std::string out;
    out.reserve((size - presetSize) / 3 + 64);
    Encoder(data, size, presetSize, options, out).Run();
    return out;
}

// Puts the 13-byte .lzma header in front: properties, dictionary size and data size, both
// little-endian, so 65536 is written 00 00 01 00. The stream still carries its end marker,
// although the size is given.
std::string LzmaEncodeAlone(const uint8_t* data, size_t size, const LzmaOptions& options) {
    std::string out(1, static_cast<char>(options.PropertiesByte()));
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(options.DictionarySize >> (8 * i)));
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(static_cast<uint64_t>(size) >> (8 * i)));
    return out + LzmaEncode(data, size, options);
}

}  // namespace Pack
