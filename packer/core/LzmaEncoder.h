#pragma once
// LZMA encoder (the LZMA1 coding that core/Core.Lzma.h decodes): a binary-tree match finder over the
// last dictionary of the input, and a parser that finds the cheapest coding of each stretch of up to 2 KiB
// (literals, short repeats, repeats of the four last distances, matches of every length, and a match or
// repeat with a literal and a repeat of its distance after it) with the prices of the model as it stands
// at the stretch's start. One call encodes one buffer into one stream; the payload writer runs several
// side by side on separate blocks.
#include <cstdint>
#include <string>

namespace Pack {

struct LzmaOptions {
    unsigned Lc = 3, Lp = 0, Pb = 2;
    uint32_t DictionarySize = 16u << 20;  // distances stay below it; a power of two from 4 KiB
    // A match this long ends the stretch and is taken as it is; candidates looked at per position (the
    // depth of a match finder's walk). On 160 MiB of Windows DLLs, 273 and 32 or 64 made it larger or
    // slower.
    unsigned NiceLength = 128;
    unsigned Depth = 48;

    uint8_t PropertiesByte() const { return static_cast<uint8_t>((Pb * 5 + Lp) * 9 + Lc); }
};

// The raw stream (range coder bytes), ended by the end marker. With a preset, Data[0, PresetSize) is not
// coded: it is the history the stream starts with (matches may reach into it; positions count from the
// start of Data), and the decoder must be given the same bytes (Core::LzmaDecoder's preset).
std::string LzmaEncode(const uint8_t* data, size_t size, const LzmaOptions& options = {}, size_t presetSize = 0);

// A ".lzma" file: the 13-byte header (properties, dictionary size, the size) and the raw stream.
std::string LzmaEncodeAlone(const uint8_t* data, size_t size, const LzmaOptions& options = {});

}  // namespace Pack
