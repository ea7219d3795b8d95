// The ranking reply: any text the server answers to "getrank" is read without a crash, the rows
// read from it survive being written and read again, and the ranking screen lists exactly the
// rows whose place lies within the reply (avatar downloads answered with the same bytes).
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/machine_harness.h"
#include "online/ranking_controller.h"
#include "online/user_rank.h"
#include "platform/scene.h"
#include "screens/scene_find.h"

namespace {

using slots::JsonHelper;
using slots::UserRank;

bool Same(const std::vector<UserRank>& a, const std::vector<UserRank>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const UserRank &x = a[i], &y = b[i];
        if (x.User != y.User || x.Name != y.Name || x.EXP != y.EXP || x.Level != y.Level || x.Rank != y.Rank ||
            x.Credit != y.Credit || x.Avatar != y.Avatar)
            return false;
    }
    return true;
}

int ListedRows(const slots::RankingController& rc) {
    const platform::Transform* list = rc.itemRank->transform.parent();
    int n = 0;
    for (int i = 0; i < list->childCount(); ++i)
        if (list->GetChild(i)->gameObject != rc.itemRank) ++n;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::MachineHarness* h = new fuzz::MachineHarness("Game");
    const std::string text(reinterpret_cast<const char*>(data), size);

    const std::vector<UserRank> rows = JsonHelper::FromJson<UserRank>(text);
    fuzz::Require(Same(JsonHelper::FromJson<UserRank>(JsonHelper::ToJson(rows)), rows), "rows read back as written");
    fuzz::Require(Same(JsonHelper::FromJson<UserRank>(JsonHelper::ToJson(rows, true)), rows),
                  "pretty-printed rows read back as written");

    slots::RankingController* rc = slots::FindInScene<slots::RankingController>();
    fuzz::Require(rc && rc->itemRank && rc->itemRank->transform.parent(), "the machine scene has its ranking list");
    const int before = ListedRows(*rc);
    h->http->table["/SLOTs/PHP/Control.php"] = {text};
    rc->PostData("getrank");
    h->Settle(text);  // avatar downloads get the same bytes as their pictures
    h->http->table.clear();

    int expected = before;  // a reply without rows leaves the list as it was
    if (!rows.empty()) {
        expected = 0;
        for (const UserRank& r : rows) expected += slots::RankNumber(r.Rank) <= static_cast<int>(rows.size());
    }
    fuzz::Require(ListedRows(*rc) == expected, "the list shows the rows placed within the reply");
    return 0;
}
