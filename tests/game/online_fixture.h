#pragma once
// A machine scene whose web requests go to a fake transport (answered from a table, or held
// until the test answers them), with helpers to read what the game sent and what the ranking
// screen shows.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "online/item_rank.h"
#include "online/ranking_controller.h"
#include "online/user_rank.h"
#include "platform/http.h"
#include "platform/http_fake.h"
#include "tests/game/machine_fixture.h"
#include "screens/scene_find.h"

namespace slots::testing {

inline constexpr const char* kControl = "/SLOTs/PHP/Control.php";
inline constexpr const char* kUpload = "/SLOTs/PHP/uploadPNG.php";
inline constexpr const char* kJackpot = "/SLOTs/PHP/jackpot.php";
inline constexpr const char* kDevice = "0123456789abcdef0123456789abcdef";

// The fields of a request, in order, as name=value pairs.
inline std::vector<std::pair<std::string, std::string>> FieldList(const platform::HttpRequest& r) {
    std::vector<std::pair<std::string, std::string>> out;
    for (auto& f : r.outgoing().fields) out.emplace_back(f.name, f.value);
    return out;
}
inline std::map<std::string, std::string> Fields(const platform::HttpRequest& r) {
    std::map<std::string, std::string> out;
    for (auto& f : r.outgoing().fields) out[f.name] = f.value;
    return out;
}

// A ranking row as the server sends it.
inline UserRank Row(const std::string& user, const std::string& rank, const std::string& name = "",
                    const std::string& avatar = "-1") {
    return UserRank{user, name.empty() ? "P" + rank : name, "1000", 3, rank, "5000", avatar};
}
inline std::string Reply(const std::vector<UserRank>& rows) { return JsonHelper::ToJson(rows); }

class OnlineTest : public MachineTest {
protected:
    void SetUp() override {
        auto fake = std::make_unique<platform::FakeHttpTransport>();
        http = fake.get();
        engine.http.SetTransport(std::move(fake));
        engine.device.SetIdentifier(kDevice);
    }

    // Requests sent to a path, in order.
    std::vector<platform::HttpRequestRef> Sent(const std::string& path) const {
        std::vector<platform::HttpRequestRef> out;
        for (auto& r : http->seen)
            if (platform::UrlPath(r->outgoing().url) == path) out.push_back(r);
        return out;
    }
    // Posts to the ranking endpoint of one type, in order.
    std::vector<platform::HttpRequestRef> Posts(const std::string& type) const {
        std::vector<platform::HttpRequestRef> out;
        for (auto& r : Sent(kControl))
            if (Fields(*r)["type"] == type) out.push_back(r);
        return out;
    }

    RankingController* Ranking() const { return FindInScene<RankingController>(); }
    // The listed rows (copies of the template), in list order.
    std::vector<ItemRank*> Listed() const {
        std::vector<ItemRank*> out;
        RankingController* rc = Ranking();
        if (!rc || !rc->itemRank) return out;
        platform::Transform* list = rc->itemRank->transform.parent();
        for (int i = 0; i < list->childCount(); ++i) {
            platform::GameObject* o = list->GetChild(i)->gameObject;
            if (o != rc->itemRank && !o->IsDestroyed() && o->activeSelf()) out.push_back(o->GetComponent<ItemRank>());
        }
        return out;
    }
    ItemRank* Panel() const { return Ranking()->userRank->GetComponent<ItemRank>(); }
    static std::string SpritePath(const platform::Image* image) {
        return image && image->sprite ? image->sprite->path : "<none>";
    }

    platform::FakeHttpTransport* http = nullptr;
};

}  // namespace slots::testing
