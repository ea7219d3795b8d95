// The pay-table screen: its four sections built from the machine's tables when the pay table
// is created, the rows' texts and pictures, the self-hiding rows, and the payline drawings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/scenes.h"
#include "core/pay_data.h"
#include "core/pay_table.h"
#include "core/slot_machine.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "presentation/pay_table_pages.h"
#include "screens/scene_find.h"

using namespace platform;

namespace slots {
namespace {

// Builds the pay table's four sections from small hand-made tables and reads the finished rows
// back. Start lays out a screen with a template row per section, hands the templates to
// PayTablePages, and starts the scene; the rows then exist as copies beside their template. Rows
// depends on the template being its parent's first child, and TextOf on the part names given in
// Start. The last test leaves this fixture aside and opens the same screen in the real machine
// scenes.
const Color kLit{1, 0, 0, 1};
const Color kDark{0, 0, 1, 1};

// A pay table with one template per section, each under a parent of its own, on a screen
// that is shown from the start.
class PayTableTest : public ::testing::Test {
protected:
    void Start(std::vector<SettingPay> pays, std::vector<SettingBonus> bonus = {}, std::vector<SettingRule> rules = {}) {
        // The tables are captured by copy, so the builder does not depend on Start's arguments,
        // which end with this call.
        Engine::RegisterScene("paytable", [=, this](Scene& s) {
            GameObject* screen = s.CreateObject("Screen");
            auto* pt = s.CreateObject("PayTable")->AddComponent<PayTable>();
            pt->settingPays = pays;
            pt->settingBonus = bonus;
            pt->settingRules = rules;
            // The fields of this component are filled in after it has been added, so the sections
            // can be built only once the builder has finished, not at the moment of adding.
            auto* pages = pt->gameObject()->AddComponent<PayTablePages>();
            pages->table = pt;

            GameObject* pay = Row(s, screen, "PayRows", "ItemPay");
            auto* ip = pay->AddComponent<PayRow>();
            // The row's fields point at the template's own children. In a copy they must point at
            // the copy's children, or all rows would write into the template; the first test
            // checks that the template's text stays empty.
            ip->sprite = Part(s, pay, "Symbol")->AddComponent<Image>();
            ip->label = Part(s, pay, "Counts")->AddComponent<Text>();
            ip->value = Part(s, pay, "Pays")->AddComponent<Text>();
            pages->payRow = pay;

            GameObject* rule = Row(s, screen, "RuleRows", "ItemRule");
            auto* ir = rule->AddComponent<RuleRow>();
            ir->sprite = Part(s, rule, "Picture")->AddComponent<Image>();
            ir->description = Part(s, rule, "Text")->AddComponent<Text>();
            pages->ruleRow = rule;

            GameObject* feature = Row(s, screen, "FeatureRows", "ItemBonus");
            auto* ib = feature->AddComponent<FeatureRow>();
            ib->sprite = Part(s, feature, "Symbol")->AddComponent<Image>();
            // This picture is what a feature row falls back on when no symbol of its kind exists.
            ib->sprite->sprite = GetSprite("Template/Feature");
            ib->description = Part(s, feature, "Text")->AddComponent<Text>();
            pages->featureRow = feature;

            GameObject* line = Row(s, screen, "LineRows", "ItemLine");
            auto* il = line->AddComponent<PaylineRow>();
            GameObject* cells = Part(s, line, "Cells");
            // A template inside a template: each payline row is a copy of the line, and in it this
            // one cell is copied again for the 15 places.
            il->pointLine = Part(s, cells, "PointLine");
            il->pointLine->AddComponent<Image>();
            il->colorEnable = kLit;
            il->colorDisable = kDark;
            pages->paylineRow = line;
        });
        ASSERT_TRUE(engine.StartScene("paytable"));
        table = FindInScene<PayTable>();
        ASSERT_NE(table, nullptr);
    }
    static GameObject* Part(Scene& s, GameObject* parent, const std::string& name) {
        return s.CreateObject(name, &parent->transform);
    }
    // Makes a fresh parent with the template as its first child, which is what Rows relies on to
    // leave the template out.
    static GameObject* Row(Scene& s, GameObject* screen, const std::string& parent, const std::string& name) {
        return Part(s, Part(s, screen, parent), name);
    }
    // The rows of a section: every child of its parent but the template.
    std::vector<GameObject*> Rows(const std::string& parent) {
        std::vector<GameObject*> out;
        Transform* p = &engine.scene()->FindObject(parent)->transform;
        // Index 0 is the template. Objects already destroyed are left out as well, because they
        // may still hang under the parent until the frame ends.
        for (int i = 0; i < p->childCount(); ++i)
            if (GameObject* o = p->GetChild(i)->gameObject; i > 0 && !o->IsDestroyed()) out.push_back(o);
        return out;
    }
    template <class T>
    static std::string TextOf(GameObject* row, const std::string& part) {
        return row->transform.Find(part)->gameObject->GetComponent<T>()->text;
    }
    // The entry at index k is the pay for k + 1 symbols, so {0, 0, 5, 20, 100} pays from three of
    // a kind upwards.
    static SettingPay Symbol(const std::string& name, SymbolKind kind, std::vector<int> pays) {
        SettingPay p;
        p.name = name;
        p.sprite = GetSprite("Symbols/" + name);
        p.kind = kind;
        p.pays = std::move(pays);
        return p;
    }

    MemorySettingsStore store;
    Engine engine{store};
    PayTable* table = nullptr;
};

TEST_F(PayTableTest, PayRowsListTheCountsThatPayBesideTheirPays) {
    Start({Symbol("Cherry", SymbolKind::Normal, {0, 0, 5, 20, 100}), Symbol("Bell", SymbolKind::Normal, {0, 0, 0, 0, 50}),
           Symbol("Seven", SymbolKind::Normal, {0, 2, 10, 50, 500})});
    const auto rows = Rows("PayRows");
    ASSERT_EQ(rows.size(), 3u);
    // Zero entries are left out of both texts, so the two columns keep the same number of lines
    // and stay side by side. {0, 2, 10, 50, 500} loses only its first entry and lists the counts 2
    // to 5. No line break follows the last entry.
    const std::pair<const char*, const char*> expected[] = {
        {"3:\n4:\n5:", "5\n20\n100"}, {"5:", "50"}, {"2:\n3:\n4:\n5:", "2\n10\n50\n500"}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(TextOf<Text>(rows[i], "Counts"), expected[i].first) << i;
        EXPECT_EQ(TextOf<Text>(rows[i], "Pays"), expected[i].second) << i;
        EXPECT_TRUE(rows[i]->activeSelf()) << i;
    }
    EXPECT_EQ(rows[1]->transform.Find("Symbol")->gameObject->GetComponent<Image>()->sprite->path, "Symbols/Bell");
    GameObject* tmpl = table->gameObject()->GetComponent<PayTablePages>()->payRow;
    EXPECT_FALSE(tmpl->activeSelf()) << "the template hides";
    EXPECT_EQ(TextOf<Text>(tmpl, "Counts"), "") << "the rows fill their own texts, not the template's";
}

TEST_F(PayTableTest, ARowWithoutPaysHidesItselfWheneverItIsShown) {
    Start({Symbol("Scatter", SymbolKind::Scatter, {0, 0, 0, 0, 0}), Symbol("Cherry", SymbolKind::Normal, {0, 0, 5, 20, 100})});
    auto rows = Rows("PayRows");
    // The row without pays is still created and counted here; it is hidden, not missing.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FALSE(rows[0]->activeSelf());
    EXPECT_TRUE(rows[1]->activeSelf());
    // The check follows with no frame between, so the row has to hide itself during the
    // activation, not in a later update.
    rows[0]->SetActive(true);
    EXPECT_FALSE(rows[0]->activeSelf()) << "shown again, it hides again";
}

// Two wilds are listed so that the choice matters: the row takes the first one in the order of the
// pays. No symbol has the Bonus kind, so the second row keeps the picture copied from the
// template.
TEST_F(PayTableTest, FeatureRowsShowTheFirstSymbolOfTheirKindOrKeepTheTemplatePicture) {
    Start({Symbol("Cherry", SymbolKind::Normal, {0, 0, 5, 20, 100}), Symbol("Wild1", SymbolKind::Wild, {0, 0, 0, 0, 0}),
           Symbol("Wild2", SymbolKind::Wild, {0, 0, 0, 0, 0})},
          {{SymbolKind::Wild, "Wilds stand in for every symbol", nullptr}, {SymbolKind::Bonus, "Three bonus symbols open the wheel", nullptr}});
    const auto rows = Rows("FeatureRows");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->transform.Find("Symbol")->gameObject->GetComponent<Image>()->sprite->path, "Symbols/Wild1");
    EXPECT_EQ(TextOf<Text>(rows[0], "Text"), "Wilds stand in for every symbol");
    EXPECT_EQ(rows[1]->transform.Find("Symbol")->gameObject->GetComponent<Image>()->sprite->path, "Template/Feature");
    EXPECT_EQ(TextOf<Text>(rows[1], "Text"), "Three bonus symbols open the wheel");
}

TEST_F(PayTableTest, RuleRowsShowEachPage) {
    // The second page has no picture. Its row must still be made and carry its text.
    Start({}, {}, {{GetSprite("Rules/One"), "first"}, {nullptr, "second"}});
    const auto rows = Rows("RuleRows");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(TextOf<Text>(rows[0], "Text"), "first");
    EXPECT_EQ(rows[0]->transform.Find("Picture")->gameObject->GetComponent<Image>()->sprite->path, "Rules/One");
    EXPECT_EQ(TextOf<Text>(rows[1], "Text"), "second");
}

TEST_F(PayTableTest, EveryPaylineIsDrawnOnFifteenCellsWithItsFiveCellsLit) {
    // The pays are empty on purpose: the payline rows come from PayData and do not depend on the
    // machine's symbols.
    Start({});
    const auto rows = Rows("LineRows");
    ASSERT_EQ(rows.size(), 9u);
    for (std::size_t line = 0; line < rows.size(); ++line) {
        Transform* cells = rows[line]->transform.Find("Cells");
        ASSERT_EQ(cells->childCount(), 16) << "the cell template and 15 cells";
        EXPECT_FALSE(cells->GetChild(0)->gameObject->activeSelf());
        int lit = 0;
        for (int k = 0; k < 15; ++k) {
            // The cells run row by row, five to a row, so k = 7 is row 1, column 2. The child
            // index is one higher because the cell template comes first.
            const int row = k / 5, col = k % 5;
            const Color c = cells->GetChild(k + 1)->gameObject->GetComponent<Image>()->color;
            // The table holds one row number per column, so a line lights exactly one cell in each
            // of its five columns.
            const bool on = PayData::line[line][col] == row;
            EXPECT_EQ(c, on ? kLit : kDark) << "line " << line << " row " << row << " col " << col;
            lit += c == kLit;
        }
        EXPECT_EQ(lit, 5) << line;
    }
    // The V line: rows 0, 1, 2, 1, 0.
    Transform* v = rows[3]->transform.Find("Cells");
    std::vector<std::pair<int, int>> litCells;
    for (int k = 0; k < 15; ++k)
        if (v->GetChild(k + 1)->gameObject->GetComponent<Image>()->color == kLit) litCells.push_back({k / 5, k % 5});
    // The pairs come out in cell order, that is by row and then column: cells 0, 4, 6, 8 and 12.
    EXPECT_EQ(litCells, (std::vector<std::pair<int, int>>{{0, 0}, {0, 4}, {1, 1}, {1, 3}, {2, 2}}));
}

TEST_F(PayTableTest, RebuildingASectionLeavesNoDuplicates) {
    Start({Symbol("Cherry", SymbolKind::Normal, {0, 0, 5, 20, 100}), Symbol("Bell", SymbolKind::Normal, {0, 0, 0, 0, 50})});
    auto* pages = table->gameObject()->GetComponent<PayTablePages>();
    // The sections were already built when the scene started, so this is a second build. It must
    // remove the earlier copies yet keep the template, from which the new rows are made.
    pages->BuildPays();
    pages->BuildPaylines();
    engine.Advance(0.02);
    EXPECT_EQ(Rows("PayRows").size(), 2u);
    EXPECT_EQ(Rows("LineRows").size(), 9u);
}

// ---- in a machine scene ---------------------------------------------------------------------

TEST(PayTableScreenTest, EveryMachineHasAPayTableScreenThatOpensFromTheMainScreen) {
    for (const char* scene : {"Game", "Game2", "Game3"}) {
        // Each machine gets its own store and engine, so nothing saved by one can affect the next.
        MemorySettingsStore store;
        Engine engine(store);
        content::RegisterScenes();
        ASSERT_TRUE(engine.StartScene(scene)) << scene;
        SlotMachine* m = FindInScene<SlotMachine>();
        ASSERT_NE(m, nullptr);
        GameObject* open = engine.scene()->FindObject("butPayTable");
        ASSERT_NE(open, nullptr) << scene;
        auto* button = open->GetComponent<Button>();
        // The button has to be in the machine's list, since that list is what locks controls
        // during a spin.
        EXPECT_NE(std::find(m->disableWhenSpin.begin(), m->disableWhenSpin.end(), button), m->disableWhenSpin.end())
            << scene << ": locked while the reels spin";
        GameObject* screen = engine.scene()->FindObject("PayTableScreen");
        ASSERT_NE(screen, nullptr);
        EXPECT_FALSE(screen->activeSelf());
        button->Click();
        engine.Advance(0.5);
        // Looks at the whole chain of parents, because a screen that is active itself still stays
        // unseen under an inactive parent.
        EXPECT_TRUE(screen->activeInHierarchy()) << scene;

        // One visible pay row per symbol that pays, one feature row per feature page.
        int paying = 0;
        // Adds 1 for a symbol with at least one positive pay, however many of its counts pay.
        for (auto& s : m->payTable->settingPays) paying += std::any_of(s.pays.begin(), s.pays.end(), [](int p) { return p > 0; });
        int shown = 0;
        const auto* pages = m->payTable->gameObject()->GetComponent<PayTablePages>();
        Transform* rows = pages->payRow->transform.parent();
        // The template is inactive and rows without pays hide themselves once shown, so the active
        // children are exactly the paying rows. The count is taken while the screen is open for
        // that reason.
        for (int i = 0; i < rows->childCount(); ++i) shown += rows->GetChild(i)->gameObject->activeSelf();
        EXPECT_EQ(shown, paying) << scene;
        // The extra one is the template, which stays under the same parent.
        EXPECT_EQ(pages->featureRow->transform.parent()->childCount(), static_cast<int>(m->payTable->settingBonus.size()) + 1);

        engine.scene()->FindObject("butClosePayTable")->GetComponent<Button>()->Click();
        engine.Advance(0.5);
        EXPECT_FALSE(screen->activeSelf()) << scene;
    }
}

}  // namespace
}  // namespace slots
