#pragma once
// The pay-table screen: its four sections built from the machine's pay table (core/pay_table.h)
// when the screen is created (symbol pays, rule pages, feature descriptions and paylines), and
// the row views. Rows fill their own parts even when they are copies of a template (see
// screens/copy_refs.h).
#include "core/pay_table.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace slots {

class PayTablePages : public platform::Behaviour<PayTablePages> {
public:
    const PayTable* table = nullptr;  // handed over by the scene builder

    // Row templates; each one's parent holds only its section's rows. A missing template (or
    // table) leaves its section out.
    platform::GameObject* payRow = nullptr;
    platform::GameObject* ruleRow = nullptr;
    platform::GameObject* featureRow = nullptr;
    platform::GameObject* paylineRow = nullptr;

    // Each rebuilds one section from the table (no duplicates on a rebuild).
    void BuildFeatures();
    void BuildPaylines();
    void BuildPays();
    void BuildRules();

    // Builds the four sections.
    void Awake() override;
};

// One symbol's pays: "3:", "4:", "5:" beside 5, 20, 100, one per line. A row without any
// pay hides itself whenever it is shown.
class PayRow : public platform::Behaviour<PayRow> {
public:
    platform::Image* sprite = nullptr;
    platform::Text* label = nullptr;
    platform::Text* value = nullptr;

    void UpdateData(const PayTable& table, int index);
    void OnEnable() override;
};

// One rule page: its picture and text.
class RuleRow : public platform::Behaviour<RuleRow> {
public:
    platform::Image* sprite = nullptr;
    platform::Text* description = nullptr;

    void UpdateData(const PayTable& table, int index);
};

// One feature description, with the picture of the first symbol of the feature's kind.
class FeatureRow : public platform::Behaviour<FeatureRow> {
public:
    platform::Image* sprite = nullptr;
    platform::Text* description = nullptr;

    void UpdateData(const PayTable& table, int index);
};

// One payline drawn on a 3 x 5 grid of cells, the line's five cells lit.
class PaylineRow : public platform::Behaviour<PaylineRow> {
public:
    platform::GameObject* pointLine = nullptr;  // cell template; its parent lays out rows of five
    platform::Color colorEnable{1, 0.85f, 0.1f, 1};
    platform::Color colorDisable{0.25f, 0.25f, 0.3f, 1};

    void UpdateData(int line);
};

}  // namespace slots
