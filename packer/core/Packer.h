#pragma once
// Packing: a definition, its files and the two stub programs in, one installer out.
#include "Definition.h"
#include "ZipWriter.h"
#include <functional>
#include <string>

namespace Pack {

inline constexpr char InstallerStubName[] = "VelsInstallerStub.exe";
inline constexpr char UninstallerStubName[] = "VelsUninstallerStub.exe";

struct PackOptions {
    fs::path Definition;
    fs::path Output;             // empty: DefaultOutput
    fs::path UninstallerOutput;  // empty: none; else the packed uninstaller is written there too
    fs::path Stubs;              // the folder of the two stubs
    unsigned Threads = 0;        // 0: one per core
};

struct PackResult {
    fs::path Output;
    ZipStats Payload;
    uint64_t InstallerBytes = 0;
};

// "<AppName>-<ProgramVersion>-Setup.exe" beside the definition.
fs::path DefaultOutput(const Definition& definition);

// Writes the installer (and the uninstaller when asked) under temporary names and renames them when
// complete; on any error nothing is left at the output paths. Throws PackError.
PackResult Pack(const PackOptions& options);

}  // namespace Pack
