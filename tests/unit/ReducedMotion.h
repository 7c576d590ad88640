#pragma once
// Turns the user's "show animations in Windows" off for a scope (SPI_SETCLIENTAREAANIMATION, for this
// session only), as a user who asks for reduced motion does, and puts the old setting back afterwards.
#include <windows.h>

class ReducedMotion {
public:
    ReducedMotion() {
        ::SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &FWas, 0);
        FSet = ::SystemParametersInfoW(SPI_SETCLIENTAREAANIMATION, 0, Flag(FALSE), 0) != FALSE;
    }
    ~ReducedMotion() { ::SystemParametersInfoW(SPI_SETCLIENTAREAANIMATION, 0, Flag(FWas), 0); }
    ReducedMotion(const ReducedMotion&) = delete;
    ReducedMotion& operator=(const ReducedMotion&) = delete;
    // Whether Windows took the setting.
    bool Set() const { return FSet; }

private:
    // The setting travels in the pointer argument itself.
    static PVOID Flag(BOOL on) { return reinterpret_cast<PVOID>(static_cast<UINT_PTR>(on)); }
    BOOL FWas = TRUE;
    bool FSet = false;
};
