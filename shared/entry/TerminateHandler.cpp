// The C++ runtime's last word on an exception that nobody caught (std::terminate).
//
// The runtime's own handler names the exception's type, and for that links its symbol demangler (about
// 50 KB) into each program, for a line on a standard error that a GUI program rarely has. This one
// writes the exception's message there when there is one and ends the program the same way (abort).
// It must be linked as an object of the program itself: the runtime asks for it from its own library,
// which the linker searches after ours.
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>

namespace __gnu_cxx {

void __verbose_terminate_handler() {
    static bool terminating = false;
    if (!terminating) {
        terminating = true;
        if (const std::exception_ptr current = std::current_exception()) {
            try {
                std::rethrow_exception(current);
            } catch (const std::exception& e) {
                std::fputs("terminate called after an uncaught exception: ", stderr);
                std::fputs(e.what(), stderr);
                std::fputc('\n', stderr);
            } catch (...) {
                std::fputs("terminate called after an uncaught exception\n", stderr);
            }
        } else {
            std::fputs("terminate called without an active exception\n", stderr);
        }
    }
    std::abort();
}

}  // namespace __gnu_cxx
