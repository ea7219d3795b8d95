#pragma once
// The pay-table screen's row views. The pay table (core/pay_table.h) builds its four sections
// from them when it is created: symbol pays, rule pages, feature descriptions and paylines.
// Rows fill their own parts even when they are copies of a template (see copy_refs.h).
#include "platform/math.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace slots {

// One symbol's pays: "3:", "4:", "5:" beside 5, 20, 100, one per line. A row without any
// pay hides itself whenever it is shown.
class ItemPay : public platform::Behaviour<ItemPay> {
public:
    platform::Image* sprite = nullptr;
    platform::Text* label = nullptr;
    platform::Text* value = nullptr;

    void UpdateData(int index);
    void OnEnable() override;
};

// One rule page: its picture and text.
class ItemRule : public platform::Behaviour<ItemRule> {
public:
    platform::Image* sprite = nullptr;
    platform::Text* description = nullptr;

    void UpdateData(int index);
};

// One feature description, with the picture of the first symbol of the feature's kind.
class ItemBonus : public platform::Behaviour<ItemBonus> {
public:
    platform::Image* sprite = nullptr;
    platform::Text* description = nullptr;

    void UpdateData(int index);
};

// One payline drawn on a 3 x 5 grid of cells, the line's five cells lit.
class ItemLine : public platform::Behaviour<ItemLine> {
public:
    platform::GameObject* pointLine = nullptr;  // cell template; its parent lays out rows of five
    platform::Color colorEnable{1, 0.85f, 0.1f, 1};
    platform::Color colorDisable{0.25f, 0.25f, 0.3f, 1};

    void UpdateData(int line);
};

}  // namespace slots
