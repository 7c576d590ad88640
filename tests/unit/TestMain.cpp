#include <gtest/gtest.h>
#include <windows.h>

int main(int argc, char** argv) {
    // No error boxes from Windows while tests run unattended.
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
