/*
 * Builds JSON snapshots of the game for the QA tools. Some functions read the present state of a
 * machine, a scene or the settings. DumpSounds, DumpTriggers and DumpHttp instead return what was
 * recorded since the caller's Cursor and move it to the end, so a second call returns only newer
 * entries. Objects that may be absent are checked first, and their part is then left out or empty,
 * so readers must allow for missing keys.
 */
#include "app/qa/qa_dump.h"

#include "features/coin_effects.h"

#include "core/reel.h"
#include "features/bonus_controller.h"
#include "features/day_reward.h"
#include "features/poker_controller.h"
#include "features/wheel_controller.h"
#include "online/item_rank.h"
#include "online/ranking_controller.h"
#include "progression/experience.h"
#include "platform/animator.h"
#include "platform/ui.h"
#include "screens/scene_find.h"

namespace slots::qa {

using namespace platform;

namespace {
Dump Vec(Vec3 v) { return Dump::array({v.x, v.y, v.z}); }
// Whole credits print as integers ("6000000", not "6000000.0").
Dump Num(double v) {
    // A fraction does not survive the cast: 2.5 becomes 2, differs and stays a double. The bounds
    // lie just inside 2^53, about 9.007e15, up to which a double holds each whole number exactly.
    if (v == static_cast<double>(static_cast<long long>(v)) && v > -9e15 && v < 9e15) return static_cast<long long>(v);
    return v;
}
// The pointer leads into the label's own string, so it must be copied before the text changes.
// Storing it in a Dump does that.
const char* LabelText(const Text* t) { return t ? t->text.c_str() : nullptr; }

void CollectTexts(const GameObject& obj, Dump& out) {
    // Stops at an inactive object without visiting its children, so a hidden panel adds none of
    // its texts.
    if (!obj.activeInHierarchy()) return;
    if (auto* t = obj.GetComponent<Text>(); t && t->enabled()) out.push_back({{"path", obj.transform.Path()}, {"text", t->text}});
    // Depth first: a parent's text comes before those of its children, in child order.
    for (int i = 0; i < obj.transform.childCount(); ++i) CollectTexts(*obj.transform.GetChild(i)->gameObject, out);
}
}  // namespace

Dump DumpMachine(const SlotMachine& m) {
    Dump d;
    d["money"] = Num(m.money);
    d["tweenMoney"] = Num(m.tweenMoney);
    d["lanes"] = m.activePaylines;
    d["betIndex"] = m.betIndex;
    d["bet"] = Num(m.bet);
    d["totalBet"] = Num(m.totalBet);
    d["totalFreeSpins"] = m.totalFreeSpins;
    d["totalSpin"] = m.totalSpin;
    d["reelLandings"] = m.reelLandings;
    // The key is left out when there is no coin effect, which differs from a count of 0.
    if (const CoinFly* coins = m.fxCoin ? m.fxCoin->GetComponent<CoinFly>() : nullptr) d["coinsFlown"] = coins->spawned;
    d["isInput"] = m.isInput;
    d["isAuto"] = m.isAuto;
    d["inRisk"] = m.inRisk;
    d["inBonus"] = m.inBonus;
    d["lastWin"] = Num(m.lastWin);
    d["seriesWin"] = Num(m.totalFeeWin);
    d["indexRandom"] = m.indexRandom;
    d["timeCounter"] = m.timeCounter;
    // The time comes from the current engine and not from m, so an engine must be current when
    // this is called.
    d["time"] = Num(Engine::Current().time());
    Dump ledger;
    ledger["start"] = Num(m.ledger.start);
    // Causes are chosen by count and not by total, so one whose amounts cancel out, such as 50 and
    // -50, is still listed with 0.
    for (int i = 0; i < kMoneyCauses; ++i)
        if (m.ledger.counts[i] > 0) ledger[ToString(static_cast<MoneyCause>(i))] = Num(m.ledger.totals[i]);
    d["ledger"] = ledger;
    Dump grid = Dump::array();
    for (const Reel* line : m.reels) {
        Dump reel = Dump::array();
        // The three rows are items 2 to 4, so each reel needs at least five items. The grid is
        // indexed by reel and then by row: grid[1][0] is item 2 of the second reel.
        for (int row = 0; row < 3; ++row) reel.push_back(line->items[static_cast<std::size_t>(2 + row)]->GetSymbol());
        grid.push_back(reel);
    }
    d["grid"] = grid;
    Dump labels;
    const std::pair<const char*, const Text*> named[] = {
        {"moneyLabel", m.moneyLabel},   {"lineBetLabel", m.lineBetLabel},     {"betLabel", m.betLabel},
        {"lineLabel", m.lineLabel},     {"freeSpinsLabel", m.freeSpinsLabel}, {"winLabel", m.winLabel},
        {"winLabelShow", m.winLabelShow}, {"LevelName", m.LevelName},         {"LevelProcess", m.LevelProcess},
        {"labelJackpot", m.labelJackpot}};
    // Labels that are not set are skipped, which also keeps a null pointer from LabelText out of
    // the Dump.
    for (auto [name, label] : named)
        if (label) labels[name] = LabelText(label);
    // This is null, not an empty object, when no label is set.
    d["labels"] = labels;
    if (const Experience* xp = FindInScene<Experience>())
        d["level"] = {{"vLevel", xp->vLevel}, {"vCurrExp", xp->vCurrExp}, {"vExpLeft", xp->vExpLeft}, {"allEXP", xp->allEXP}};
    // The feature games, when the scene has them.
    if (const PokerController* poker = FindInScene<PokerController>()) {
        Dump deck = Dump::array();
        for (const Poker& card : poker->pokers) {
            // A card without a sprite gives an empty path. The reference keeps that temporary
            // string alive until the end of the loop body.
            const std::string& path = card.sprite ? card.sprite->path : std::string();
            // Keeps what follows the last slash: "a/b/c" becomes "c". Without a slash, npos + 1
            // wraps to 0 and the whole path is kept.
            deck.push_back(path.substr(path.find_last_of('/') + 1));
        }
        d["deck"] = deck;
        d["pot"] = Num(poker->gamble.pot());
        d["riskTimes"] = poker->gamble.bets();
    }
    if (const WheelController* wheel = FindInScene<WheelController>()) {
        Dump rewards = Dump::array();
        for (const WheelReward& w : wheel->wheelRewards) rewards.push_back({{"Name", w.Name}, {"Reward", w.Reward}});
        d["wheelRewards"] = rewards;
    }
    if (const BonusController* chests = FindInScene<BonusController>())
        d["chests"] = {{"count", chests->game.picksLeft()}, {"totalBonus", Num(chests->game.total())}};
    // The keys differ from the field names, manyWilds being reported as allowWild, so renaming a
    // field must leave its key alone for scripts that read it.
    const rules::Permissions& p = m.permissions;
    d["flags"] = {{"allowWild", p.manyWilds},     {"allowScatter", p.manyScatters}, {"allowBonus", p.manyBonuses},
                  {"allowOther", p.otherSymbol},  {"allow2Scatter", p.twoScatters}, {"allowWin", p.lineWins}};
    return d;
}

Dump DumpTexts(const Scene& scene) {
    Dump out = Dump::array();
    for (auto& r : scene.roots()) CollectTexts(*r, out);
    return out;
}

Dump DumpObject(const GameObject& obj) {
    Dump d;
    d["name"] = obj.name;
    d["path"] = obj.transform.Path();
    d["active"] = obj.activeInHierarchy();
    d["activeSelf"] = obj.activeSelf();
    d["position"] = Vec(obj.transform.position());
    Dump comps = Dump::array();
    // The first matching type decides the entry, so a class derived from one of these is reported
    // as its base. Other components are skipped, so positions in the output need not match those
    // in the object.
    for (auto& c : obj.components()) {
        Dump cd;
        if (auto* t = dynamic_cast<const Text*>(c.get())) cd = {{"type", "Text"}, {"text", t->text}};
        else if (auto* i = dynamic_cast<const Image*>(c.get()))
            cd = {{"type", "Image"}, {"sprite", i->sprite ? i->sprite->path : ""}, {"fillAmount", i->fillAmount}};
        else if (auto* s = dynamic_cast<const SpriteRenderer*>(c.get()))
            cd = {{"type", "SpriteRenderer"}, {"sprite", s->sprite ? s->sprite->path : ""}, {"sortingOrder", s->sortingOrder}};
        else if (auto* b = dynamic_cast<const Button*>(c.get()))
            cd = {{"type", "Button"}, {"clickable", b->Accepts()}};
        else if (auto* a = dynamic_cast<const Animator*>(c.get()))
            cd = {{"type", "Animator"}, {"lastTrigger", a->lastTrigger()}};
        else
            continue;
        comps.push_back(cd);
    }
    d["components"] = comps;
    return d;
}

Dump DumpSymbols(const SlotMachine& m) {
    Dump out = Dump::array();
    // Without a pay table the result is an empty array, not null.
    if (!m.payTable) return out;
    for (std::size_t i = 0; i < m.payTable->settingPays.size(); ++i) {
        auto& s = m.payTable->settingPays[i];
        out.push_back({{"index", i}, {"name", s.name}, {"tyleStyle", ToString(s.kind)}, {"tylePay", s.pays}});
    }
    return out;
}

Dump DumpSettings(const SettingsStore& store) {
    // Made an object at once, so an empty store gives {} and not null.
    Dump d = Dump::object();
    for (auto& [k, v] : store.All()) {
        // Whatever is not an integer is read as a string. std::get throws on another type, so a
        // new kind of setting needs its own branch here.
        if (std::holds_alternative<std::int64_t>(v)) d[k] = std::get<std::int64_t>(v);
        else d[k] = std::get<std::string>(v);
    }
    return d;
}

Dump DumpSounds(const Engine& engine, Cursor& cursor) {
    Dump out = Dump::array();
    auto& plays = engine.sound.plays;
    // With the cursor at 3 and five sounds recorded, entries 3 and 4 are returned and the cursor
    // ends at 5. This relies on the list only growing: after a clear, new entries below the old
    // cursor would be passed over.
    for (; cursor.sounds < plays.size(); ++cursor.sounds)
        out.push_back({{"name", plays[cursor.sounds].name}, {"t", plays[cursor.sounds].t}});
    return out;
}

Dump DumpTriggers(const Engine& engine, Cursor& cursor) {
    Dump out = Dump::array();
    auto& ts = engine.triggers;
    // Triggers have their own position in the cursor, so reading sounds or requests does not use
    // them up.
    for (; cursor.triggers < ts.size(); ++cursor.triggers)
        out.push_back({{"object", ts[cursor.triggers].object}, {"trigger", ts[cursor.triggers].trigger}, {"t", ts[cursor.triggers].t}});
    return out;
}

Dump DumpHttp(const Engine& engine, Cursor& cursor) {
    Dump out = Dump::array();
    auto& rs = engine.http.requests;
    for (; cursor.http < rs.size(); ++cursor.http) {
        const HttpRecord& r = rs[cursor.http];
        Dump fields = Dump::object();
        // Fields are keyed by name, so when a name is repeated the last value is kept.
        for (auto& f : r.fields) fields[f.name] = f.value;
        Dump d = {{"method", r.method}, {"url", r.url}, {"fields", fields}};
        // The files key is present only for requests with files, and gives their sizes in place of
        // their contents.
        if (!r.files.empty()) {
            Dump files = Dump::array();
            for (auto& f : r.files) files.push_back({{"name", f.name}, {"fileName", f.fileName}, {"bytes", f.size}});
            d["files"] = files;
        }
        d["t"] = r.t;
        out.push_back(d);
    }
    return out;
}

Dump DumpLobby(const Scene& scene) {
    Dump d;
    // The balance is the stored string, not a number as money is in DumpMachine, and "6000000"
    // stands in when nothing is stored.
    d["balance"] = Engine::Current().settings().GetString("mm", "6000000");
    const GameObject* screen = scene.FindObject("DayRewardScreen");
    if (const DayReward* reward = screen ? screen->GetComponent<DayReward>() : nullptr) {
        // The state is taken once, so the day, the claim and the reward belong to the same moment.
        const DayReward::State s = reward->Now();
        d["dayReward"] = {{"day", s.day}, {"claimable", s.claimable}, {"reward", Num(s.reward)}};
        Dump ledger;
        // The ledger has the same form as in DumpMachine, so both can be read alike.
        ledger["start"] = Num(reward->ledger.start);
        for (int i = 0; i < kMoneyCauses; ++i)
            if (reward->ledger.counts[i] > 0) ledger[ToString(static_cast<MoneyCause>(i))] = Num(reward->ledger.totals[i]);
        d["ledger"] = ledger;
    }
    return d;
}

Dump DumpHistory(const SlotMachine& m) {
    Dump out = Dump::array();
    if (!m.history) return out;
    // Each round goes through its own JSON text and is parsed back, so the output follows ToJson
    // without listing the fields here. The order is that of Newest.
    for (const RoundRecord& round : m.history->Newest()) out.push_back(Dump::parse(round.ToJson().Dump()));
    return out;
}

namespace {
Dump RankRow(const ItemRank& row) {
    // A label that is not set becomes null and its key stays, unlike frameFire, which is left out.
    auto text = [](const Text* t) { return t ? Dump(t->text) : Dump(); };
    Dump d = {{"Rank", text(row.Rank)},   {"Name", text(row.Name)},     {"Level", text(row.Level)},
              {"EXP", text(row.EXP)},     {"Credit", text(row.Credit)},
              {"avatar", row.Avatar && row.Avatar->sprite ? Dump(row.Avatar->sprite->path) : Dump()}};
    if (row.frameFire) d["frameFire"] = row.frameFire->activeSelf();
    return d;
}
}  // namespace

Dump DumpRanking() {
    Dump d = Dump::object();
    const RankingController* rc = FindInScene<RankingController>();
    // An empty object means that the scene has no ranking at all. With a controller, rows and open
    // are always there.
    if (!rc) return d;
    Dump rows = Dump::array();
    // The rows are found as siblings of itemRank, under the same parent.
    if (const Transform* list = rc->itemRank ? rc->itemRank->transform.parent() : nullptr) {
        for (int i = 0; i < list->childCount(); ++i) {
            const GameObject* child = list->GetChild(i)->gameObject;
            // itemRank itself is not a listed row. Destroyed children can still be attached to the
            // list, so they are skipped along with hidden ones.
            if (child == rc->itemRank || child->IsDestroyed() || !child->activeSelf()) continue;
            if (const auto* row = child->GetComponent<ItemRank>()) rows.push_back(RankRow(*row));
        }
    }
    d["rows"] = rows;
    if (const ItemRank* panel = rc->userRank ? rc->userRank->GetComponent<ItemRank>() : nullptr) {
        Dump p = RankRow(*panel);
        // The panel is dumped even while hidden, so this key tells whether it is on view.
        p["shown"] = rc->userRank->activeSelf();
        if (panel->updateObj) p["editorOpen"] = panel->updateObj->activeSelf();
        if (panel->textUpdate) p["textUpdate"] = panel->textUpdate->text;
        d["panel"] = p;
    }
    const SlotMachine* m = FindInScene<SlotMachine>();
    // False as well when there is no machine or it has no ranking object.
    d["open"] = m && m->ranking && m->ranking->activeSelf();
    return d;
}

}  // namespace slots::qa
