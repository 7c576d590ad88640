// Draw lists: a strings list with more lines than fit (wheel, keys, selection and deselection), an
// empty list showing its text, and a wrapping grid of drawn tiles spread evenly.
#include "Gallery.h"
#include "Wisp.Lists.h"
#include "Wisp.ThemeManager.h"

namespace {

using namespace Wisp;

void BuildLists(Ui::Form* Form, FXWindowsControl* Page) {
    auto* processes = new FXLinearStringsList(Form);
    processes->SetName(L"Processes");
    processes->SetBounds(20, 20, 330, 300);
    processes->SetTransparent(false);
    processes->SetCanDeselect(true);
    processes->ItemMargins().SetAround(5);
    std::vector<std::wstring> lines;
    for (int i = 1; i <= 25; ++i) lines.push_back(L"Process " + std::to_wstring(i) + L" - fennik-grab.exe");
    processes->SetItems(lines);
    // Selecting and clicking are logged separately, and both read ItemIndex when the event
    // arrives. As deselecting is allowed, a select line can also report that nothing is selected
    // any more.
    processes->OnItemSelect = [processes](Ui::Component*) {
        Gallery::Log(L"Processes select " + std::to_wstring(processes->ItemIndex()));
    };
    processes->OnItemClick = [processes](Ui::Component*) {
        Gallery::Log(L"Processes click " + std::to_wstring(processes->ItemIndex()));
    };
    processes->SetParent(Page);
    FXDrawListScrollBar* bar = processes->VerticalBar();
    // The bar already has a handler that the list depends on. It has to be saved before the
    // assignment below replaces it, and it runs first, so the list follows the bar before the new
    // value is logged.
    auto redraw = bar->OnChangeValue;
    bar->OnChangeValue = [redraw, bar](Ui::Component* sender) {
        if (redraw) redraw(sender);
        Gallery::Log(L"Processes scroll " + std::to_wstring(bar->Value()));
    };

    auto* empty = new FXLinearStringsList(Form);
    empty->SetName(L"EmptyList");
    empty->SetBounds(370, 20, 360, 90);
    empty->SetNoItemsOutputText(L"No running programs need to be closed.");
    empty->SetParent(Page);

    auto* grid = new FXCustomLinearDrawList(Form);
    grid->SetName(L"TileGrid");
    grid->SetBounds(370, 130, 360, 190);
    grid->SetItemWidth(100);
    grid->SetItemHeight(50);
    // At 100 wide, at most three tiles fit into 360, so seven tiles need at least three rows, and
    // each row has space left over to spread.
    grid->SetJustifyContent(FXContentJustify::SpaceEvenly);
    grid->SetItemCount(7);
    // The grid has no strings of its own, so this handler draws every tile. The index counts from
    // 0, so the last of the seven, index 6, reads "Tile 7". The text colour is fetched at each
    // draw and so follows the theme.
    grid->OnDrawItem = [grid](Ui::Component*, std::int32_t index, RECT r, Ui::Canvas& canvas) {
        canvas.Font().Assign(grid->Font());
        canvas.Font().SetColor(ThemeManager().SystemColor().ForeGround());
        canvas.Brush().SetStyle(Ui::BrushStyle::Clear);
        canvas.TextRect(r, L"Tile " + std::to_wstring(index + 1), DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    };
    grid->SetParent(Page);
}

const bool Registered = Gallery::RegisterSection(L"Lists", &BuildLists);

}  // namespace
