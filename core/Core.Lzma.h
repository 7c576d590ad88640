#pragma once
// LZMA decoder (the LZMA1 coding of the .lzma and 7z formats), streaming into a bounded window.
//
// The properties byte is (pb * 5 + lp) * 9 + lc with lc <= 8, lp <= 4, pb <= 4. The stream starts with the
// range coder's five bytes (the first one zero) and may end with the end marker (a match of distance
// 0xFFFFFFFF). The ".lzma" file format puts a 13-byte header in front: the properties byte, u32 dictionary
// size, u64 unpacked size (all ones when unknown, the end marker then being required).
//
// Memory: the window buffer is the smaller of the dictionary size and the declared unpacked size; the
// decoder never allocates by anything else the stream says. Every input read and every distance is checked:
// a damaged stream is an ELzmaError, never a read or write outside the buffers.
#include "Core.Errors.h"
#include <cstdint>
#include <memory>
#include <span>

namespace Core {

class ELzmaError : public Exception { using Exception::Exception; };

struct LzmaProperties {
    unsigned Lc = 3, Lp = 0, Pb = 2;
    uint32_t DictionarySize = 1u << 23;

    // From the properties byte; false when lc, lp or pb is out of range.
    static bool FromByte(uint8_t byte, LzmaProperties& out);
    uint8_t Byte() const { return static_cast<uint8_t>((Pb * 5 + Lp) * 9 + Lc); }
};

class LzmaDecoder {
public:
    static constexpr uint64_t UnknownSize = UINT64_MAX;
    // The largest dictionary a stream may ask for: a window is allocated up to this size.
    static constexpr uint32_t MaxDictionarySize = 1u << 28;
    static constexpr size_t AloneHeaderSize = 13;

    // Input must outlive the decoder. With a known OutputSize the end marker is accepted after exactly that
    // many bytes, and required when RequireEndMarker is set; with UnknownSize it ends the stream. A preset
    // is the history the stream was coded against (copied; its last dictionary-size bytes are kept).
    LzmaDecoder(const LzmaProperties& properties, const uint8_t* input, size_t inputSize, uint64_t outputSize,
                bool requireEndMarker, std::span<const uint8_t> preset = {});
    ~LzmaDecoder();
    LzmaDecoder(const LzmaDecoder&) = delete;
    LzmaDecoder& operator=(const LzmaDecoder&) = delete;

    // The next decoded bytes (empty once the stream has ended); valid until the next call. Throws ELzmaError.
    std::span<const uint8_t> Next();
    bool Finished() const { return FFinished; }
    uint64_t Produced() const { return FTotal; }
    // Input bytes used so far; at the end, the stream's exact length.
    size_t Consumed() const;

private:
    struct State;
    void Step();  // decodes until the window is full or the stream ends
    [[noreturn]] void Damaged(const wchar_t* what) const;

    std::unique_ptr<State> FState;
    std::unique_ptr<uint8_t[]> FWindow;
    size_t FWindowSize = 0, FPos = 0;  // FPos: where the next byte goes
    uint64_t FTotal = 0, FOutputSize;
    size_t FHistory = 0;  // preset bytes in the window before the first decoded one
    uint64_t FBase = 0;   // the preset's size: positions (for the coding contexts) count from its start
    bool FRequireMarker, FFinished = false;
};

// A whole ".lzma" (LZMA-alone) stream in memory: header, then data. For tests and tools; MaxOutput bounds
// what is decoded.
std::string DecodeLzmaAlone(const uint8_t* data, size_t size, uint64_t maxOutput);

}  // namespace Core
