#pragma once
// Tooltips: the hint window the toolkit shows for a control with ShowHint and a Hint, in the theme's
// tooltip colours (FXLightTooltip or FXDarkTooltip, chosen by the forms on every theme change).
// The hint watcher is one per thread: it follows the pointer through a message hook, shows the hint
// of the control under it after a short rest and hides it on any click, key or leave.
#include "Wisp.Types.h"
#include <memory>
#include <string>

namespace Wisp {

class FXCustomTooltip {
public:
    FXCustomTooltip();
    virtual ~FXCustomTooltip();
    FXCustomTooltip(const FXCustomTooltip&) = delete;
    FXCustomTooltip& operator=(const FXCustomTooltip&) = delete;

    bool ShowShadow = true;
    int BorderThickness = 2;
    FXColor BorderColor = 0;
    FXColor BackColor = 0xFFFFFF;

    // The window rectangle (at 0, 0) the text needs, word-wrapped at MaxWidth.
    RECT CalcHintRect(int MaxWidth, const std::wstring& Text);
    // Shows the hint at Rect (screen) without taking the focus; hides it again.
    void ActivateHint(const RECT& Rect, const std::wstring& Text);
    void ReleaseHandle();
    HWND Handle() const { return FWindow; }
    const std::wstring& Text() const { return FText; }

protected:
    virtual void Paint(HDC DC, const RECT& Client);

private:
    static LRESULT CALLBACK Proc(HWND Window, UINT Message, WPARAM wParam, LPARAM lParam);
    HFONT HintFont();
    HWND FWindow = nullptr;
    std::wstring FText;
    HFONT FFont = nullptr;
};

class FXLightTooltip : public FXCustomTooltip {
public:
    FXLightTooltip();
};

class FXDarkTooltip : public FXCustomTooltip {
public:
    FXDarkTooltip();
};

// The hint window class of the application: FXDarkTooltip when Dark, else FXLightTooltip.
void SetHintWindowDark(bool Dark);
bool HintWindowDark();
// Starts the hint watcher on this thread (once; the toolkit forms do it).
void InstallToolkitHints();
// The hint window showing now, or null.
FXCustomTooltip* ActiveHintWindow();

}  // namespace Wisp
