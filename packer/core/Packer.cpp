#include "Packer.h"
#include "Core.PackedCode.h"
#include "Core.Strings.h"
#include "ProgramImage.h"
#include "IconFile.h"
#include "LanguagePacks.h"
#include "Payload.h"
#include "SolidWriter.h"
#include "PeImage.h"
#include "VersionInfo.h"
#include <algorithm>
#include <optional>

namespace Pack {

namespace {

using Package::Key;

const ResourceId PackageResource = ResourceId::Named(Package::ResourceName);
const ResourceId Program = ResourceId::Named("PROGRAM");
const ResourceId Uninstall = ResourceId::Named("UNINSTALL");
const ResourceId License = ResourceId::Named("LICENSE");
const ResourceId AppLogo = ResourceId::Named("APPLOGO");
const ResourceId Localizations = ResourceId::Named("LOCALIZATIONS");
const ResourceId PackedCode = ResourceId::Named(ProgramImage::PackedCodeName);

// A file the definition names, read whole; its key is named when it cannot be read.
std::string ReadNamed(const char* key, const fs::path& file) {
    try {
        return ReadWholeFile(file, Exit::InputFile);
    } catch (const PackError& e) {
        throw PackError(Exit::InputFile, std::string(key) + ": " + e.what());
    }
}

struct Stub {
    PeImage Image;
    uint16_t Language;  // of its own resources; the packed ones get the same
    std::string Program;  // the installer stub's: its packed program, unpacked (ProgramImage.h)
};

Stub ReadStub(const fs::path& folder, const char* name) {
    const fs::path file = folder / name;
    std::string bytes;
    try {
        bytes = ReadWholeFile(file, Exit::Stub);
    } catch (const PackError& e) {
        throw PackError(Exit::Stub, std::string("the stub ") + name + " is missing beside VelsPack (" + e.what() +
                                        "); give its folder with --stubs");
    }
    PeImage image(std::move(bytes), PathToUtf8(file));
    const auto& types = image.Resources().Types();
    const auto rcdata = types.find(ResourceType::RcData);
    // The uninstaller stub carries its language packs; the installer stub its packed program, which
    // carries them.
    const ResourceId* own = nullptr;
    if (rcdata != types.end())
        for (const ResourceId* name : {&Localizations, &PackedCode})
            if (!own && rcdata->second.count(*name) && !rcdata->second.at(*name).empty()) own = name;
    if (!own)
        throw PackError(Exit::Stub, PathToUtf8(file) + " is not a stub of this VelsPack (it has no language packs)");
    if (rcdata->second.count(PackageResource))
        throw PackError(Exit::Stub, PathToUtf8(file) + " carries a package already: it is not a stub");
    return Stub{std::move(image), rcdata->second.at(*own).begin()->first, {}};
}

void PutRcData(Stub& stub, const ResourceId& name, ResourceData data) {
    stub.Image.Resources().Put(ResourceType::RcData, name, stub.Language, std::move(data));
}

// The language packs a stub brings: its own resource, or its packed program's.
std::string BuiltInLanguagePacks(const Stub& stub) {
    if (const ResourceData* own = stub.Image.Resources().Find(ResourceType::RcData, Localizations)) return own->Bytes;
    if (!stub.Program.empty()) {
        const PeImage program(stub.Program, std::string(InstallerStubName) + " (its program)");
        if (const ResourceData* packs = program.Resources().Find(ResourceType::RcData, Localizations)) return packs->Bytes;
    }
    throw PackError(Exit::Stub, std::string(InstallerStubName) + ": its program carries no language packs");
}

// The publisher's texts of one program (<Languages>/<program>/), when there are any, in place of the stub's.
void PutLanguages(Stub& stub, const Definition& definition, const char* program, const fs::path& output) {
    if (definition.Languages.empty()) return;
    const fs::path folder = definition.Languages / program;
    std::error_code error;
    if (!fs::is_directory(folder, error)) return;
    const LanguagePages reference = EnglishPages(BuiltInLanguagePacks(stub), std::string("the ") + program + " stub");
    fs::path temporary = output;
    temporary += std::string(".") + program + "-languages";
    PutRcData(stub, Localizations, ResourceData::Of(CompileLanguagePack(folder, reference, temporary)));
}

// PutLanguages passes over a missing folder in silence, so a mistyped path would go unnoticed
// without this check. One of the two subfolders is enough.
void CheckLanguagesFolder(const Definition& definition) {
    if (definition.Languages.empty()) return;
    std::error_code error;
    const std::string shown = PathToUtf8(definition.Languages);
    if (!fs::is_directory(definition.Languages, error))
        throw PackError(Exit::InputFile, "Languages: the folder " + shown + " does not exist");
    if (!fs::is_directory(definition.Languages / "installer", error) &&
        !fs::is_directory(definition.Languages / "uninstaller", error))
        throw PackError(Exit::InputFile, "Languages: " + shown + " holds neither installer/ nor uninstaller/");
}

// The installer's resources that the uninstaller carries too, as the installer reads them back (ProgramImage.h).
std::string SharedResources(const ResourceTree& tree) {
    std::string bytes;
    if (const auto icons = tree.Types().find(ResourceId::Numbered(ProgramImage::SharedIconType)); icons != tree.Types().end())
        for (const auto& [name, languages] : icons->second)
            if (!name.IsName() && !languages.empty()) bytes += languages.begin()->second.Bytes;
    for (const char* name : ProgramImage::SharedRcDataNames)
        if (const ResourceData* data = tree.Find(ResourceType::RcData, ResourceId::Named(name))) bytes += data->Bytes;
    return bytes;
}

// The installer's program file, unpacked from the stub (ProgramImage.h).
std::string InstallerProgram(const ResourceTree& tree) {
    const ResourceData* packed = tree.Find(ResourceType::RcData, PackedCode);
    if (!packed)
        throw PackError(Exit::Stub, std::string(InstallerStubName) + " carries no program (" + ProgramImage::PackedCodeName + ")");
    try {
        const std::vector<uint8_t> program =
            Core::UnpackCode({reinterpret_cast<const uint8_t*>(packed->Bytes.data()), packed->Bytes.size()});
        return std::string(program.begin(), program.end());
    } catch (const Core::Exception& e) {
        throw PackError(Exit::Stub, std::string(InstallerStubName) + ": " + Core::ToUtf8(e.Message()));
    }
}

// What both programs get from the package: its values, the logo, the icon and a version resource.
void PutIdentity(Stub& stub, const Definition& definition, const std::string& packageBytes,
                 const std::string& logo, const IconResources* icon, const std::string& description) {
    const Package::Values& values = definition.Values;
    PutRcData(stub, PackageResource, ResourceData::Of(packageBytes));
    PutRcData(stub, AppLogo, ResourceData::Of(logo));
    // A null icon means the definition names none, and the stub's icon resources are left alone.
    if (icon) PutIcon(stub.Image.Resources(), *icon, stub.Language);
    const std::string version = VersionResource(values.VersionOf(Key::ProgramVersion),
                                                {{"CompanyName", values.Text(Key::Publisher)},
                                                 {"FileDescription", values.Text(Key::AppFullName) + " " + description},
                                                 {"FileVersion", values.Text(Key::ProgramVersion)},
                                                 {"ProductName", values.Text(Key::AppFullName)},
                                                 {"ProductVersion", values.Text(Key::ProgramVersion)}});
    // The whole type is removed first, since Put addresses one name and language: a version
    // resource of the stub under another name or language would otherwise remain beside the new
    // one.
    stub.Image.Resources().RemoveType(ResourceType::Version);
    stub.Image.Resources().Put(ResourceType::Version, ResourceId::Numbered(1), stub.Language, ResourceData::Of(version));
}

// The longest of the default install folders a package can use, as it may expand on a user's machine.
std::string LongestInstallFolder(const Package::Values& values) {
    // 2 leaves out the all-users folder and 1 the per-user folder; with any other value both are
    // compared.
    const size_t support = values.Choice(Key::InstallSupport);
    std::string longest;
    for (Key key : {Key::InstallPathAll, Key::InstallPathUser}) {
        if ((key == Key::InstallPathAll && support == 2) || (key == Key::InstallPathUser && support == 1)) continue;
        const std::string folder = LongestExpansion(values.Text(key));
        // Length is counted in UTF-16 units, not in the bytes of the UTF-8 text: "é" is two bytes
        // but one unit. On a tie the all-users folder stays.
        if (Package::Utf16Length(folder) > Package::Utf16Length(longest)) longest = folder;
    }
    return longest;
}

// Applies only when CanBeRun is true. The path is compared with forward slashes, so "bin\App.exe"
// matches the entry "bin/App.exe"; an entry "bin/app.exe" gets the error that shows both
// spellings.
void CheckMainProgram(const Definition& definition, const Payload& payload) {
    if (!definition.Values.Boolean(Key::CanBeRun)) return;
    std::string exe = definition.Values.Text(Key::ExeOfPath);
    std::replace(exe.begin(), exe.end(), '\\', '/');
    const std::string folded = FoldCase(exe);
    for (const ZipSource& entry : payload.Entries) {
        // The exact comparison comes first because an exact match is also equal after case folding
        // and would otherwise be reported as a mismatch.
        if (entry.Name == exe) return;
        if (FoldCase(entry.Name) == folded)
            throw PackError(Exit::Definition, "ExeOfPath: the payload holds \"" + entry.Name + "\", not \"" + exe +
                                                  "\"; the running program is found by its exact name");
    }
    throw PackError(Exit::Definition, "ExeOfPath: \"" + exe + "\" is not in the payload folder " +
                                          PathToUtf8(definition.Payload) + " (CanBeRun is true)");
}

}  // namespace

// For AppName "Demo" and ProgramVersion "1.2" this gives Demo-1.2-Setup.exe.
fs::path DefaultOutput(const Definition& definition) {
    const Package::Values& values = definition.Values;
    return definition.File.parent_path() /
           PathFromUtf8(values.Text(Key::AppName) + "-" + values.Text(Key::ProgramVersion) + "-Setup.exe");
}

PackResult Pack(const PackOptions& options) {
    const Definition definition = ReadDefinition(options.Definition);
    const Package::Values& values = definition.Values;

    // Every input is read and checked before anything is written.
    const std::string license = definition.License.empty() ? std::string() : ReadNamed("License", definition.License);
    const std::string logo = ReadNamed("Logo", definition.Logo);
    if (logo.substr(0, 8) != std::string_view("\x89PNG\r\n\x1a\n", 8))
        throw PackError(Exit::InputFile, "Logo: " + PathToUtf8(definition.Logo) + " is not a PNG image");
    std::optional<IconResources> icon;
    if (!definition.Icon.empty()) icon = ReadIconFile(ReadNamed("Icon", definition.Icon), PathToUtf8(definition.Icon));
    const Payload payload = ScanPayload(definition.Payload, LongestInstallFolder(values));
    CheckMainProgram(definition, payload);
    CheckLanguagesFolder(definition);
    const std::string packageBytes = Package::Encode(values);

    Stub installer = ReadStub(options.Stubs, InstallerStubName);
    installer.Program = InstallerProgram(installer.Image.Resources());
    Stub uninstaller = ReadStub(options.Stubs, UninstallerStubName);

    PackResult result;
    result.Output = options.Output.empty() ? DefaultOutput(definition) : options.Output;

    PutLanguages(installer, definition, "installer", result.Output);
    PutLanguages(uninstaller, definition, "uninstaller", result.Output);
    PutIdentity(uninstaller, definition, packageBytes, logo, icon ? &*icon : nullptr, "Uninstaller");
    StringSink packedUninstaller;
    uninstaller.Image.Write(packedUninstaller);

    // The payload archive, in a temporary file beside the installer until it is copied into it.
    fs::path archivePath = result.Output;
    archivePath += ".payload";
    OutputFile archive(archivePath);
    if (values.Text(Key::Compression) == "lzma") {
        SolidOptions solid;
        solid.Threads = options.Threads;
        result.Payload = WriteSolid(payload.Entries, archive, solid);
    } else {
        ZipOptions zip;
        zip.Threads = options.Threads;
        result.Payload = WriteZip(payload.Entries, archive, zip);
    }
    archive.Flush();

    // The uninstaller travels LZMA-compressed, as the one entry of a solid archive: it is most of what the
    // installer adds to the payload. The installer checks its CRC-32 as it writes it out.
    fs::path uninstallerArchivePath = result.Output;
    uninstallerArchivePath += ".uninstall";
    OutputFile uninstallerArchive(uninstallerArchivePath);
    // It is coded against the resources both programs carry and the installer's program, which the stub
    // carries packed and the installer reads back from the file it unpacked it to: the two programs share
    // most of their code.
    PutIdentity(installer, definition, packageBytes, logo, icon ? &*icon : nullptr, "Setup");
    const std::string preset = SharedResources(installer.Image.Resources()) + installer.Program;
    SolidOptions uninstallerSolid;
    uninstallerSolid.Threads = options.Threads;
    uninstallerSolid.Preset = preset;
    const ZipStats uninstallerStats = WriteSolid(
        {ZipSource::InMemory(Package::UninstallerEntryName, packedUninstaller.Bytes)}, uninstallerArchive, uninstallerSolid);
    uninstallerArchive.Flush();

    PutRcData(installer, Program, ResourceData::OfFile(archive.TemporaryPath(), result.Payload.ArchiveBytes));
    PutRcData(installer, Uninstall, ResourceData::OfFile(uninstallerArchive.TemporaryPath(), uninstallerStats.ArchiveBytes));
    PutRcData(installer, License, ResourceData::Of(license));

    OutputFile out(result.Output);
    FileSink sink(out);
    installer.Image.Write(sink);
    result.InstallerBytes = out.Position();
    std::optional<OutputFile> uninstallerOut;
    if (!options.UninstallerOutput.empty()) {
        uninstallerOut.emplace(options.UninstallerOutput);
        uninstallerOut->Write(packedUninstaller.Bytes);
    }
    out.Commit();
    if (uninstallerOut) uninstallerOut->Commit();
    return result;
}

}  // namespace Pack
