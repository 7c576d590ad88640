// The gallery's window and command line.
//
// Usage: WispGallery.exe --section NAME [--theme light|dark] [--ready FILE] [--events FILE]
//                        [--stop FILE] [--timeout SECONDS] [--size WIDTHxHEIGHT] [--windows FILE]
// The window is a toolkit form with its own title bar above the page; --size is the page's size.
// Once shown it writes FILE (--ready) as JSON: the theme, whether the icon font is installed, the
// accent colour and the screen rectangle of every named control. With --windows it keeps FILE up
// to date with every visible top-level window (dialogs too): its name, its rectangle and the
// rectangles of its named controls, rewritten whenever that list changes. It ends when the --stop
// file appears, after the timeout (default 120 s), or when the window closes.
#include "Gallery.h"
#include "Core.Strings.h"
#include "Ui.Application.h"
#include "Ui.Timers.h"
#include "Wisp.Colors.h"
#include "Wisp.Forms.h"
#include "Wisp.IconGlyphs.h"
#include "Wisp.Registration.h"
#include "Wisp.ThemeManager.h"
#include <windows.h>
#include <shellapi.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace Gallery {

namespace {

std::vector<Section>& SectionList() {
    static std::vector<Section> sections;
    return sections;
}

std::wstring& EventsFile() {
    static std::wstring file;
    return file;
}

}  // namespace

bool RegisterSection(std::wstring Name, SectionBuilder Build) {
    SectionList().push_back(Section{std::move(Name), std::move(Build)});
    return true;
}

const std::vector<Section>& Sections() { return SectionList(); }

void Log(const std::wstring& Line) {
    if (EventsFile().empty()) return;
    std::ofstream out(std::filesystem::path(EventsFile()), std::ios::binary | std::ios::app);
    out << Core::ToUtf8(Line) << '\n';
}

}  // namespace Gallery

namespace {

using namespace Wisp;

// The page every section builds on: opaque, in the theme's background colour.
class GalleryPage : public FXContainerWindowsControl {
public:
    using FXContainerWindowsControl::FXContainerWindowsControl;
    FXColor Background() override { return FBack; }

protected:
    void UpdateColors() override { FBack = ThemeManager().SystemColor().BackGround(); }
    void PaintBuffer() override {
        SetColor(FBack);
        PaintBackground(false);
        FXContainerWindowsControl::PaintBuffer();
    }

private:
    FXColor FBack = 0;
};

std::wstring Argument(const std::vector<std::wstring>& args, const wchar_t* name, const wchar_t* fallback) {
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == name) return args[i + 1];
    return fallback;
}

std::string JsonString(const std::wstring& text) {
    std::string out = "\"";
    for (char c : Core::ToUtf8(text)) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Every named control owned (directly or through owned components) by Owner, with its window.
void CollectRects(Ui::Component* owner, std::string& json, bool& first) {
    for (Ui::Component* component : owner->Components()) {
        auto* control = dynamic_cast<Ui::Control*>(component);
        if (control && !control->Name().empty() && control->HandleAllocated()) {
            RECT r{};
            ::GetWindowRect(control->Handle(), &r);
            json += first ? "\n    " : ",\n    ";
            first = false;
            json += JsonString(control->Name()) + ": [" + std::to_string(r.left) + ", " + std::to_string(r.top) +
                    ", " + std::to_string(r.right) + ", " + std::to_string(r.bottom) + "]";
        }
        CollectRects(component, json, first);
    }
}

std::string RectJson(HWND window) {
    RECT r{};
    ::GetWindowRect(window, &r);
    char text[64];
    std::snprintf(text, sizeof text, "[%ld, %ld, %ld, %ld]", r.left, r.top, r.right, r.bottom);
    return text;
}

void WriteFile(const std::wstring& file, const std::string& text) {
    const std::wstring temporary = file + L".tmp";
    std::ofstream(std::filesystem::path(temporary), std::ios::binary) << text;
    ::MoveFileExW(temporary.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING);
}

// The visible top-level windows of the gallery, topmost last, as JSON.
std::string WindowsJson() {
    std::string json = "{\n  \"windows\": [";
    bool firstWindow = true;
    for (Ui::Form* form : Ui::App().Forms()) {
        if (!form->HandleAllocated() || !::IsWindowVisible(form->Handle())) continue;
        json += firstWindow ? "\n    {" : ",\n    {";
        firstWindow = false;
        json += "\"name\": " + JsonString(form->Name()) + ", \"caption\": " + JsonString(form->Caption()) +
                ", \"rect\": " + RectJson(form->Handle()) + ", \"rects\": {";
        bool first = true;
        CollectRects(form, json, first);
        json += "}}";
    }
    return json + "\n  ]\n}\n";
}

void WriteReady(const std::wstring& file, const std::wstring& theme, Ui::Form* form) {
    const FXColor accent = ResolveColor(ThemeManager().AccentColor());
    char accentText[8];
    std::snprintf(accentText, sizeof accentText, "#%02X%02X%02X", RedOf(accent), GreenOf(accent), BlueOf(accent));
    std::string json = "{\n  \"theme\": " + JsonString(theme) + ",\n  \"iconFont\": " +
                       (IconFontAvailable() ? "true" : "false") + ",\n  \"accent\": \"" + accentText +
                       "\",\n  \"rects\": {";
    bool first = true;
    CollectRects(form, json, first);
    json += "\n  }\n}\n";
    WriteFile(file, json);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    int count = 0;
    LPWSTR* raw = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::wstring> args(raw, raw + count);
    ::LocalFree(raw);
    const std::wstring sectionName = Argument(args, L"--section", L"");
    const std::wstring theme = Argument(args, L"--theme", L"light");
    const std::wstring ready = Argument(args, L"--ready", L"");
    const std::wstring stop = Argument(args, L"--stop", L"");
    Gallery::EventsFile() = Argument(args, L"--events", L"");
    const int timeout = std::stoi(Argument(args, L"--timeout", L"120"));
    const std::wstring size = Argument(args, L"--size", L"760x520");
    const std::wstring windows = Argument(args, L"--windows", L"");
    const int width = std::stoi(size.substr(0, size.find(L'x')));
    const int height = std::stoi(size.substr(size.find(L'x') + 1));

    const Gallery::Section* section = nullptr;
    for (const auto& s : Gallery::Sections())
        if (s.Name == sectionName) section = &s;
    if (!section) {
        std::wstring known;
        for (const auto& s : Gallery::Sections()) known += L"\n  " + s.Name;
        ::MessageBoxW(nullptr, (L"Unknown section \"" + sectionName + L"\". Sections:" + known).c_str(),
                      L"Gallery", MB_OK);
        return 2;
    }

    Ui::Application& app = Ui::App();
    app.Initialize();
    RegisterToolkitClasses();
    ThemeManager().SetDarkThemeMode(theme == L"dark" ? FXDarkSetting::ForceDark : FXDarkSetting::ForceLight);

    auto* form = app.CreateForm<FXForm>();
    form->SetName(L"Gallery");
    form->SetCaption(L"Gallery: " + section->Name);
    // The page keeps the asked size; the title bar comes on top of it.
    form->SetBounds(40, 40, width, height + form->GetTitlebarHeight());

    auto* page = new GalleryPage(form);
    page->SetName(L"Page");
    page->SetAlign(Ui::Align::Client);
    page->SetParent(form);
    section->Build(form, page);

    form->Show();
    app.ProcessMessages();
    if (!ready.empty()) WriteReady(ready, theme, form);

    const auto started = std::chrono::steady_clock::now();
    std::string lastWindows;
    auto* watch = new Ui::Timer(form);
    watch->SetInterval(100);
    watch->OnTimer = [&](Ui::Component*) {
        if (!windows.empty()) {
            const std::string now = WindowsJson();
            if (now != lastWindows) WriteFile(windows, now);
            lastWindows = now;
        }
        const bool stopAsked = !stop.empty() && ::GetFileAttributesW(stop.c_str()) != INVALID_FILE_ATTRIBUTES;
        if (stopAsked || std::chrono::steady_clock::now() - started > std::chrono::seconds(timeout)) form->Close();
    };
    watch->SetEnabled(true);
    app.Run();
    app.Finalize();
    return 0;
}
