// The online parts against the real slots-server on 127.0.0.1, on a temporary SQLite file and
// on a throwaway PostgreSQL cluster. Game time is stepped in the routines' 0.1 s polling
// period while the server answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "content/scenes.h"
#include "core/slot_machine.h"
#include "game_client.h"
#include "online/item_rank.h"
#include "rules/jackpot.h"
#include "online/ranking_controller.h"
#include "platform/engine.h"
#include "platform/picture.h"
#include "screens/scene_find.h"

namespace slots::testing {
namespace {

using server_test::Player;

constexpr const char* kPrefix = "<color=yellow>JACKPOT:</color> ";
constexpr const char* kDevice = "feedc0de0123456789abcdef01234567";

class OnlineServerTest : public server_test::BackendTest {
protected:
    void SetUp() override {
        server_test::BackendTest::SetUp();
        if (IsSkipped()) return;
        server_ = StartServer({"--jackpot-seed", "5000000"});
        client_ = server_->Client();
        store.SetString("serverURL", "http://127.0.0.1:" + std::to_string(server_->port()));
        engine.http.UseNetwork();
        engine.device.SetIdentifier(kDevice);
        engine.picker.cacheDir = files_.path();
        content::RegisterScenes();
    }

    // Steps game time until no request is out and every routine has read its reply; false if
    // the server did not answer within a bounded number of steps.
    bool Settle() {
        for (int step = 0; step < 3000; ++step) {
            const bool quiet = engine.http.InFlight() == 0;
            if (!quiet) engine.http.WaitForActivity(20);
            engine.Advance(0.1);
            if (quiet && engine.http.InFlight() == 0) return true;
        }
        return false;
    }
    void Start(const std::string& scene = "Game") {
        ASSERT_TRUE(engine.StartScene(scene));
        m = FindInScene<SlotMachine>();
        ASSERT_TRUE(Settle());
    }
    // The server's ranking as another player sees it.
    nlohmann::json Ranking(const std::string& game = "game1") {
        return server_test::GetRank(*client_, game, Player{.device = "observer", .exp = "0"});
    }
    static const nlohmann::json* RowOf(const nlohmann::json& reply, const std::string& device) {
        for (auto& row : reply.at("Items"))
            if (row.at("User") == device) return &row;
        return nullptr;
    }
    std::vector<ItemRank*> Listed() const {
        std::vector<ItemRank*> out;
        platform::Transform* list = FindInScene<RankingController>()->itemRank->transform.parent();
        for (int i = 0; i < list->childCount(); ++i) {
            platform::GameObject* o = list->GetChild(i)->gameObject;
            if (o != FindInScene<RankingController>()->itemRank && !o->IsDestroyed()) out.push_back(o->GetComponent<ItemRank>());
        }
        return out;
    }
    ItemRank* Panel() const { return FindInScene<RankingController>()->userRank->GetComponent<ItemRank>(); }
    std::string WriteJpeg(int w, int h) {
        const std::string path = files_.path() + "/" + std::to_string(w) + "x" + std::to_string(h) + ".jpg";
        std::ofstream(path, std::ios::binary) << server_test::MakeJpeg(w, h, 90);
        return path;
    }

    server_test::TempDir files_{"slots-online-test"};
    std::unique_ptr<server_test::ServerProcess> server_;
    std::unique_ptr<httplib::Client> client_;
    platform::MemorySettingsStore store;
    platform::Engine engine{store};
    SlotMachine* m = nullptr;
};
SLOTS_INSTANTIATE_BACKENDS(OnlineServerTest);

TEST_P(OnlineServerTest, AFreshPlayerIsRegisteredWithTheDefaultRecordAndTheDrawnAvatar) {
    Start();
    const std::string drawn = store.GetString("playerAvatar");
    const nlohmann::json ranking = Ranking();
    const nlohmann::json* me = RowOf(ranking, kDevice);
    ASSERT_NE(me, nullptr) << ranking.dump();
    EXPECT_EQ(me->at("Name"), "PLAYER");
    EXPECT_EQ(me->at("EXP"), "0");
    EXPECT_EQ(me->at("Level"), 1);
    EXPECT_EQ(me->at("Avatar"), drawn);
    // The posts of a first start run side by side and may reach the server in any order, so
    // the stored credit is checked after one more post, which carries the saved balance.
    FindInScene<RankingController>()->PostData("update");
    ASSERT_TRUE(Settle());
    const nlohmann::json after = Ranking();
    EXPECT_EQ(RowOf(after, kDevice)->at("Credit"), "6000000") << "the updates carry the stored balance";
    // The first "getrank" reply listed the player and filled the panel.
    ASSERT_EQ(Listed().size(), 1u);
    EXPECT_EQ(Listed()[0]->Name->text, "PLAYER");
    EXPECT_TRUE(FindInScene<RankingController>()->userRank->activeSelf());
    EXPECT_EQ(Panel()->Rank->text, "1");
    EXPECT_EQ(m->labelJackpot->text, std::string(kPrefix) + "5,000,000");
}

TEST_P(OnlineServerTest, ThePlayerAt57SeesTheTopTenAndTheirPlaceInThePanel) {
    for (int i = 0; i < 56; ++i)
        server_test::Update(*client_, "game1", Player{.device = std::string("p").append(std::to_string(i)), .exp = std::to_string(1000 + i)});
    store.SetString("playerName", "Zoë");
    Start();
    const auto rows = Listed();
    ASSERT_EQ(rows.size(), 10u);
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i]->Rank->text, std::to_string(i + 1));
    EXPECT_EQ(rows[0]->EXP->text, "1,055");
    EXPECT_EQ(Panel()->Rank->text, "57");
    EXPECT_EQ(Panel()->Name->text, "Zo?") << "the name went out as ASCII";
    EXPECT_EQ(RowOf(Ranking(), kDevice), nullptr) << "the observer's reply does not list rank 57";
}

TEST_P(OnlineServerTest, ContributionsFeedThePoolAndAWinCreditsExactlyWhatTheServerPays) {
    Start();
    engine.Advance(5);  // the start-up count-up of the balance is over
    const double before = m->money;
    // A win claimed before this player's address contributed is refused: nothing is credited.
    m->SendJackpot(0, true);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(m->money, before) << "a refused claim credits nothing";
    EXPECT_EQ(server_test::Jackpot(*client_, "game1", "0", false), "5000000") << "and changes nothing";

    m->totalBet = 450'000;
    m->SendJackpot(rules::JackpotContribution(m->totalBet), false);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(m->labelJackpot->text, std::string(kPrefix) + "5,045,000");
    m->SendJackpot(0, true);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(m->money, before + 5'045'000);
    EXPECT_EQ(m->labelJackpot->text, std::string(kPrefix) + "0");
    EXPECT_EQ(server_test::Jackpot(*client_, "game1", "0", false), "5000000") << "refilled with the seed";

    // A second claim within the claim interval is refused too.
    m->SendJackpot(rules::JackpotContribution(m->totalBet), false);
    ASSERT_TRUE(Settle());
    m->SendJackpot(0, true);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(m->money, before + 5'045'000) << "a refused claim credits nothing";
    EXPECT_EQ(server_test::Jackpot(*client_, "game1", "0", false), "5045000");
}

TEST_P(OnlineServerTest, AnUploadedAvatarIsStoredScaledAndShownThroughTheNextRanking) {
    Start();
    const struct {
        int w, h, upW, upH;
    } cases[] = {{1024, 768, 170, 128}, {100, 50, 256, 128}};
    for (auto& c : cases) {
        platform::StartRoutine(FindInScene<RankingController>(), FindInScene<RankingController>()->LoadImage(WriteJpeg(c.w, c.h)));
        ASSERT_TRUE(Settle());
        const auto res = client_->Get(std::string("/SLOTs/PHP/avatars/game1/") + kDevice + ".jpg");
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200);
        EXPECT_EQ(server_test::JpegSize(res->body), (std::pair{c.upW, c.upH}));
        // "Done" stored the reference, and the "getrank" it sent made the panel download it.
        EXPECT_EQ(store.GetString("playerAvatar"), kDevice);
        EXPECT_EQ(RowOf(Ranking(), kDevice)->at("Avatar"), kDevice);
        const auto shown = platform::PictureOf(*Panel()->Avatar->sprite);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->width, c.upW);
        EXPECT_EQ(shown->height, c.upH);
    }

    // Another machine keeps its own avatars: there the download fails and the picture stays.
    Start("Game2");
    m->GetRank();
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(FindInScene<RankingController>()->userRank->activeSelf());
    EXPECT_FALSE(platform::PictureOf(*Panel()->Avatar->sprite));
}

TEST_P(OnlineServerTest, ADeviceIdentifierOutsideTheSafeCharactersIsRefused) {
    store.SetString("playerAvatar", "3");
    const std::string picture = WriteJpeg(64, 64);
    for (const std::string& bad : std::vector<std::string>{"../x", "a/b", "a b", "x%2F", "ünï", std::string(65, 'a')}) {
        engine.device.SetIdentifier(bad);
        Start();
        m->GetRank();
        platform::StartRoutine(FindInScene<RankingController>(), FindInScene<RankingController>()->LoadImage(picture));
        ASSERT_TRUE(Settle()) << bad;
        EXPECT_EQ(store.GetString("playerAvatar"), "3") << bad << ": the upload was refused";
        EXPECT_TRUE(Listed().empty()) << bad << ": the ranking post was refused";
        EXPECT_EQ(RowOf(Ranking(), bad), nullptr) << bad;
    }
    EXPECT_EQ(Ranking().at("Items").size(), 1u) << "only the observer is registered";
    // A row naming a path as its avatar does not reach outside the avatars.
    const auto res = client_->Get("/SLOTs/PHP/avatars/game1/..%2F..%2Fhealthz.jpg");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
}

}  // namespace
}  // namespace slots::testing
