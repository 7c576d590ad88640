// Popup menus: a language menu (one radio item per language, rebuilt before each opening) opened
// from a drop-down control, and a context menu with shortcuts, a check item, a disabled item and a
// sub-menu, opened by a right click on a surface. Menus are top-level windows: each level logs its
// screen rectangle when it opens ("<name> open L T R B") and "<name> closed" when it closes.
#include "Gallery.h"
#include "Wisp.Button.h"
#include "Wisp.Graphics.h"
#include "Wisp.IconGlyphs.h"
#include "Wisp.PopupMenu.h"
#include "Wisp.ThemeManager.h"
#include "Ui.Timers.h"
#include <map>
#include <memory>

namespace {

using namespace Wisp;

// A clickable surface with a caption.
class ClickBox : public FXWindowsControl {
public:
    // DropDown affects only the drawing: it reserves room at the right for an arrow glyph and
    // paints it.
    ClickBox(Ui::Component* Owner, std::wstring Caption, bool DropDown)
        : FXWindowsControl(Owner), FCaption(std::move(Caption)), FDropDown(DropDown) {}

protected:
    // Keeps the theme's colours for PaintBuffer, which uses these copies. Until the first call
    // they are 0, so this has to run before the first paint and again after a theme change.
    void UpdateColors() override {
        FBack = ThemeManager().SystemColor().BackGround();
        FFace = ThemeManager().SystemColor().BackGroundInterior();
        FFore = ThemeManager().SystemColor().ForeGround();
    }
    void PaintBuffer() override {
        SetColor(FBack);
        PaintBackground(false);
        Ui::Canvas& c = Buffer();
        // Idle boxes use the plain face colour; any other interaction state shifts its lightness,
        // by 16 up in a dark theme or by 12 down in a light one, so the box stands out in both.
        const FXColor face = InteractionState() == FXControlState::None ? FFace : ShiftColorLightness(FFace, ThemeManager().DarkTheme() ? 16 : -12);
        // The border is derived from FFace rather than from the shifted face, so it stays the same
        // while the pointer moves over the box.
        GPRoundRect(c, RECT{0, 0, Width(), Height()}, FXCorners(10), GPBrush{face, 255}, GPPen{ShiftColorLightness(FFace, ThemeManager().DarkTheme() ? 30 : -30), 1, 255});
        c.Font().Assign(Font());
        c.Font().SetColor(FFore);
        c.Brush().SetStyle(Ui::BrushStyle::Clear);
        // With an arrow the text stops 34 before the right edge and the glyph starts 30 before it,
        // leaving a gap of 4. For a width of 260 that is text from 12 to 226 and the glyph from
        // 230 to 246.
        RECT text{12, 0, Width() - (FDropDown ? 34 : 12), Height()};
        c.TextRect(text, FCaption, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
        if (FDropDown) {
            c.Font().SetColor(FFore);
            DrawIconGlyphs(c, RECT{Width() - 30, Height() / 2 - 8, Width() - 14, Height() / 2 + 8}, std::wstring(1, wchar_t(0xE70D)));
        }
        FXWindowsControl::PaintBuffer();
    }

private:
    std::wstring FCaption;
    bool FDropDown;
    FXColor FBack = 0, FFace = 0, FFore = 0;
};

// Logs each watched level's opening (with its final rectangle) and closing.
void WatchLevels(Ui::Form* Form, std::vector<std::pair<std::wstring, FXPopupComponent*>> Levels) {
    // The open flags must outlive this function and survive copies of the timer handler, hence the
    // shared map.
    auto open = std::make_shared<std::map<std::wstring, bool>>();
    auto* timer = new Ui::Timer(Form);
    // Levels are polled, so a line can come up to about 40 ms late, and a menu that opens and
    // closes between two ticks is not logged.
    timer->SetInterval(40);
    timer->OnTimer = [Levels, open](Ui::Component*) {
        for (const auto& [name, level] : Levels) {
            const bool now = level->IsOpen() && level->Form();
            // A name seen for the first time gets a new entry set to false, so a closed level logs
            // nothing at the start. Being a reference, the assignment at the end of the loop body
            // updates the map.
            bool& was = (*open)[name];
            if (now && !was) {
                // The corner comes from the window, the size from the level's normal width and
                // height, not from the window's current size. A corner at 100, 200 and a size of
                // 150 x 240 give "open 100 200 250 440".
                const int left = level->Form()->Left(), top = level->Form()->Top();
                Gallery::Log(name + L" open " + std::to_wstring(left) + L" " + std::to_wstring(top) + L" " +
                             std::to_wstring(left + level->NormalWidth()) + L" " + std::to_wstring(top + level->NormalHeight()));
            } else if (!now && was) {
                Gallery::Log(name + L" closed");
            }
            was = now;
        }
    };
    timer->SetEnabled(true);
}

void BuildMenus(Ui::Form* Form, FXWindowsControl* Page) {
    // The language menu, as the wizard windows have it.
    auto* pickLang = new FXPopupMenu(Form);
    pickLang->SetName(L"PickLang");
    ThemeManager().ProcessSystemMenu(pickLang);
    // The choice is kept outside the menu because its items are destroyed at each rebuild. Both
    // handlers share it after BuildMenus has returned.
    auto chosen = std::make_shared<std::wstring>(L"English");
    pickLang->OnBeforePopup = [pickLang, chosen](Ui::Component*, bool&, POINT) {
        pickLang->Items().Clear();
        for (const wchar_t* language : {L"English", L"Deutsch", L"Français", L"Español", L"Italiano", L"Nederlands",
                                        L"Polski", L"Română"}) {
            FXPopupItem* item = pickLang->Items().AddNew();
            item->SetText(language);
            item->SetRadioItem(true);
            item->SetAutoCheck(true);
            // The match is by caption, so after a click on Deutsch the next rebuild checks only
            // that item.
            item->SetChecked(*chosen == language);
            item->OnClick = [chosen, item](Ui::Component*) {
                *chosen = item->Text();
                Gallery::Log(L"PickLang choose " + item->Text());
            };
        }
    };

    auto* language = new FXButton(Form);
    language->SetName(L"LanguageButton");
    language->SetText(L"Language");
    language->SetButtonKind(FXButtonKind::Dropdown);
    language->SetDropDown(pickLang);
    language->SetBounds(30, 30, 180, 36);
    language->SetParent(Page);
    language->OnClick = [](Ui::Component*) { Gallery::Log(L"LanguageButton click"); };

    // A context menu with the other kinds of items.
    auto* context = new FXPopupMenu(Form);
    context->SetName(L"ContextMenu");
    // Takes the container type so that it can fill both the menu and the More item. Sub-menu items
    // log with the same "ContextMenu click" prefix.
    auto add = [](FXPopupContainer* to, const wchar_t* text, const wchar_t* shortcut = L"") {
        FXPopupItem* item = to->Items().AddNew();
        item->SetText(text);
        item->SetShortcut(shortcut);
        item->OnClick = [item](Ui::Component*) { Gallery::Log(L"ContextMenu click " + item->Text()); };
        return item;
    };
    FXPopupItem* cut = add(context, L"Cut", L"Ctrl+X");
    cut->Image().SetSelectSegoe(std::wstring(1, wchar_t(0xE8C8)));
    cut->Image().SetEnabled(true);
    add(context, L"Copy", L"Ctrl+C")->SetIsDefault(true);
    add(context, L"Paste", L"Ctrl+V")->SetEnabled(false);
    add(context, L"-");
    // Created without the helper, so it logs its check state rather than a click line.
    FXPopupItem* wrap = context->Items().AddNew();
    wrap->SetText(L"Word wrap");
    wrap->SetAutoCheck(true);
    wrap->SetChecked(true);
    wrap->OnCheck = [wrap](Ui::Component*) { Gallery::Log(std::wstring(L"ContextMenu wrap ") + (wrap->Checked() ? L"on" : L"off")); };
    FXPopupItem* more = context->Items().AddNew();
    more->SetText(L"More");
    add(more, L"Zoom in", L"Ctrl++");
    add(more, L"Zoom out", L"Ctrl+-");
    add(more, L"Reset zoom");

    auto* surface = new ClickBox(Form, L"Right-click here", false);
    surface->SetName(L"ContextSurface");
    surface->SetBounds(30, 380, 260, 120);
    surface->SetParent(Page);
    surface->SetPopupMenu(context);

    // The timer keeps these raw pointers. The More item lives in the context menu's items, so
    // those must not be cleared while the timer runs.
    WatchLevels(Form, {{L"PickLang", pickLang}, {L"ContextMenu", context}, {L"More", more}});
}

const bool Registered = Gallery::RegisterSection(L"Menus", &BuildMenus);

}  // namespace
