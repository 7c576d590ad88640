#pragma once
// A shown borderless form with an opaque toolkit page for the toolkit control tests, and helpers
// that drive a control through its real window messages.
#include <gtest/gtest.h>
#include "Core.Strings.h"
#include "Ui.Application.h"
#include "Ui.Forms.h"
#include "Wisp.Controls.h"
#include "Wisp.ThemeManager.h"
#include <windows.h>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace WispTest {

// The page the controls sit on: opaque, in the theme's background.
class Page : public Wisp::FXContainerWindowsControl {
public:
    using FXContainerWindowsControl::FXContainerWindowsControl;
    Wisp::FXColor Background() override { return Wisp::ThemeManager().SystemColor().BackGround(); }

protected:
    void PaintBuffer() override {
        SetColor(Background());
        PaintBackground(false);
        FXContainerWindowsControl::PaintBuffer();
    }
};

// 0xRRGGBB of a colour value and of a bitmap pixel.
inline std::uint32_t Rgb(Wisp::FXColor c) {
    const COLORREF v = Ui::ColorToRGB(c);
    return (GetRValue(v) << 16) | (GetGValue(v) << 8) | GetBValue(v);
}
inline std::uint32_t Px(const Ui::Bitmap& b, int x, int y) { return b.PixelBGRA(x, y) & 0xFFFFFF; }
// How many pixels of a rectangle of the bitmap are within Tolerance of a colour.
inline int CountNear(const Ui::Bitmap& b, RECT r, Wisp::FXColor colour, int tolerance = 24) {
    const std::uint32_t want = Rgb(colour);
    int n = 0;
    for (int y = std::max<LONG>(0, r.top); y < std::min<LONG>(b.Height(), r.bottom); ++y)
        for (int x = std::max<LONG>(0, r.left); x < std::min<LONG>(b.Width(), r.right); ++x) {
            const std::uint32_t p = Px(b, x, y);
            const int dr = int((p >> 16) & 0xFF) - int((want >> 16) & 0xFF);
            const int dg = int((p >> 8) & 0xFF) - int((want >> 8) & 0xFF);
            const int db = int(p & 0xFF) - int(want & 0xFF);
            if (std::abs(dr) <= tolerance && std::abs(dg) <= tolerance && std::abs(db) <= tolerance) ++n;
        }
    return n;
}

// Runs the message loop for a while (animations, timers and handed-off calls run meanwhile).
inline void Pump(int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    do {
        Ui::App().ProcessMessages();
        ::Sleep(5);
    } while (std::chrono::steady_clock::now() < end);
}
// Pumps until the condition holds or the time is up; answers the condition.
inline bool PumpUntil(const std::function<bool()>& condition, int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        Ui::App().ProcessMessages();
        ::Sleep(5);
    }
    return true;
}

// Holds modifier keys down for this thread (GetKeyState sees them) while a key message is sent.
class HeldKeys {
public:
    explicit HeldKeys(std::initializer_list<BYTE> keys) {
        ::GetKeyboardState(FSaved);
        BYTE state[256];
        ::GetKeyboardState(state);
        for (BYTE k : keys) state[k] = 0x80;
        ::SetKeyboardState(state);
    }
    ~HeldKeys() { ::SetKeyboardState(FSaved); }

private:
    BYTE FSaved[256];
};

inline void KeyDown(Ui::Control* c, WORD key, std::initializer_list<BYTE> modifiers = {}) {
    HeldKeys held(modifiers);
    ::SendMessageW(c->Handle(), WM_KEYDOWN, key, 1);
    ::SendMessageW(c->Handle(), WM_KEYUP, key, 0xC0000001);
}
inline void Type(Ui::Control* c, const std::wstring& text) {
    for (wchar_t ch : text) ::SendMessageW(c->Handle(), WM_CHAR, ch, 1);
}
inline void ClickAt(Ui::Control* c, int x, int y, WPARAM extra = 0) {
    ::SendMessageW(c->Handle(), WM_MOUSEMOVE, extra, MAKELPARAM(x, y));
    ::SendMessageW(c->Handle(), WM_LBUTTONDOWN, MK_LBUTTON | extra, MAKELPARAM(x, y));
    ::SendMessageW(c->Handle(), WM_LBUTTONUP, extra, MAKELPARAM(x, y));
}

class FormTest : public ::testing::Test {
protected:
    void SetUp() override {
        Ui::App().Initialize();
        Wisp::ThemeManager().SetDarkThemeMode(Wisp::FXDarkSetting::ForceLight);
        Ui::App().OnException = [this](Ui::Component*, const std::exception_ptr& e) { Errors.push_back(Ui::ExceptionMessage(e)); };
        Form = new Ui::Form(nullptr);
        Form->SetBorderStyle(Ui::BorderStyle::None);
        Form->SetBounds(40, 40, 600, 450);
        Root = new Page(Form);
        Root->SetName(L"Root");
        Root->SetBounds(0, 0, 600, 450);
        Root->SetParent(Form);
    }
    void TearDown() override {
        delete Form;
        Ui::App().ProcessMessages();
        Ui::App().OnException = nullptr;
        EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Core::ToUtf8(Errors.front()));
    }
    template <typename T>
    T* Add(int left, int top, int width, int height, Ui::Control* parent = nullptr) {
        auto* c = new T(Form);
        c->SetBounds(left, top, width, height);
        c->SetParent(parent ? parent : Root);
        return c;
    }
    void Show() {
        Form->Show();
        ::SetForegroundWindow(Form->Handle());
        Ui::App().ProcessMessages();
    }
    Ui::Form* Form = nullptr;
    Page* Root = nullptr;
    std::vector<std::wstring> Errors;
};

}  // namespace WispTest
