// The reel grid: five reels of seven cells, built at start-up, and the choice frames.
#include <cstdio>

#include "core/reel.h"
#include "core/slot_machine.h"
#include "platform/engine.h"
#include "platform/scene.h"

namespace slots {

namespace {
std::string Numbered(const char* prefix, int n) {
    char buf[32];
    // Pads the number to three digits, so ("Base", 1) gives "Base001"; snprintf cuts a result
    // longer than 31 characters.
    std::snprintf(buf, sizeof buf, "%s%03d", prefix, n);
    return buf;
}
}  // namespace

// Needs cellTemplate, cellSize, cellScale and totalSymbols set beforehand. Reel k is placed (k -
// 4.5) cell widths along the right axis: with a width of 2, reel 0 lies at -9 and reel 4 at -1.
void SlotMachine::BuildGrid() {
    platform::Scene& sc = *scene();
    reelTransforms.assign(static_cast<std::size_t>(reelCount), nullptr);
    reels.assign(static_cast<std::size_t>(reelCount), nullptr);
    anticipationEffects.clear();
    for (int k = 0; k < reelCount; ++k) {
        platform::GameObject* base = sc.CreateObject(Numbered("Base", k + 1), transform());
        platform::GameObject* reelObj = sc.CreateObject(Numbered("Line", k + 1), &base->transform);
        Reel* reel = reelObj->AddComponent<Reel>();
        reel->idx = k;
        reelTransforms[static_cast<std::size_t>(k)] = &reelObj->transform;
        // Reels stand side by side along the right axis; the forward axis runs down the reel.
        reelObj->transform.localPosition = {(static_cast<float>(k) - 4.5f) * cellSize.x, 0, cellSize.y};
        reelObj->transform.localScale = platform::Vec3::One();
        for (int i = 0; i < totalCell; ++i) {
            platform::GameObject* cellObj = sc.Instantiate(cellTemplate, &reelObj->transform, true);
            // A cell that cannot be made leaves null in its slot, which is why ClearChoice tests
            // each pointer.
            if (!cellObj) continue;
            cellObj->name = Numbered("Tile", i + 1);
            SymbolCell* tile = cellObj->GetComponent<SymbolCell>();
            if (!tile) continue;
            tile->height = cellSize.y;
            // Must be set before SetSymbol, which returns at once when the cell has no machine.
            tile->slotMachine = this;
            // The opening symbols come from the presentation generator, apart from the
            // platform::Random() that the result rules draw from.
            tile->SetSymbol(platform::PresentationRandom().Range(0, totalSymbols));
            tile->reel = reel;
            reel->items[static_cast<std::size_t>(i)] = tile;
            tile->idx = i;
            cellObj->transform.localPosition = {0, 0, static_cast<float>(i) * cellSize.y};
            cellObj->transform.localScale = cellScale;
            cellObj->transform.localEulerAngles = {};
            // Slot 3 is the middle visible row, so the effect is centred on the window; it takes
            // the position the cell was given just above.
            if (i == 3 && anticipationTemplate) {
                platform::GameObject* fx = sc.Instantiate(anticipationTemplate, &reelObj->transform, true);
                fx->transform.localPosition = cellObj->transform.localPosition;
                fx->SetActive(false);
                // Effects are added in reel order, because PlayStopCues picks them by reel index.
                anticipationEffects.push_back(fx);
            }
        }
        reels[static_cast<std::size_t>(k)] = reel;
    }
    items.clear();
    std::vector<SymbolCell*> all;
    gameObject()->GetComponentsInChildren<SymbolCell>(all, true);
    items = std::move(all);
    // Comes last, since it walks the reels and cells filled in above.
    ClearChoice();
}

void SlotMachine::ClearChoice() {
    ClearHighlight(false);
    for (Reel* reel : reels)
        if (reel)
            for (SymbolCell* t : reel->items)
                if (t) t->UnSetChoice();
}

}  // namespace slots
