#pragma once
// Glyph icons: DrawIconGlyphs is the one place that draws icon-font glyphs. When the icon font is
// not installed (Wine, older Windows) the glyphs the toolkit uses get a small drawn stand-in and
// any other glyph is left out, so no icon ever shows as an empty box.
#include "Ui.Graphics.h"
#include <windows.h>
#include <string_view>

namespace Wisp {

// Whether the theme's icon font is installed (the answer is kept per face name).
bool IconFontAvailable();
// Whether a glyph has a drawn stand-in for when the icon font is missing.
bool HasGlyphFallback(wchar_t Glyph);
// Draws every character of Glyphs centred in Rect, stacked as layers of one icon, in the canvas
// font's colour: with the icon font fitted to Rect when it is installed, else with the drawn
// stand-ins (glyphs without one are left out). The canvas font is restored; the brush becomes clear.
void DrawIconGlyphs(Ui::Canvas& Canvas, const RECT& Rect, std::wstring_view Glyphs);

}  // namespace Wisp
