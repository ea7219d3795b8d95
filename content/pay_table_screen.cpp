// The pay-table screen of a machine scene: four pages (symbol pays, rules, features, paylines)
// that snap side by side, opened by the main screen's "butPayTable" and closed by
// "butClosePayTable". The pay table fills the pages from its templates when it is created.
#include <string>

#include "content/scene_parts.h"
#include "platform/layout.h"
#include "platform/scroll.h"
#include "presentation/pay_table_pages.h"
#include "screens/scroll_snap_rect.h"

namespace slots::content {

using namespace platform;

namespace {

// The window the pages scroll in. The widest grids just fit it: four pay cells of 240 with three
// gaps of 10 take 990, and so do five payline cells of 190 with four gaps.
constexpr Vec2 kPage{1040, 500};

// A page with a title and a grid that holds its section's rows.
Transform* Page(Kit& kit, Transform* pages, const std::string& name, const std::string& title, Vec2 cell, int perRow) {
    GameObject* page = kit.Node(name, pages);
    kit.Label("Title", &page->transform, {0, 220}, title, 34, {600, 44});
    GameObject* rows = kit.Node("Rows", &page->transform, {0, -20});
    auto* grid = rows->AddComponent<GridLayoutGroup>();
    grid->cellSize = cell;
    grid->constraintCount = perRow;
    grid->spacing = {10, 10};
    // Callers get the grid's node, not the page, so the templates they add, and rows placed beside
    // them, are laid out below the title.
    return &rows->transform;
}

// Builds the four pages in the order they stand side by side. Each gets one template row whose
// component points at the row's own pictures and labels, and the row is handed to `table`.
void BuildTemplates(Kit& kit, Transform* pages, PayTablePages& table) {
    Transform* pays = Page(kit, pages, "PaysPage", "PAYS", {240, 120}, 4);
    GameObject* pay = kit.Node("ItemPay", pays);
    auto* itemPay = pay->AddComponent<PayRow>();
    // The empty sprite name leaves the picture unset until a row is filled. Symbol, counts and
    // pays span -115 to -25, -5 to 45 and 45 to 115, inside the 240 wide cell.
    itemPay->sprite = kit.Picture("Symbol", &pay->transform, {-70, 0}, "", {90, 90});
    itemPay->label = kit.Label("Counts", &pay->transform, {20, 0}, "", 22, {50, 100});
    itemPay->value = kit.Label("Pays", &pay->transform, {80, 0}, "", 22, {70, 100});
    table.payRow = pay;

    // Three rules of two lines each fit the page below its title.
    Transform* rules = Page(kit, pages, "RulesPage", "RULES", {960, 130}, 1);
    GameObject* rule = kit.Node("ItemRule", rules);
    auto* itemRule = rule->AddComponent<RuleRow>();
    itemRule->sprite = kit.Picture("Picture", &rule->transform, {-400, 0}, "", {120, 120});
    itemRule->description = kit.Label("Text", &rule->transform, {80, 0}, "", 24, {760, 130});
    table.ruleRow = rule;

    Transform* features = Page(kit, pages, "FeaturesPage", "FEATURES", {960, 100}, 1);
    GameObject* bonus = kit.Node("ItemBonus", features);
    auto* itemBonus = bonus->AddComponent<FeatureRow>();
    itemBonus->sprite = kit.Picture("Symbol", &bonus->transform, {-400, 0}, "UI/Info", {90, 90});
    itemBonus->description = kit.Label("Text", &bonus->transform, {80, 0}, "", 24, {800, 90});
    table.featureRow = bonus;

    Transform* lines = Page(kit, pages, "LinesPage", "PAYLINES", {190, 120}, 5);
    GameObject* line = kit.Node("ItemLine", lines);
    auto* itemLine = line->AddComponent<PaylineRow>();
    GameObject* cells = kit.Node("Cells", &line->transform);
    // Five dots of 30 with four gaps of 4 take 166 of the cell's 190 width. Three rows take 98 of
    // its 120 height; a fourth would need 132.
    auto* grid = cells->AddComponent<GridLayoutGroup>();
    grid->cellSize = {30, 30};
    grid->spacing = {4, 4};
    grid->constraintCount = 5;
    itemLine->pointLine = kit.Picture("PointLine", &cells->transform, {}, "UI/PageDot", {30, 30})->gameObject();
    table.paylineRow = line;
}

}  // namespace

// Needs the machine's pay table to exist already, with a PayTablePages on the same object. Without
// either it returns before creating anything, so the main screen gets no "butPayTable" button.
void BuildPayTableScreen(Kit& kit, Transform* canvas, SlotMachine& machine) {
    PayTablePages* tablePages = machine.payTable ? machine.payTable->gameObject()->GetComponent<PayTablePages>() : nullptr;
    if (!tablePages) return;
    GameObject* screen = kit.Node("PayTableScreen", canvas);
    // This switches the screen off at once; everything below is added to it while it is hidden.
    // The open and close buttons share this animator.
    auto* panel = kit.Panel(screen, false);
    Transform* t = &screen->transform;
    kit.Picture("Dim", t, {}, "UI/Dim", {1280, 720});
    kit.Picture("Frame", t, {}, "UI/PayTablePanel", {1180, 640});

    GameObject* view = kit.Node("PayPages", t);
    auto* scroll = view->AddComponent<ScrollRect>();
    scroll->horizontal = true;
    scroll->vertical = false;
    scroll->size = kPage;
    GameObject* pages = kit.Node("Pages", &view->transform);
    scroll->content = &pages->transform;
    BuildTemplates(kit, &pages->transform, *tablePages);

    auto* snap = view->AddComponent<ScrollSnapRect>();
    // The arrows hang on the screen, not on the scrolled view, so they stay put as the pages move.
    // At 560 with a width of 60 they start at 530, just outside the view's edge at 520.
    snap->prevButton = kit.Btn("butPayPrev", t, {-560, 0}, "", {60, 60}, "UI/ArrowLeft")->gameObject();
    snap->nextButton = kit.Btn("butPayNext", t, {560, 0}, "", {60, 60}, "UI/ArrowRight")->gameObject();
    snap->unselectedPage = GetSprite("UI/PageDot");
    snap->selectedPage = GetSprite("UI/PageDotOn");
    GameObject* icons = kit.Node("PayPageIcons", t, {0, -290});
    // One dot for each page made in BuildTemplates, at -45, -15, 15 and 45. Another page needs
    // another dot, and a new offset to keep the row centred.
    for (int i = 0; i < 4; ++i) kit.Picture("Icon" + std::to_string(i), &icons->transform, {i * 30.0f - 45, 0}, "UI/PageDot", {18, 18});
    snap->pageSelectionIcons = icons;

    kit.Btn("butClosePayTable", t, {560, 290}, "", {56, 56}, "UI/Close")->AddOnClick([panel] { panel->SetTrigger("Hide"); });

    // The open control sits on the main screen and is locked while the reels spin.
    Transform* main = machine.mainGame ? machine.mainGame->transform() : canvas;
    auto* open = kit.Btn("butPayTable", main, {-580, 255}, "PAYS", {100, 48});
    open->AddOnClick([panel] { panel->SetTrigger("Show"); });
    machine.disableWhenSpin.push_back(open);
}

}  // namespace slots::content
