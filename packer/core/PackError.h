#pragma once
// VelsPack's one error: a message for the publisher (UTF-8, naming the file or key) and the exit code
// that tells a script which kind of input was wrong. The codes are documented in README.md.
#include <stdexcept>
#include <string>

namespace Pack {

enum class Exit : int {
    Packed = 0,         // the installer is written
    Usage = 1,          // a command line VelsPack does not understand
    NotJson = 2,        // the definition cannot be read or is not JSON
    Definition = 3,     // the definition is JSON but a key is missing, unknown or has a bad value
    Payload = 4,        // the payload folder: missing, empty, unreadable, names Windows cannot hold
    InputFile = 5,      // the licence, logo, icon or own texts: missing, unreadable, not of their kind
    Stub = 6,           // the stub programs beside VelsPack: missing or not stubs
    Output = 7,         // the installer cannot be written
};

class PackError : public std::runtime_error {
public:
    PackError(Exit code, const std::string& message) : std::runtime_error(message), Code(code) {}
    Exit Code;
};

}  // namespace Pack
