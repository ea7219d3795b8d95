/*
 * Builds a list from one template item and keeps the item nearest a centre point selected.
 * SpawnData fills lstObj and sets the pitch between items, bttnDistance. Each frame Update
 * measures every item's distance from the centre, marks the nearest, scales it up and the others
 * down, and eases the panel to centre it unless the pointer is held. The flag enable is false
 * during a rebuild and keeps Update idle until a first one has finished.
 */
#include "screens/snap_scroll.h"

#include <algorithm>
#include <cmath>

#include "platform/camera.h"
#include "platform/drag.h"
#include "platform/engine.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace slots {

using namespace platform;

// The first of these components found gives the size, in this order; an object with none of them
// counts as zero-sized.
Vec2 ScreenSize(const GameObject& obj) {
    if (auto* i = obj.GetComponent<Image>()) return i->size;
    if (auto* b = obj.GetComponent<Button>()) return b->size;
    if (auto* t = obj.GetComponent<Text>()) return t->size;
    if (auto* r = obj.GetComponent<RawImage>()) return r->size;
    return {};
}

void SnapScroll::SpawnData(int countPawn) {
    enable = false;
    // Entry 0 is the template itself, which is used again below, so only the copies from index 1
    // on are destroyed.
    if (lstObj.size() > 1)
        for (std::size_t i = 1; i < lstObj.size(); ++i)
            if (GameObject* o = lstObj[i].get()) scene()->Destroy(o);
    RectPanel = gameObject()->GetComponent<ScrollRect>();
    if (RectPanel) {
        RectPanel->vertical = styleList == StyleList::Vertical;
        RectPanel->horizontal = styleList == StyleList::Horizontal;
        ScrollPanel = RectPanel->content;
    }
    lstObj.clear();
    distance.assign(lstObj.size(), 0.0f);
    const Vec2 size = itemSpawn ? ScreenSize(*itemSpawn) : Vec2{};
    // The pitch is in whole units, the size being cut down to an int: a spacing of 10 and a height
    // of 99.6 give 109.
    bttnDistance = spacing + static_cast<int>(styleList == StyleList::Vertical ? size.y : size.x);

    // The items: the template first, then its copies, one pitch apart.
    if (itemSpawn && ScrollPanel) {
        if (itemSpawn->transform.parent() != ScrollPanel) itemSpawn->transform.SetParent(ScrollPanel, false);
        itemSpawn->SetActive(countPawn > 0);
        for (int i = 0; i < countPawn; ++i) {
            GameObject* item = i == 0 ? itemSpawn : scene()->Instantiate(itemSpawn, ScrollPanel, true);
            const float at = static_cast<float>(i * bttnDistance);
            item->transform.localPosition = styleList == StyleList::Vertical ? Vec3{0, -at, 0} : Vec3{at, 0, 0};
            lstObj.emplace_back(item);
        }
        distance.assign(lstObj.size(), 0.0f);
    }
    enable = true;
}

void SnapScroll::LerpToTargetPosition(int pos) {
    if (!ScrollPanel) return;
    // The clamp keeps a slow frame from passing the target: any frame of 0.2 s or more moves the
    // whole way.
    const float t = std::clamp(static_cast<float>(Engine::Current().deltaTime()) * 5.0f, 0.0f, 1.0f);
    float& a = styleList == StyleList::Vertical ? ScrollPanel->localPosition.y : ScrollPanel->localPosition.x;
    a = a + (static_cast<float>(pos) - a) * t;
}

void SnapScroll::ScaleUpAndScaleDown(int index) {
    const float f = static_cast<float>(Engine::Current().deltaTime()) * 0.5f;
    for (std::size_t i = 0; i < lstObj.size(); ++i) {
        GameObject* o = lstObj[i].get();
        if (!o) continue;
        Vec3& s = o->transform.localScale;
        const Vec3 step = scale + (s - scale) * f;
        // Only x is tested, while the whole vector changes: the chosen item grows until x is above
        // 1, the others shrink until x is below 0.85.
        if (static_cast<int>(i) == index) {
            if (s.x <= 1) s = s + step;
        } else if (s.x >= 0.85f) {
            s = s - step;
        }
    }
}

void SnapScroll::Update() {
    if (!enable) return;
    const bool vertical = styleList == StyleList::Vertical;
    const Vec3 centre = centerFrame ? centerFrame->position() : transform()->position();
    for (std::size_t i = 0; i < lstObj.size(); ++i) {
        GameObject* o = lstObj[i].get();
        if (!o) return;  // an item is gone: nothing more this frame
        const Vec3 p = o->transform.position();
        distance[i] = std::fabs(vertical ? centre.y - p.y : centre.x - p.x);
    }
    minDistance = distance.empty() ? 0.0f : *std::min_element(distance.begin(), distance.end());
    for (std::size_t i = 0; i < lstObj.size(); ++i) {
        // The exact comparison works because minDistance is a copy of one of these values. On a
        // tie each nearest item gets the message, and the last one stays Selected.
        if (distance[i] != minDistance) continue;
        minButtonNum = Selected = static_cast<int>(i);
        if (GameObject* o = lstObj[i].get()) o->SendMessage("Selected", 0);
        ScaleUpAndScaleDown(static_cast<int>(i));
    }
    if (Pointer().held) return;
    // The panel moves against the item's offset. With a pitch of 110, item 2 lies at y = -220 in a
    // vertical list, so the panel goes to 220; in a horizontal one it lies at x = 220 and the
    // panel goes to -220.
    LerpToTargetPosition(vertical ? bttnDistance * minButtonNum : -(bttnDistance * minButtonNum));
}

bool SnapScroll::OnMessage(std::string_view name, const MessageArg& arg) {
    if (name != "SpawnData") return false;
    // Without an int the count is 0, which empties the list and hides the template.
    SpawnData(std::holds_alternative<int>(arg) ? std::get<int>(arg) : 0);
    return true;
}

}  // namespace slots
