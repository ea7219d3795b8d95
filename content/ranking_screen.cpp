// The ranking screen of a machine scene: the list of the top players, the player's own panel
// with the name editor, the avatar choices, and the buttons that open and close it.
#include <string>

#include "content/scene_parts.h"
#include "online/item_rank.h"
#include "online/ranking_controller.h"
#include "platform/input_field.h"

namespace slots::content {

using namespace platform;

namespace {

// Places the active children of its object one after another (list rows down a column, the
// avatar choices along a row), after every frame's updates.
class Stack final : public Behaviour<Stack> {
public:
    Vec3 first{};  // where the first active child goes
    Vec3 step{};   // from one child to the next
    void LateUpdate() override {
        Transform* t = transform();
        float k = 0;
        for (int i = 0; i < t->childCount(); ++i) {
            Transform* child = t->GetChild(i);
            if (!child->gameObject->activeSelf()) continue;
            child->localPosition = first + step * k;
            k += 1;
        }
    }
};

// The fields of a list row and their headings: where each sits along the row, how wide.
struct Column {
    const char* heading;
    const char* text;
    float x, width;
};
constexpr Column kColumns[] = {{"RankHeading", "#", -325, 50},
                               {"NameHeading", "PLAYER", -150, 200},
                               {"LevelHeading", "LEVEL", -5, 70},
                               {"ExpHeading", "EXPERIENCE", 120, 160},
                               {"CreditHeading", "CREDITS", 280, 150}};

// The built-in avatar pictures, in choice order.
constexpr int kAvatarPictures = 6;
std::string AvatarSprite(int k) { return "Avatars/Avatar" + std::to_string(k); }

// The labels and picture of one row (a list row or the player's panel) under `row`, placed
// along a line (list) or down a column (panel).
ItemRank* RowView(Kit& kit, GameObject* row, bool column) {
    Transform* t = &row->transform;
    auto* view = row->AddComponent<ItemRank>();
    // A list row lays its fields along a line of 720 pixels; the player's card down a column.
    auto at = [column](float x, float y) { return column ? Vec3{0, y, 0} : Vec3{x, 0, 0}; };
    const float wide = column ? 300 : 0;
    view->Rank = kit.Label("Rank", t, at(kColumns[0].x, 175), "", column ? 34 : 24, {column ? wide : kColumns[0].width, 36});
    // Rows whose avatar number is 0 or -1 keep this picture.
    // On the card the picture stands between the rank and the name, clear of both.
    view->Avatar = kit.Picture("Avatar", t, at(-290, 95), AvatarSprite(0), column ? Vec2{110, 110} : Vec2{40, 40});
    view->Name = kit.Label("Name", t, at(kColumns[1].x, 20), "", 24, {column ? wide : kColumns[1].width, 36});
    // The longest names the server keeps still fit, in smaller letters.
    view->Name->minFontSize = 9;
    view->Level = kit.Label("Level", t, at(kColumns[2].x, -15), "", 24, {column ? wide : kColumns[2].width, 36});
    view->EXP = kit.Label("EXP", t, at(kColumns[3].x, -50), "", 24, {column ? wide : kColumns[3].width, 36});
    view->Credit = kit.Label("Credit", t, at(kColumns[4].x, -85), "", 24, {column ? wide : kColumns[4].width, 36});
    return view;
}

void BuildList(Kit& kit, Transform* screen, RankingController& rc) {
    GameObject* list = kit.Node("List", screen, {-200, 0});
    auto* stack = list->AddComponent<Stack>();
    stack->first = {0, 210, 0};
    stack->step = {0, -48, 0};

    // Column headings over the rows, where each row shows the same field.
    GameObject* headings = kit.Node("Headings", screen, {-200, 250});
    for (const Column& c : kColumns) kit.Label(c.heading, &headings->transform, {c.x, 0}, c.text, 18, {c.width, 26});
    rc.statusLabel = kit.Label("RankingStatus", screen, {-200, -20}, "", 30, {600, 44});

    GameObject* row = kit.Node("ItemRank", &list->transform);
    kit.Picture("Background", &row->transform, {}, "UI/RankRow", {720, 44});
    ItemRank* view = RowView(kit, row, false);
    view->ranking = &rc;
    GameObject* fire = kit.Node("FrameFire", &row->transform);
    fire->AddComponent<Image>()->sprite = GetSprite("UI/FrameFire");
    fire->GetComponent<Image>()->size = {730, 52};
    fire->SetActive(false);
    view->frameFire = fire;
    rc.itemRank = row;
}

void BuildPlayerPanel(Kit& kit, Transform* screen, RankingController& rc) {
    GameObject* panel = kit.Node("UserRank", screen, {400, 40});
    kit.Picture("Frame", &panel->transform, {}, "UI/PlayerPanel", {320, 420});
    ItemRank* view = RowView(kit, panel, true);
    view->ranking = &rc;

    // The name editor, opened by the rename button and closed by saving.
    // It takes the place of the level, experience and credits, which go while it is open.
    GameObject* editor = kit.Node("UpdateObj", &panel->transform, {0, -55});
    kit.Picture("Frame", &editor->transform, {}, "UI/NameEditor", {300, 110});
    auto* input = kit.Node("textUpdate", &editor->transform, {0, 20})->AddComponent<InputField>();
    input->size = {284, 44};
    input->characterLimit = 32;  // the longest name the server keeps
    auto* save = kit.Btn("SaveName", &editor->transform, {0, -30}, "SAVE", {120, 44});
    editor->SetActive(false);
    view->updateObj = editor;
    view->textUpdate = input;
    auto facts = [view](bool shown) {
        for (Text* t : {view->Level, view->EXP, view->Credit})
            if (t) t->gameObject()->SetActive(shown);
    };
    save->AddOnClick([view, facts] {
        view->SaveUpdate();
        facts(true);
    });

    auto* rename = kit.Btn("EditName", &panel->transform, {0, -175}, "RENAME", {140, 44});
    rename->AddOnClick([editor, facts] {
        editor->SetActive(true);
        facts(false);
    });
    rc.userRank = panel;
}

void BuildAvatarChoices(Kit& kit, Transform* screen, RankingController& rc) {
    GameObject* avatars = kit.Node("Avatars", screen, {250, -270});
    auto* stack = avatars->AddComponent<Stack>();
    stack->step = {62, 0, 0};
    // The template comes first: the k-th copy after it chooses picture k.
    GameObject* choice = kit.Node("ItemAvatar", &avatars->transform);
    choice->AddComponent<Image>()->size = {56, 56};
    choice->AddComponent<Button>()->size = {56, 56};
    rc.itemAvatar = choice;
    for (int k = 0; k < kAvatarPictures; ++k) rc.avatar.push_back(GetSprite(AvatarSprite(k)));

    auto* gallery = kit.Btn("SelectAvatar", screen, {580, -270}, "PHOTO", {110, 56});
    gallery->AddOnClick([&rc] { rc.SelectAvatar(); });
}

}  // namespace

void BuildRankingScreen(Kit& kit, Transform* canvas, SlotMachine& machine) {
    GameObject* screen = kit.Node("RankingScreen", canvas);
    kit.Picture("Dim", &screen->transform, {}, "UI/Dim", {1280, 720});
    kit.Picture("Frame", &screen->transform, {}, "UI/RankingFrame", {1180, 660});
    kit.Label("Title", &screen->transform, {0, 290}, "RANKING", 36, {400, 50});
    auto* close = kit.Btn("butCloseRank", &screen->transform, {560, 290}, "X", {56, 56});

    // The ranking component stays active while the screen is closed: its posts and the
    // avatar downloads keep running.
    auto* rc = kit.Node("RankingController", canvas)->AddComponent<RankingController>();
    rc->machine = &machine;
    BuildList(kit, &screen->transform, *rc);
    BuildPlayerPanel(kit, &screen->transform, *rc);
    BuildAvatarChoices(kit, &screen->transform, *rc);
    kit.Panel(screen, false);
    machine.ranking = screen;

    SlotMachine* m = &machine;
    close->AddOnClick([m] { m->CloseRank(); });
    if (Transform* main = canvas->Find("MainGame")) {
        auto* open = kit.Btn("butRank", main, {-470, 325}, "RANK", {100, 56});
        open->AddOnClick([m] { m->GetRank(); });
    }
}

}  // namespace slots::content
