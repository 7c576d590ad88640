#pragma once
// A folder of its own for a test, removed with everything in it at the end.
#include "Files.h"
#include <atomic>
#include <fstream>
#include <string>
#include <unistd.h>

class TempFolder {
public:
    TempFolder() {
        static std::atomic<int> counter{0};
        Path = Pack::fs::temp_directory_path() /
               ("velspack-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        Pack::fs::remove_all(Path);
        Pack::fs::create_directories(Path);
    }
    ~TempFolder() {
        std::error_code ignored;
        Pack::fs::remove_all(Path, ignored);
    }
    // Writes a file below the folder ('/' between the parts), making its folders; returns its path.
    Pack::fs::path Write(const std::string& relative, const std::string& bytes) const {
        const Pack::fs::path file = Path / Pack::PathFromUtf8(relative);
        Pack::fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }
    Pack::fs::path Path;
};
