#pragma once
// The control gallery (a test program, not shipped): every toolkit control in its states, one
// section per control family. A section file registers itself with a file-scope
//     const bool Registered = Gallery::RegisterSection(L"Buttons", &BuildButtons);
// and builds its controls onto the page it is given; names given to controls are what the GUI
// tests find them by (the ready file lists the screen rectangle of every named control).
// Handlers report what happened with Gallery::Log; the tests read those lines back.
#include "Ui.Forms.h"
#include "Wisp.Controls.h"
#include <functional>
#include <string>
#include <vector>

namespace Gallery {

// Builds the controls of a section onto Page (a container that fills the window's client area).
// Form is the window; it owns what the section creates.
using SectionBuilder = std::function<void(Ui::Form* Form, Wisp::FXWindowsControl* Page)>;

struct Section {
    std::wstring Name;
    SectionBuilder Build;
};

bool RegisterSection(std::wstring Name, SectionBuilder Build);
const std::vector<Section>& Sections();

// Appends one line to the events file given with --events (flushed at once); without one it does
// nothing. Use "<control name> <what happened>[ <detail>]", e.g. "OkButton click".
void Log(const std::wstring& Line);

}  // namespace Gallery
