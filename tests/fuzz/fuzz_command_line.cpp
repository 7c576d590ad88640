// The command-line splitter and the switch reader over any line.
#include "FuzzInput.h"
#include "Vel.SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::wstring line = WideFromBytes(data, size);
    const std::vector<std::wstring> args = Vel::SplitCommandLine(line);
    for (const std::wstring& arg : args) {
        // An empty token ends the list, so none is ever returned.
        FUZZ_CHECK(!arg.empty());
    }

    const Vel::TCommandLine command(line, L"C:\\Program\\VelsInstaller.exe");
    FUZZ_CHECK(command.Count() == (args.empty() ? 0 : static_cast<int>(args.size()) - 1));
    FUZZ_CHECK(command.Get(0) == L"C:\\Program\\VelsInstaller.exe");
    FUZZ_CHECK(command.Get(-1).empty() && command.Get(command.Count() + 1).empty());
    for (int i = 1; i <= command.Count(); ++i) {
        const std::wstring arg = command.Get(i);
        FUZZ_CHECK(!arg.empty() && arg[0] != L'/');
        // A switch is found under its own lowered name, at its first occurrence or earlier.
        if (arg.size() >= 2 && arg[0] == L'-') {
            std::wstring name = arg.substr(1);
            for (wchar_t& c : name)
                if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c + 32);
            const int found = command.Find(name);
            FUZZ_CHECK(found >= 1 && found <= i);
            (void)command.Value(name);
        }
    }
    for (const wchar_t* name : {L"silent", L"installpath", L"language", L"option-1"}) (void)command.Value(name);
    (void)command.Joined();
    return 0;
}
