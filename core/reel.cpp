/*
 * Scrolls a reel by passing its seven cells round a ring of slots: a roll step renumbers the
 * cells, gives the one that wraps a new symbol from the machine and starts a slide for each. On
 * the last step the visible cells go to the machine before the slides begin. A cell draws its
 * symbol from the machine's pay table and keeps a choice frame that a timer hides again. Cells
 * need Awake and their slotMachine pointer before SetSymbol has an effect.
 */
#include "core/reel.h"

#include "core/engine_random.h"
#include "core/slot_machine.h"
#include "platform/picture_sequence.h"
#include "platform/engine.h"
#include "platform/scene.h"

namespace slots {

using platform::Vec3;

// ---- SymbolCell -----------------------------------------------------------------------------

void SymbolCell::Awake() {
    tf = transform();
    if (auto* shape = tf->Find("Shape")) shapeRenderer = shape->gameObject->GetComponent<platform::SpriteRenderer>();
    if (auto* choice = tf->Find("Choice")) {
        choiceObject = choice->gameObject;
        choiceGif = choiceObject->GetComponent<platform::PictureSequence>();
        choiceFrame = choiceObject->GetComponent<platform::SpriteRenderer>();
    }
    // A cell starts with its frame hidden, whatever state the template left it in.
    UnSetChoice();
}

void SymbolCell::SetSymbol(int type) {
    if (type < 0 || !slotMachine || !slotMachine->payTable) return;
    auto& pays = slotMachine->payTable->settingPays;
    // An index past the end of the pay table leaves the old symbol in place, as a negative one
    // does.
    if (type >= static_cast<int>(pays.size())) return;
    const SettingPay& s = pays[static_cast<std::size_t>(type)];
    _type = type;
    // (The same sprite again is most of a reel's steps: no reference count to touch.)
    if (shapeRenderer && shapeRenderer->sprite != s.sprite) shapeRenderer->sprite = s.sprite;
    if (!choiceObject) return;
    if (choiceGif) choiceGif->folder = s.gifPath;
    // Effects of the previous symbol go; this symbol's effect, if any, comes in.
    auto* scene = tf->gameObject->scene();
    for (int i = 0; i < choiceObject->transform.childCount(); ++i)
        scene->Destroy(choiceObject->transform.GetChild(i)->gameObject);
    // The effect hangs under the choice object, so it shows and hides together with the frame.
    if (s.fxSquare) scene->Instantiate(s.fxSquare, &choiceObject->transform, true)->transform.localPosition = {};
    // A wild's frame draws above its neighbours.
    if (choiceFrame) choiceFrame->sortingOrder = _type == slotMachine->wildIndex ? 1 : 0;
}

void SymbolCell::SetChoice() {
    if (choiceObject) choiceObject->SetActive(true);
}

void SymbolCell::UnSetChoice() {
    if (choiceObject) choiceObject->SetActive(false);
}

void SymbolCell::ShowChoice(float t) {
    SetChoice();
    // Stopping the old timer first keeps it from hiding the frame early: with t = 5, calls at
    // seconds 0 and 3 hide it at 8, not at 5.
    choiceTimer.Stop();
    choiceTimer = DelayAction(t, [this] { UnSetChoice(); });
    if (shapeRenderer) shapeRenderer->transform()->localScale = Vec3::One();
    if (slotMachine && slotMachine->hooks && _type == slotMachine->wildIndex) slotMachine->hooks->WildMarked();
}

void SymbolCell::MoveTo(int seq) { tf->localPosition = Slot(static_cast<float>(seq)); }

void SymbolCell::TweenMoveTo(int seq, bool isLinear) {
    // The slide starts from wherever the cell is now, which for a wrapped cell is the place MoveTo
    // just gave it.
    const Vec3 p = tf->localPosition;
    // The bounce runs 0.4 of a slot too far and comes back: with height 1, a cell stopping at slot
    // 2 slides to 1.6 and then settles at 2.
    if (isLinear) TweenMove(tf, p, Slot(static_cast<float>(seq)));
    else TweenMove2Back(tf, p, Slot(static_cast<float>(seq) - 0.4f), Slot(static_cast<float>(seq)));
}

platform::TweenManager& SymbolCell::Tweens() {
    if (!tweens_) tweens_ = &gameObject()->scene()->tweens();
    return *tweens_;
}

void SymbolCell::TweenMove(platform::Transform* t, Vec3 start, Vec3 end) {
    t->localPosition = start;
    Tweens().LocalMove(t, end, platform::Engine::Current().motion.SpinTime(0.1), platform::Ease::Linear);
}

void SymbolCell::TweenMove2Back(platform::Transform* t, Vec3 start, Vec3 via, Vec3 end) {
    t->localPosition = start;
    auto& tweens = Tweens();
    const double half = platform::Engine::Current().motion.SpinTime(0.1);
    platform::Sequence seq;
    seq.Append(tweens.LocalMove(t, via, half, platform::Ease::Linear));
    seq.Append(tweens.LocalMove(t, end, half, platform::Ease::Linear));
}

platform::RoutineHandle SymbolCell::DelayAction(float dTime, std::function<void()> action) {
    return platform::StartDelayed(this, dTime, std::move(action));
}

// ---- Reel -----------------------------------------------------------------------------------

void Reel::RollCells(bool isLinear) {
    // Slots 1..6 move down to 0..5; the cell at slot 0 wraps round to slot 6.
    std::array<SymbolCell*, 7> next{};
    for (int i = 1; i < 7; ++i) {
        // The cell at slot 3, for example, becomes next[2] with idx 2; its position changes later,
        // in the slide.
        next[static_cast<std::size_t>(i - 1)] = items[static_cast<std::size_t>(i)];
        next[static_cast<std::size_t>(i - 1)]->idx = i - 1;
    }
    SymbolCell* wrap = items[0];
    next[6] = wrap;
    wrap->idx = 6;
    // Slot 7 lies one step beyond slot 6, so the wrapped cell slides in by one slot like the
    // others instead of crossing the whole reel from slot 0.
    wrap->MoveTo(7);
    SlotMachine* m = wrap->slotMachine;
    // Without a machine the index is -1, which SetSymbol ignores, so the cell keeps its symbol.
    wrap->SetSymbol(m ? m->RollSymbol(idx) : -1);
    items = next;
    if (!isLinear && m) {
        // The visible cells go to the machine in a list kept for the next stop.
        stopping_.assign({items[2], items[3], items[4]});
        m->StopReel(idx, stopping_);
    }
    for (int slot = 0; slot < 7; ++slot) items[static_cast<std::size_t>(slot)]->TweenMoveTo(slot, isLinear);
}

bool Reel::OnMessage(std::string_view name, const platform::MessageArg& arg) {
    if (name != "RollCells") return false;
    // An argument that is not a bool counts as a plain roll step; the stopping step needs an
    // explicit false.
    RollCells(std::holds_alternative<bool>(arg) ? std::get<bool>(arg) : true);
    return true;
}

}  // namespace slots
