#pragma once
// A 64-bit Windows program (PE32+) whose resources VelsPack replaces: the stub as built, read whole,
// written again with a new resource section. Layout notes (offsets from the start of each header):
//
//   DOS header: "MZ", u32 at 0x3C the offset of the PE signature "PE\0\0".
//   File header (20 bytes after the signature): u16 machine (0x8664), u16 number of sections,
//     u16 size of the optional header at 16.
//   Optional header PE32+ (magic 0x20B): u32 size of initialised data at 8, u32 section alignment at
//     32, u32 file alignment at 36, u32 size of image at 56, u32 size of headers at 60, u32 checksum at
//     64, u32 number of data directories at 108, the directories (u32 RVA, u32 size) from 112:
//     2 resources, 4 certificates (a file offset), 5 base relocations.
//   Section headers, 40 bytes each: name[8], u32 virtual size, u32 RVA, u32 raw size, u32 raw offset,
//     ..., u32 characteristics at 36.
//
// The new resource section takes the place of the old one; the sections after it are moved behind
// it. Only the base-relocation section may follow the resources (what linkers put there): nothing in
// the program points into it but its data directory, so it can move. The checksum is computed again
// (the sum of the file's 16-bit words with end-around carry, plus the file's length).
#include "ResourceTree.h"
#include <string>

namespace Pack {

// Where a written program goes: an output file, or memory (the uninstaller the installer carries).
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void Write(const void* data, size_t count) = 0;
    virtual void CopyFile(const fs::path& file, uint64_t size) = 0;
    virtual void Patch(uint64_t offset, const void* data, size_t count) = 0;
};

class StringSink : public ByteSink {
public:
    std::string Bytes;
    void Write(const void* data, size_t count) override;
    void CopyFile(const fs::path& file, uint64_t size) override;
    void Patch(uint64_t offset, const void* data, size_t count) override;
};

class FileSink : public ByteSink {
public:
    explicit FileSink(OutputFile& out) : FOut(out) {}
    void Write(const void* data, size_t count) override { FOut.Write(data, count); }
    void CopyFile(const fs::path& file, uint64_t size) override;
    void Patch(uint64_t offset, const void* data, size_t count) override;

private:
    OutputFile& FOut;
};

class PeImage {
public:
    // Checks the program and reads its resources; PackError(Exit::Stub) naming origin when it is not
    // a 64-bit Windows program VelsPack can change.
    PeImage(std::string bytes, std::string origin);

    ResourceTree& Resources() { return FResources; }
    const ResourceTree& Resources() const { return FResources; }

    // The program with the current resources, checksum included.
    void Write(ByteSink& sink) const;
    // The program as it was read.
    const std::string& Bytes() const { return FBytes; }

private:
    struct Section {
        uint32_t VirtualSize, Rva, RawSize, RawOffset;
    };
    [[noreturn]] void Fail(const std::string& what) const;

    std::string FBytes, FOrigin;
    size_t FOptional = 0, FSectionTable = 0;
    uint32_t FSectionAlignment = 0, FFileAlignment = 0;
    std::vector<Section> FSections;
    size_t FResourceSection = 0;  // index into FSections
    ResourceTree FResources;
};

// The PE checksum of a whole file image whose checksum field holds zero.
uint32_t PeChecksum(std::string_view image);

}  // namespace Pack
