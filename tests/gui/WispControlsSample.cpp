// A window of toolkit base controls for the screenshot test (not shipped):
//   - "Glass", a control at 50% opacity over the sibling "Under",
//   - "Inner", 50% opacity inside "Layer", a transparent layout at 50% (drawn at 25%),
//   - "HoverTarget" and "PressTarget", whose face colour follows the real pointer,
//   - "Icons", glyph icons through FXIconSelect (drawn stand-ins where the icon font is missing).
//
// Usage: WispControlsSample.exe [--theme light|dark] [--ready FILE] [--stop FILE] [--timeout SECONDS]
// Once painted it writes FILE (--ready) with the screen rectangles of its controls as JSON, and
// ends when the --stop file appears or after the timeout (default 120 s).
#include "Core.Strings.h"
#include "Ui.Application.h"
#include "Ui.Forms.h"
#include "Ui.Timers.h"
#include "Wisp.Colors.h"
#include "Wisp.Controls.h"
#include "Wisp.IconGlyphs.h"
#include "Wisp.ThemeManager.h"
#include <windows.h>
#include <shellapi.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace Wisp;

// Fixed colours, so the test can check exact pixels.
constexpr FXColor UnderColor = 0x2311E8;  // #E81123
// The red component is in the low byte, so the hex digits read in the reverse order of the #RRGGBB
// form.
constexpr FXColor GlassColor = 0xEF5000;  // #0050EF
constexpr FXColor StateNone = 0x8A8A8A;   // #8A8A8A
constexpr FXColor StateHover = 0x107C10;  // #107C10
constexpr FXColor StatePress = 0x2C26A4;  // #A4262C

// The page: an opaque layout in the theme's background colour.
class SamplePage : public FXContainerWindowsControl {
public:
    using FXContainerWindowsControl::FXContainerWindowsControl;

protected:
    // Keeps the theme background in FBack for PaintBuffer; until this has run, the value is 0,
    // which is black.
    void UpdateColors() override { FBack = ThemeManager().SystemColor().BackGround(); }
    void PaintBuffer() override {
        SetColor(FBack);
        PaintBackground(false);
        Ui::Canvas& c = Buffer();
        c.Font().Assign(Font());
        c.Font().SetColor(ThemeManager().SystemColor().ForeGround());
        c.Brush().SetStyle(Ui::BrushStyle::Clear);
        // The text occupies the free strip between the upper swatches, which end at 240, and the
        // lower row, which starts at 290.
        DrawTextRect(c, RECT{30, 250, 620, 282}, L"Hover and press follow the real pointer.",
                     FXTextFlags{FXTextFlag::VerticalCenter, FXTextFlag::Left}, 0);
        FXContainerWindowsControl::PaintBuffer();
    }

private:
    FXColor FBack = 0;
};

// A rounded face in one colour per interaction state, with a caption.
class Swatch : public FXWindowsControl {
public:
    // The faces are stored in the order none, hover, press, because PaintBuffer uses the numeric
    // interaction state as the index.
    Swatch(Ui::Component* owner, FXColor none, FXColor hover, FXColor press, std::wstring caption)
        : FXWindowsControl(owner), FFaces{none, hover, press}, FCaption(std::move(caption)) {}

protected:
    void PaintBuffer() override {
        // The control is filled with the parent's colour first, so the corners outside the rounded
        // face blend into what surrounds it.
        SetColor(GetParentBackgroundColor(0));
        PaintBackground(false);
        Ui::Canvas& c = Buffer();
        // The face is painted fully opaque (alpha 255); translucency comes only from the control's
        // own opacity. FFaces has three entries, so the state must be 0, 1 or 2.
        GPRoundRect(c, ClientRect(), FXCorners(12), GPBrush{FFaces[static_cast<int>(InteractionState())], 255}, std::nullopt);
        c.Font().Assign(Font());
        c.Font().SetColor(0xFFFFFF);
        c.Brush().SetStyle(Ui::BrushStyle::Clear);
        std::wstring text = FCaption;
        // Only swatches with a separate hover colour name their state. Under, Glass and Inner pass
        // one colour three times, so their pixels stay the same wherever the pointer is.
        if (FFaces[0] != FFaces[1]) {
            static const wchar_t* const names[] = {L"None", L"Hover", L"Press"};
            text += L": ";
            text += names[static_cast<int>(InteractionState())];
        }
        RECT bottom = ClientRect();
        // The caption keeps to the lowest 34 pixels, leaving the face above it in one plain
        // colour.
        bottom.top = bottom.bottom - 34;
        DrawTextRect(c, bottom, text, FXTextFlags{FXTextFlag::Center, FXTextFlag::VerticalCenter}, 0);
        FXWindowsControl::PaintBuffer();
    }

private:
    FXColor FFaces[3];
    std::wstring FCaption;
};

// A transparent layout that only labels itself.
class Layer : public FXContainerWindowsControl {
public:
    // Being transparent lets the page show through, so the swatch inside is blended with the page
    // and not with a face of the layer.
    explicit Layer(Ui::Component* owner) : FXContainerWindowsControl(owner) { SetTransparent(true); }

protected:
    void PaintBuffer() override {
        SetColor(GetParentBackgroundColor(0));
        PaintBackground(false);
        Ui::Canvas& c = Buffer();
        c.Font().Assign(Font());
        c.Font().SetColor(ThemeManager().SystemColor().ForeGround());
        c.Brush().SetStyle(Ui::BrushStyle::Clear);
        // Ends at 40, above the Inner swatch, which starts at 50 in the layer's coordinates.
        DrawTextRect(c, RECT{20, 8, Width() - 20, 40}, L"Layer at 50%", FXTextFlags{FXTextFlag::Left}, 0);
        FXContainerWindowsControl::PaintBuffer();
    }
};

// Glyph icons in the theme's foreground colour.
class Icons : public FXWindowsControl {
public:
    explicit Icons(Ui::Component* owner) : FXWindowsControl(owner), FIcon(this) { FIcon.SetEnabled(true); }

protected:
    // Draws four 32-pixel icons 36 apart, at 0, 36, 72 and 108; the last ends at 140, exactly the
    // width the control is given below.
    void PaintBuffer() override {
        SetColor(GetParentBackgroundColor(0));
        PaintBackground(false);
        Ui::Canvas& c = Buffer();
        c.Font().SetColor(ThemeManager().SystemColor().ForeGround());
        const wchar_t* const glyphs[] = {L"\xE73B\xE73E", L"\xE734", L"\xECCA\xECCC", L"\xE70D"};
        int x = 0;
        for (const wchar_t* g : glyphs) {
            // The first unit of the string picks out the one icon that is composed by hand; the
            // font colour is set again on each pass, so the colour of its mark does not carry over
            // to the next icon.
            c.Font().SetColor(g[0] == 0xE73B ? ThemeManager().AccentColor() : ThemeManager().SystemColor().ForeGround());
            if (g[0] == 0xE73B) {
                // A checked box: the box in the accent colour, the mark in the background colour.
                DrawIconGlyphs(c, RECT{x, 0, x + 32, 32}, L"\xE73B");
                c.Font().SetColor(ThemeManager().SystemColor().BackGround());
                // Drawn into the same rectangle after the box; in the other order the box would
                // cover the mark.
                DrawIconGlyphs(c, RECT{x, 0, x + 32, 32}, L"\xE73E");
            } else {
                // One FIcon serves all the remaining glyphs, so its selection has to be replaced
                // before each draw.
                FIcon.SetSelectSegoe(g);
                FIcon.DrawIcon(c, RECT{x, 0, x + 32, 32});
            }
            x += 36;
        }
        FXWindowsControl::PaintBuffer();
    }

private:
    FXIconSelect FIcon;
};

// Returns the word after the first match of name. The bound i + 1 means that a name at the very
// end, with no value after it, yields the fallback.
std::wstring Argument(const std::vector<std::wstring>& args, const wchar_t* name, const wchar_t* fallback) {
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == name) return args[i + 1];
    return fallback;
}

// Gives one JSON member, such as "Under": [70, 70, 270, 210]. The last two numbers are the right
// and bottom edges, not a width and height. The name is not escaped, so control names must stay
// free of quotes and backslashes.
std::string RectJson(Ui::Control* c) {
    RECT r{};
    ::GetWindowRect(c->Handle(), &r);
    std::string json = "\"";
    json += Core::ToUtf8(c->Name());
    json += "\": [";
    const LONG values[] = {r.left, r.top, r.right, r.bottom};
    for (size_t i = 0; i < 4; ++i) {
        json += std::to_string(values[i]);
        json += i == 3 ? "]" : ", ";
    }
    return json;
}

}  // namespace

// Builds and shows the window, handles the pending messages, writes the ready file, and only then
// starts the timer that ends the run.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    int count = 0;
    LPWSTR* raw = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    // The strings are copied before LocalFree releases the single block that holds both the
    // pointers and the text. The first element is the program itself.
    std::vector<std::wstring> args(raw, raw + count);
    ::LocalFree(raw);
    const std::wstring theme = Argument(args, L"--theme", L"light");
    const std::wstring ready = Argument(args, L"--ready", L"");
    const std::wstring stop = Argument(args, L"--stop", L"");
    // The value must start with a number, since std::stoi throws otherwise.
    const int timeout = std::stoi(Argument(args, L"--timeout", L"120"));

    Ui::Application& app = Ui::App();
    app.Initialize();
    // Set before any control exists, so the colours read while building already belong to the
    // chosen theme. Any word other than dark selects light.
    ThemeManager().SetDarkThemeMode(theme == L"dark" ? FXDarkSetting::ForceDark : FXDarkSetting::ForceLight);

    auto* form = app.CreateForm<Ui::Form>();
    form->SetName(L"WispControlsSample");
    form->SetCaption(L"Wisp control base");
    form->SetBorderStyle(Ui::BorderStyle::None);
    form->SetBounds(40, 40, 660, 420);
    form->SetColor(ThemeManager().SystemColor().BackGround());

    auto* page = new SamplePage(form);
    page->SetName(L"Page");
    page->SetAlign(Ui::Align::Client);
    page->SetParent(form);

    // Takes edges relative to the parent and turns them into position and size. The controls are
    // owned by the form whatever their parent is, which is why form->FindComponent finds even the
    // nested Inner by name.
    auto add = [&](FXWindowsControl* c, const wchar_t* name, RECT r, Ui::Control* parent) {
        c->SetName(name);
        c->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
        c->SetParent(parent);
        return c;
    };
    add(new Swatch(form, UnderColor, UnderColor, UnderColor, L"Under"), L"Under", {30, 30, 230, 170}, page);
    // Overlaps Under from (130, 100) to (230, 170). At half opacity the mix of #0050EF and #E81123
    // there is about red 116, green 48, blue 137.
    add(new Swatch(form, GlassColor, GlassColor, GlassColor, L"Glass 50%"), L"Glass", {130, 100, 330, 240}, page)->SetOpacity(50);
    auto* layer = add(new Layer(form), L"Layer", {380, 30, 620, 240}, page);
    layer->SetOpacity(50);
    // The bounds count from the layer's corner, so on the page this swatch starts at (400, 80).
    // Its opacity multiplies with the layer's: 0.5 * 0.5 = 0.25.
    add(new Swatch(form, GlassColor, GlassColor, GlassColor, L"Inner 50%"), L"Inner", {20, 50, 220, 190}, layer)->SetOpacity(50);
    add(new Swatch(form, StateNone, StateHover, StatePress, L"Hover"), L"HoverTarget", {30, 290, 230, 370}, page);
    add(new Swatch(form, StateNone, StateHover, StatePress, L"Press"), L"PressTarget", {260, 290, 460, 370}, page);
    add(new Icons(form), L"Icons", {490, 300, 630, 340}, page);

    form->Show();
    // Lets the pending paint messages run before the ready file appears, since its reader may take
    // a picture at once.
    app.ProcessMessages();

    if (!ready.empty()) {
        const FXColor accent = ResolveColor(ThemeManager().AccentColor());
        // Room for the # sign, six hex digits and the terminator.
        char accentText[8];
        std::snprintf(accentText, sizeof accentText, "#%02X%02X%02X", RedOf(accent), GreenOf(accent), BlueOf(accent));
        std::string json = "{\n  \"theme\": \"" + Core::ToUtf8(theme) + "\",\n  \"iconFont\": " +
                           (IconFontAvailable() ? "true" : "false") + ",\n  \"accent\": \"" + accentText +
                           "\",\n  \"rects\": {\n";
        // Each name must match one set above, because RectJson uses the pointer found for it. A
        // new control is reported only once its name is added here.
        const wchar_t* names[] = {L"Page", L"Under", L"Glass", L"Layer", L"Inner", L"HoverTarget", L"PressTarget", L"Icons"};
        for (size_t i = 0; i < std::size(names); ++i) {
            auto* c = dynamic_cast<Ui::Control*>(form->FindComponent(names[i]));
            json += "    " + RectJson(c) + (i + 1 < std::size(names) ? ",\n" : "\n");
        }
        json += "  }\n}\n";
        // Written under another name and then moved into place, so a program waiting for the ready
        // file never reads it half written.
        const std::wstring temporary = ready + L".tmp";
        // The stream is a temporary, destroyed at the end of this statement; that flushes and
        // closes the file before the move.
        std::ofstream(std::filesystem::path(temporary), std::ios::binary) << json;
        ::MoveFileExW(temporary.c_str(), ready.c_str(), MOVEFILE_REPLACE_EXISTING);
    }

    // The timeout counts from here, after the window is shown and the ready file is written; a
    // steady clock is not disturbed by changes to the system time.
    const auto started = std::chrono::steady_clock::now();
    auto* watch = new Ui::Timer(form);
    watch->SetInterval(100);
    // Capturing by reference is valid because these locals live in wWinMain, which stays inside
    // app.Run while the timer fires.
    watch->OnTimer = [&](Ui::Component*) {
        // Only the existence of the path counts, checked every 100 ms; the content of the file is
        // not read.
        const bool stopAsked = !stop.empty() && ::GetFileAttributesW(stop.c_str()) != INVALID_FILE_ATTRIBUTES;
        if (stopAsked || std::chrono::steady_clock::now() - started > std::chrono::seconds(timeout)) form->Close();
    };
    watch->SetEnabled(true);
    app.Run();
    app.Finalize();
    return 0;
}
