// The pay-table screen's section builders and row views.
#include "presentation/pay_table_pages.h"

#include <string>

#include "core/pay_data.h"
#include "platform/scene.h"
#include "screens/copy_refs.h"

namespace slots {

using namespace platform;

namespace {

// Rebuilds one section: every other child of the template's parent goes, then one filled copy
// per entry, then the template hides. The template hides first so that copies wake filled.
template <class Row, class Fill>
void Rebuild(GameObject* tmpl, int count, Fill fill) {
    if (!tmpl) return;
    Transform* parent = tmpl->transform.parent();
    if (!parent) return;  // a section needs a parent of its own
    Scene* scene = tmpl->scene();
    // Clearing by parent rather than by remembered rows means a second build starts from the
    // template alone, and a count of 0 leaves the section empty.
    for (int i = 0; i < parent->childCount(); ++i)
        if (GameObject* o = parent->GetChild(i)->gameObject; o != tmpl) scene->Destroy(o);
    tmpl->SetActive(false);
    for (int i = 0; i < count; ++i) {
        GameObject* copy = scene->Instantiate(tmpl, parent, true);
        // A copy whose template lacks the row component is still shown, only unfilled.
        if (Row* row = copy->GetComponent<Row>()) fill(*row, i);
        copy->SetActive(true);
    }
}

// Signed counts let the rows compare them with an int index that may be negative.
int Count(std::size_t n) { return static_cast<int>(n); }

}  // namespace

// ---- the sections -------------------------------------------------------------------------------

void PayTablePages::Awake() {
    BuildFeatures();
    BuildPaylines();
    BuildPays();
    BuildRules();
}

void PayTablePages::BuildFeatures() {
    // The table is tested here because its size is read before Rebuild gets to test the template.
    if (!table) return;
    Rebuild<FeatureRow>(featureRow, Count(table->settingBonus.size()), [t = table](FeatureRow& r, int i) { r.UpdateData(*t, i); });
}

void PayTablePages::BuildPaylines() {
    // Needs no table: the lines come from PayData, so this section is built even when the others
    // are left out.
    Rebuild<PaylineRow>(paylineRow, PayData::LineCount(), [](PaylineRow& r, int i) { r.UpdateData(i); });
}

void PayTablePages::BuildPays() {
    if (!table) return;
    Rebuild<PayRow>(payRow, Count(table->settingPays.size()), [t = table](PayRow& r, int i) { r.UpdateData(*t, i); });
}

void PayTablePages::BuildRules() {
    if (!table) return;
    Rebuild<RuleRow>(ruleRow, Count(table->settingRules.size()), [t = table](RuleRow& r, int i) { r.UpdateData(*t, i); });
}

// ---- rows ---------------------------------------------------------------------------------------

void PayRow::UpdateData(const PayTable& table, int index) {
    // The references are moved into this copy first; otherwise the text and picture would be
    // written to the template's parts.
    sprite = InCopy(*this, sprite);
    label = InCopy(*this, label);
    value = InCopy(*this, value);
    if (index < 0 || index >= Count(table.settingPays.size())) return;
    const SettingPay& pay = table.settingPays[static_cast<std::size_t>(index)];
    if (sprite) sprite->sprite = pay.sprite;
    std::string counts, pays;
    // Entry k is the pay for k + 1 symbols: pays of 0, 0, 5, 20, 100 give "3:", "4:", "5:" beside
    // 5, 20, 100. Both strings grow together, so their lines stay level.
    for (std::size_t k = 0; k < pay.pays.size(); ++k) {
        if (pay.pays[k] <= 0) continue;
        // One line each, with no empty line after the last (it would push the lines off centre).
        if (!counts.empty()) {
            counts += '\n';
            pays += '\n';
        }
        counts += std::to_string(k + 1) + ":";
        pays += std::to_string(pay.pays[k]);
    }
    if (label) label->text = counts;
    if (value) value->text = pays;
}

void PayRow::OnEnable() {
    // Rebuild fills a copy before activating it, so the texts tested here are the final ones. A
    // missing text part counts as empty.
    const bool empty = (!label || label->text.empty()) && (!value || value->text.empty());
    if (empty) gameObject()->SetActive(false);
}

void RuleRow::UpdateData(const PayTable& table, int index) {
    sprite = InCopy(*this, sprite);
    description = InCopy(*this, description);
    if (index < 0 || index >= Count(table.settingRules.size())) return;
    const SettingRule& rule = table.settingRules[static_cast<std::size_t>(index)];
    if (sprite) sprite->sprite = rule.sprite;
    if (description) description->text = rule.description;
}

void FeatureRow::UpdateData(const PayTable& table, int index) {
    sprite = InCopy(*this, sprite);
    description = InCopy(*this, description);
    if (index < 0 || index >= Count(table.settingBonus.size())) return;
    const SettingBonus& bonus = table.settingBonus[static_cast<std::size_t>(index)];
    // The bonus entry has no picture of its own here, so it borrows one through the kind. When no
    // pay matches, the picture stays as it was and the description is still set.
    for (const SettingPay& p : table.settingPays)
        if (p.kind == bonus.kind) {
            if (sprite) sprite->sprite = p.sprite;
            break;
        }
    if (description) description->text = bonus.description;
}

void PaylineRow::UpdateData(int line) {
    pointLine = InCopy(*this, pointLine);
    // Each call adds a full set of cells and removes none, so a row is filled once; Rebuild keeps
    // to this by making fresh copies.
    if (!pointLine || line < 0 || line >= PayData::LineCount()) return;
    Transform* cells = pointLine->transform.parent();
    Scene* scene = pointLine->scene();
    // Rows run outside and reels inside because the parent lays the cells out in reading order;
    // swapping the loops would scramble the drawing.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < PayData::ReelCount(); ++c) {
            GameObject* cell = scene->Instantiate(pointLine, cells, true);
            cell->SetActive(true);
            // The line stores one row number per reel: a 1 for reel c lights the middle cell of
            // that column and dims the other two.
            if (auto* image = cell->GetComponent<Image>())
                image->color = PayData::line[line][c] == r ? colorEnable : colorDisable;
        }
    pointLine->SetActive(false);
}

}  // namespace slots
