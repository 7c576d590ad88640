// VelsPack: makes an installer of a program from its package definition and its folder.
//   VelsPack <package.json> [-o <installer.exe>] [--uninstaller <file>] [--stubs <folder>] [-j <threads>]
// Exit codes: see Exit in core/PackError.h (and README.md).
#include "Packer.h"
#include "Platform.h"
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>
#ifdef _WIN32
#include <windows.h>
#endif

namespace {

const char* const Usage =
    "usage: VelsPack <package.json> [-o <installer.exe>] [--uninstaller <file>] [--stubs <folder>] [-j <threads>]\n"
    "  -o <installer.exe>    where the installer goes (default: <AppName>-<ProgramVersion>-Setup.exe beside\n"
    "                        the definition)\n"
    "  --uninstaller <file>  also write the packed uninstaller (the one the installer carries) there\n"
    "  --stubs <folder>      the folder of VelsInstallerStub.exe and VelsUninstallerStub.exe (default: the\n"
    "                        folder of VelsPack)\n"
    "  -j <threads>          threads that deflate the payload (default: one per core)\n"
    "exit codes: 0 packed, 1 command line, 2 definition not JSON, 3 definition not valid, 4 payload,\n"
    "            5 licence/logo/icon/texts, 6 stubs, 7 output cannot be written";

// Sizes below 1 MiB are shown in KiB, others in MiB, with one decimal: 1536 gives "1.5 KiB" and
// 1048576 gives "1.0 MiB".
std::string Size(uint64_t bytes) {
    char text[40];
    if (bytes < (1 << 20))
        std::snprintf(text, sizeof text, "%.1f KiB", bytes / 1024.0);
    else
        std::snprintf(text, sizeof text, "%.1f MiB", bytes / 1048576.0);
    return text;
}

// Reads the arguments from left to right, a repeated option replacing its earlier value, then
// packs and turns the outcome into the exit code. Command line problems return before packing
// starts.
int Run(const std::vector<std::string>& args) {
    using namespace Pack;
    PackOptions options;
    // Set before the loop so that --stubs can replace it.
    options.Stubs = ProgramFolder();
    // An empty problem means that help was asked for: the usage then goes to standard output with
    // the success code, otherwise to standard error with the usage code.
    const auto usage = [](const std::string& problem) {
        if (!problem.empty()) Print("VelsPack: " + problem, true);
        Print(Usage, !problem.empty());
        return static_cast<int>(problem.empty() ? Exit::Packed : Exit::Usage);
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Advances i past the value, so the loop does not read it again as an argument. The next
        // argument is taken whatever it looks like; null means that the option came last.
        const auto value = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
        if (arg == "-h" || arg == "--help" || arg == "/?") return usage("");
        if (arg == "-o" || arg == "--uninstaller" || arg == "--stubs" || arg == "-j") {
            const std::string* text = value();
            if (!text) return usage(arg + " needs a value");
            if (arg == "-o") options.Output = PathFromUtf8(*text);
            else if (arg == "--uninstaller") options.UninstallerOutput = PathFromUtf8(*text);
            else if (arg == "--stubs") options.Stubs = PathFromUtf8(*text);
            else {
                char* end = nullptr;
                const unsigned long threads = std::strtoul(text->c_str(), &end, 10);
                // A nonzero *end means that text follows the digits, as in "8x". A "-1" wraps
                // round to a huge number in strtoul and is caught by the upper limit.
                if (text->empty() || *end || threads == 0 || threads > 256) return usage("-j needs a number from 1 to 256");
                options.Threads = static_cast<unsigned>(threads);
            }
        } else if (!arg.empty() && arg[0] == '-' && arg.size() > 1) {
            return usage("unknown option " + arg);
        } else if (options.Definition.empty()) {
            // A lone "-" also arrives here, because the option test above wants more than one
            // character.
            options.Definition = PathFromUtf8(arg);
        } else {
            return usage("one definition at a time: " + arg);
        }
    }
    if (options.Definition.empty()) return usage("name the package definition");

    // A steady clock keeps the reported time right even if the system time is changed during the
    // run.
    const auto start = std::chrono::steady_clock::now();
    try {
        const PackResult result = Pack::Pack(options);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        char line[200];
        // The casts make the counts match %llu whatever integer type they have.
        std::snprintf(line, sizeof line, "%llu entries, %s into a %s archive (%llu files stored), %.1f s",
                      static_cast<unsigned long long>(result.Payload.Entries), Size(result.Payload.InputBytes).c_str(),
                      Size(result.Payload.ArchiveBytes).c_str(),
                      static_cast<unsigned long long>(result.Payload.StoredFiles), seconds);
        Print("VelsPack: wrote " + PathToUtf8(result.Output) + ": " + line, false);
        return 0;
    } catch (const PackError& e) {
        Print(std::string("VelsPack: ") + e.what(), true);
        return static_cast<int>(e.Code);
    } catch (const std::bad_alloc&) {
        Print("VelsPack: out of memory", true);
        // Running out of memory has no exit code of its own and shares the one for output.
        return static_cast<int>(Exit::Output);
    }
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    // Windows passes UTF-16; converting it here lets Run work on UTF-8 on each platform. Index 0
    // is the program's name and is skipped.
    for (int i = 1; i < argc; ++i) args.push_back(Pack::PathToUtf8(std::filesystem::path(argv[i])));
    return Run(args);
}
#else
int main(int argc, char** argv) { return Run(std::vector<std::string>(argv + 1, argv + argc)); }
#endif
