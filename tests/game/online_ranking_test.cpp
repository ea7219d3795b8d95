// The ranking post and the ranking screen, against a fake server.
#include <gtest/gtest.h>

#include "platform/input_field.h"
#include "tests/game/online_fixture.h"

namespace slots::testing {
namespace {

using platform::FakeHttpTransport;

// StartWithReply sets the answers and starts the machine. Whether the reply reaches the list
// depends on the store: with no avatar stored, start-up draws one and posts a "getrank", whose
// rows are listed; with one stored, only an "update" goes out, and its reply is not read. Tests
// that count "getrank" posts therefore store an avatar first.
class RankingTest : public OnlineTest {
protected:
    // Starts "Game" with every ranking post answered by `reply`.
    void StartWithReply(const std::string& reply = R"({"Items":[]})") {
        http->table[kControl] = {reply};
        // Keeps the jackpot request out of the held list, which some tests address by index.
        http->table[kJackpot] = {"0"};
        StartMachine();
    }
    // Reads the labels on screen in list order, not the data behind them, so it shows what the
    // player would see.
    std::vector<std::string> ListedRanks() const {
        std::vector<std::string> out;
        for (ItemRank* r : Listed()) out.push_back(r->Rank->text);
        return out;
    }
};

TEST_F(RankingTest, AFreshPlayerPostsTheDefaultRecordWithTheDrawnAvatarInFieldOrder) {
    StartWithReply();
    const std::string drawn = store.GetString("playerAvatar");
    ASSERT_FALSE(drawn.empty()) << "the first start draws an avatar";
    const int index = std::stoi(drawn);
    EXPECT_GE(index, 0);
    EXPECT_LT(index, static_cast<int>(Ranking()->avatar.size()));
    // The drawn number is an index into the built-in pictures, and the panel shows that picture
    // without waiting for a reply.
    EXPECT_EQ(SpritePath(Panel()->Avatar), Ranking()->avatar[static_cast<std::size_t>(index)]->path);

    const auto posts = Sent(kControl);
    ASSERT_GE(posts.size(), 2u);
    // The avatar's "getrank" goes out while the ranking component is created, before the
    // machine has stored the balance; the "update" follows when it starts.
    const std::vector<std::pair<std::string, std::string>> first = {
        {"type", "getrank"}, {"game", "game1"}, {"name", "PLAYER"}, {"device", kDevice},
        {"exp", "0"},        {"level", "1"},    {"credit", "0"},    {"avatar", drawn}};
    // Compared as a list, so the order of the fields counts as well as their values. The credit is
    // still "0" here and becomes 6000000 in the later "update".
    EXPECT_EQ(FieldList(*posts[0]), first);
    EXPECT_EQ(posts[0]->outgoing().url, "http://127.0.0.1:8080/SLOTs/PHP/Control.php");
    EXPECT_FALSE(posts[0]->outgoing().multipart);
    const auto updates = Posts("update");
    ASSERT_FALSE(updates.empty());
    EXPECT_EQ(Fields(*updates.back())["credit"], "6000000");
    EXPECT_EQ(Fields(*updates.back())["avatar"], drawn);
    EXPECT_EQ(Posts("getrank").size(), 1u);
}

TEST_F(RankingTest, AStoredAvatarIsNotRedrawnAndTheStoredRecordIsSentAsStored) {
    store.SetString("playerAvatar", "4");
    store.SetString("playerName", "Ann");
    // Too large for a 32-bit integer, so the check would fail if the experience were narrowed on
    // its way from the store to the request.
    store.SetString("playerEXP", "123456789012");
    store.SetInt("playerLevel", 17);
    StartWithReply();
    // Shows that the "getrank" at start-up belongs to the drawing of an avatar and not to the
    // start itself.
    EXPECT_TRUE(Posts("getrank").empty());
    auto update = Fields(*Posts("update").front());
    EXPECT_EQ(update["name"], "Ann");
    EXPECT_EQ(update["exp"], "123456789012");
    EXPECT_EQ(update["level"], "17");
    EXPECT_EQ(update["avatar"], "4");
}

TEST_F(RankingTest, ANameOutsideAsciiArrivesWithQuestionMarks) {
    store.SetString("playerAvatar", "1");
    store.SetString("playerName", "Zoë 日本");
    StartWithReply();
    const auto update = Posts("update").front();
    // One question mark stands for each character, not for each UTF-8 byte: "ë" takes two bytes
    // and gives one mark, and the two Japanese characters take six bytes and give two.
    EXPECT_EQ(Fields(*update)["name"], "Zo? ??");
    // In the form body a space is written as %20, not as a plus sign. The closing & is part of the
    // search, so nothing may follow the last mark in the value.
    EXPECT_NE(update->outgoing().FormBody().find("name=Zo%3F%20%3F%3F&"), std::string::npos)
        << update->outgoing().FormBody();
}

TEST_F(RankingTest, ElevenRowsWithThePlayerAt57ListTenAndFillThePanel) {
    std::vector<UserRank> rows;
    for (int r = 1; r <= 10; ++r) rows.push_back(Row("other" + std::to_string(r), std::to_string(r)));
    // Rank 57 is greater than the 11 rows received, so this row fills the panel but is left out of
    // the list.
    rows.push_back(Row(kDevice, "57", "Me"));
    StartWithReply(Reply(rows));

    EXPECT_EQ(ListedRanks(), (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    EXPECT_TRUE(Ranking()->userRank->activeSelf());
    EXPECT_EQ(Panel()->Rank->text, "57");
    EXPECT_EQ(Panel()->Name->text, "Me");
    EXPECT_EQ(Panel()->Level->text, "3");
    EXPECT_EQ(Panel()->EXP->text, "1,000");
    EXPECT_EQ(Panel()->Credit->text, "5,000");
    // The data keeps all eleven received rows, including the one that is not listed.
    EXPECT_EQ(Ranking()->lstRank.size(), 11u);
    // Only the top row wears the decoration.
    const auto listed = Listed();
    for (std::size_t i = 0; i < listed.size(); ++i) EXPECT_EQ(listed[i]->frameFire->activeSelf(), i == 0) << i;
    // Copies point at their own labels, not at the template's.
    EXPECT_NE(listed[0]->Name, Ranking()->itemRank->GetComponent<ItemRank>()->Name);
    // If a copy still pointed at the template's labels, each row would write over the same text
    // and the copies would keep their old one.
    EXPECT_EQ(listed[0]->Name->gameObject()->transform.parent(), &listed[0]->gameObject()->transform);
}

TEST_F(RankingTest, ThePlayersRowInsideTheTopIsListedAndFillsThePanelAndOpeningTwiceMakesNoDuplicates) {
    std::vector<UserRank> rows;
    // The player's own row is the fourth, so it has to appear both in the list and in the panel.
    for (int r = 1; r <= 10; ++r) rows.push_back(Row(r == 4 ? kDevice : std::string("o").append(std::to_string(r)), std::to_string(r)));
    StartWithReply(Reply(rows));
    // Both clicks post a "getrank" that gets the same ten rows, and each reply rebuilds the list
    // from the start.
    Click("butRank");
    engine.Advance(0.5);
    Click("butRank");
    engine.Advance(0.5);
    EXPECT_EQ(ListedRanks().size(), 10u);
    EXPECT_EQ(Listed()[3]->Rank->text, "4");
    EXPECT_EQ(Panel()->Rank->text, "4");
    // Listed() skips destroyed and inactive objects, so the child count is what would show old
    // rows left under the list.
    EXPECT_EQ(Ranking()->itemRank->transform.parent()->childCount(), 11) << "ten rows and the template";
}

TEST_F(RankingTest, RepliesWithoutRowsLeaveTheListAsItWas) {
    // The list is filled once and stays the starting point for all the cases, since none of them
    // may change it.
    StartWithReply(Reply({Row("a", "1"), Row(kDevice, "2", "Me")}));
    ASSERT_EQ(ListedRanks(), (std::vector<std::string>{"1", "2"}));
    struct Case {
        const char* what;
        FakeHttpTransport::Reply reply;
    } cases[] = {{"empty Items", {R"({"Items":[]})"}},
                 {"bad JSON", {R"({"Items":[{"Rank":"1")"}},
                 {"not an object", {R"([{"Rank":"1"}])"}},
                 {"Items not an array", {R"({"Items":{"Rank":"1"}})"}},
                 {"empty body", {""}},
                 {"failed transfer", {"", 0, "connection refused"}},
                 {"server error with rows", {Reply({Row("x", "1")}), 500}}};
    for (auto& c : cases) {
        http->table[kControl] = c.reply;
        Ranking()->PostData("getrank");
        engine.Advance(0.2);
        EXPECT_EQ(ListedRanks(), (std::vector<std::string>{"1", "2"})) << c.what;
        EXPECT_EQ(Panel()->Name->text, "Me") << c.what;
    }
}

TEST_F(RankingTest, ARankThatIsNotANumberCountsAsZeroAndIsListed) {
    StartWithReply(Reply({Row("a", "abc"), Row("b", "1"), Row("c", "3"), Row("d", "-")}));
    // "abc" and "-" count as 0; every rank is at most the 4 rows received.
    EXPECT_EQ(ListedRanks(), (std::vector<std::string>{"abc", "1", "3", "-"}));
    http->table[kControl] = {Reply({Row("a", "abc"), Row("b", "5")})};
    Ranking()->PostData("getrank");
    engine.Advance(0.2);
    EXPECT_EQ(ListedRanks(), (std::vector<std::string>{"abc"})) << "rank 5 of 2 rows is not listed";
}

TEST_F(RankingTest, OnlyAnExactGetrankIsReadAndAMissingUserMatchesNoOne) {
    StartWithReply(Reply({Row("a", "1")}));
    http->table[kControl] = {Reply({Row("x", "1"), Row("y", "2")})};
    // The type is compared with its case. Both posts are answered with two rows, so the single old
    // row below shows that neither reply was read.
    Ranking()->PostData("GetRank");
    Ranking()->PostData("update");
    engine.Advance(0.3);
    EXPECT_EQ(Posts("GetRank").size(), 1u) << "sent all the same";
    EXPECT_EQ(ListedRanks(), (std::vector<std::string>{"1"}));

    // With an empty identifier and a row without a user, both sides of the comparison are empty.
    // That must not count as a match, or the panel would show a stranger as the player.
    engine.device.SetIdentifier("");
    http->table[kControl] = {R"({"Items":[{"Name":"NoUser","Rank":"1","Level":2}]})"};
    Ranking()->PostData("getrank");
    engine.Advance(0.2);
    EXPECT_EQ(Listed().at(0)->Name->text, "NoUser");
    EXPECT_EQ(Listed().at(0)->Level->text, "2");
    EXPECT_EQ(Listed().at(0)->EXP->text, "") << "missing members stay empty";
    EXPECT_FALSE(Ranking()->userRank->activeSelf());
}

TEST_F(RankingTest, TheLaterArrivingReplyWins) {
    StartWithReply();
    // Erased only after the start, so the start-up posts are already answered and the held list
    // has just the two sent below.
    http->table.erase(kControl);  // held until answered
    Ranking()->PostData("getrank");
    Ranking()->PostData("getrank");
    ASSERT_EQ(http->held.size(), 2u);
    http->Answer(1, {Reply({Row("second", "1", "Second")})});
    engine.Advance(0.1);
    EXPECT_EQ(Listed().at(0)->Name->text, "Second");
    // Two rows against the one before: the late reply replaces the whole list and is not merged
    // into it.
    http->Answer(0, {Reply({Row("first", "1", "First"), Row("x", "2")})});
    engine.Advance(0.1);
    ASSERT_EQ(Listed().size(), 2u);
    EXPECT_EQ(Listed()[0]->Name->text, "First");
}

TEST_F(RankingTest, RowAvatarsBuiltInNumbersOrADownload) {
    StartWithReply();
    // Taken from the template because rows are copied from it: this is the picture a row keeps
    // when its avatar names nothing that can be shown.
    const std::string templatePicture = SpritePath(Ranking()->itemRank->GetComponent<ItemRank>()->Avatar);
    // The slash becomes %2F and the space %20, while the dots stay. Without the escape the slash
    // would split the name, and the path would lead to another folder.
    http->table["/SLOTs/PHP/avatars/game1/dev%2F..%20x.jpg"] = {"", 404};
    http->table[kControl] = {Reply({Row("a", "1", "", "-1"), Row("b", "2", "", "0"), Row("c", "3", "", "2"),
                                    Row("d", "4", "", "6"), Row("e", "5", "", "dev/.. x")})};
    Ranking()->PostData("getrank");
    engine.Advance(0.3);
    const auto rows = Listed();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(SpritePath(rows[0]->Avatar), templatePicture);
    EXPECT_EQ(SpritePath(rows[1]->Avatar), templatePicture);
    // Of the numbers here only 2 picks a built-in picture. In a row "0" is treated like "-1" and
    // keeps the template's.
    EXPECT_EQ(SpritePath(rows[2]->Avatar), Ranking()->avatar[2]->path);
    EXPECT_EQ(SpritePath(rows[3]->Avatar), templatePicture) << "6 is past the six built-in pictures";
    EXPECT_EQ(SpritePath(rows[4]->Avatar), templatePicture) << "the download failed";
    const auto downloads = Sent("/SLOTs/PHP/avatars/game1/dev%2F..%20x.jpg");
    ASSERT_EQ(downloads.size(), 1u) << "the reference is one escaped path segment";
    EXPECT_EQ(downloads[0]->outgoing().method, "GET");
}

TEST_F(RankingTest, ChangeAvatarStoresShowsAndPosts) {
    store.SetString("playerAvatar", "3");
    StartWithReply();
    // Clicked before the screen is opened, to show that a button on the closed screen changes
    // nothing.
    Click("ItemAvatar0");
    EXPECT_EQ(store.GetString("playerAvatar"), "3") << "the choices are on the closed screen";
    m->GetRank();
    engine.Advance(0.5);
    // Forgets the start-up posts, among them possible "getrank" ones, so the count below is that
    // of this click alone.
    http->seen.clear();
    Click("ItemAvatar0");
    EXPECT_EQ(store.GetString("playerAvatar"), "0");
    EXPECT_EQ(SpritePath(Panel()->Avatar), Ranking()->avatar[0]->path) << "the panel shows 0, unlike a row";
    ASSERT_EQ(Posts("getrank").size(), 1u);
    EXPECT_EQ(Fields(*Posts("getrank")[0])["avatar"], "0");
    // The last of the six built-in pictures, so both ends of the range are covered.
    Click("ItemAvatar5");
    EXPECT_EQ(store.GetString("playerAvatar"), "5");
    EXPECT_EQ(Fields(*Posts("getrank").back())["avatar"], "5");
}

TEST_F(RankingTest, SavingANameStoresItClosesTheEditorAndSendsIt) {
    StartWithReply(Reply({Row(kDevice, "1", "Old")}));
    // A reply that contains the player's row fills the edit field as well as the name label.
    ASSERT_EQ(Panel()->textUpdate->text, "Old");
    m->GetRank();
    engine.Advance(0.5);
    // The empty name is tried too: it is accepted, stored and sent like any other.
    for (const std::string typed : {"New Name", ""}) {
        Click("EditName");
        ASSERT_TRUE(Panel()->updateObj->activeSelf());
        // The field still holds the name from the last reply, "Old" in the first round and
        // "Server" in the second, and it has to go before the new one is typed.
        Panel()->textUpdate->text.clear();
        Panel()->textUpdate->Type(typed);
        // Holds the post, so the checks up to the answer see what the click did by itself: the
        // name is stored and shown and the editor closed before the server has replied.
        http->table.erase(kControl);
        Click("SaveName");
        // The fallback tells a stored empty name from a name that was never stored.
        EXPECT_EQ(store.GetString("playerName", "<missing>"), typed);
        EXPECT_EQ(Panel()->Name->text, typed);
        EXPECT_FALSE(Panel()->updateObj->activeSelf());
        ASSERT_FALSE(http->held.empty());
        EXPECT_EQ(Fields(*http->held.back())["name"], typed);
        EXPECT_EQ(Fields(*http->held.back())["type"], "getrank");
        // The newest held request is the one from this save, in the second round as well.
        http->Answer(http->held.size() - 1, {Reply({Row(kDevice, "1", "Server")})});
        engine.Advance(0.1);
        EXPECT_EQ(Panel()->Name->text, "Server") << "the reply's name wins";
        EXPECT_EQ(Panel()->textUpdate->text, "Server");
    }
}

TEST_F(RankingTest, GetRankOpensAndAsksCloseRankClosesAndPostsNothing) {
    // Without a stored avatar start-up would post a "getrank" of its own, and the count of one
    // after the click would be wrong.
    store.SetString("playerAvatar", "1");
    StartWithReply();
    Click("butRank");
    EXPECT_EQ(Triggers("Canvas/MainGame", "Hide"), 1);
    EXPECT_EQ(Triggers("Canvas/RankingScreen", "Show"), 1);
    EXPECT_EQ(Posts("getrank").size(), 1u);
    engine.Advance(0.5);
    EXPECT_TRUE(m->ranking->activeSelf());
    // Counts requests of every kind, so closing the screen may not send anything at all, be it a
    // ranking post or a jackpot report.
    const std::size_t before = http->seen.size();
    Click("butCloseRank");
    EXPECT_EQ(Triggers("Canvas/RankingScreen", "Hide"), 1);
    EXPECT_EQ(Triggers("Canvas/MainGame", "Show"), 2);
    EXPECT_EQ(http->seen.size(), before);
}

TEST_F(RankingTest, RebuildsWhileTheScreenIsClosedStillHappen) {
    // With an avatar stored, start-up reads no ranking, so the two rows found at the end can come
    // only from the post made while the screen is closed.
    store.SetString("playerAvatar", "1");
    StartWithReply(Reply({Row("a", "1"), Row("b", "2")}));
    ASSERT_FALSE(m->ranking->activeSelf());
    Ranking()->PostData("getrank");
    engine.Advance(0.2);
    EXPECT_EQ(ListedRanks().size(), 2u);
}

TEST(JsonHelper, ReadsWrappedRowsAndIgnoresOtherMembers) {
    // The second element has its level as text and its name as a number, the third is no object at
    // all. The first kind still gives a row, with defaults for those members; the second gives
    // none.
    const auto rows = JsonHelper::FromJson<UserRank>(
        R"({"Items":[{"User":"u","Name":"N","EXP":"9","Level":7,"Rank":"2","Credit":"1.5","Avatar":"3","Extra":1},
                     {"Level":"5","Name":4}, 17], "More":true})");
    ASSERT_EQ(rows.size(), 2u) << "a non-object element is skipped";
    EXPECT_EQ(rows[0].User, "u");
    EXPECT_EQ(rows[0].Name, "N");
    EXPECT_EQ(rows[0].EXP, "9");
    EXPECT_EQ(rows[0].Level, 7);
    EXPECT_EQ(rows[0].Rank, "2");
    EXPECT_EQ(rows[0].Credit, "1.5");
    EXPECT_EQ(rows[0].Avatar, "3");
    EXPECT_EQ(rows[1].Level, 0) << "a member of another type is as good as missing";
    EXPECT_EQ(rows[1].Name, "");

    // Quotes inside a name and a negative level are the values most easily damaged on the way out
    // and back, so both have to survive the compact and the indented form.
    const std::vector<UserRank> original = {rows[0], UserRank{"x", "Zed \"q\"", "", -4, "", "", ""}};
    for (bool pretty : {false, true}) {
        const auto back = JsonHelper::FromJson<UserRank>(JsonHelper::ToJson(original, pretty));
        ASSERT_EQ(back.size(), 2u);
        EXPECT_EQ(back[1].Name, "Zed \"q\"");
        EXPECT_EQ(back[1].Level, -4);
        EXPECT_EQ(back[0].Credit, "1.5");
    }
    // The indented form uses four spaces a level and starts each member on its own line.
    EXPECT_NE(JsonHelper::ToJson(original, true).find("\n    \"Items\""), std::string::npos);
}

// The whole text must be digits after at most one sign. A letter behind the digits, a leading
// space or a second sign makes it 0, not a partial number: "5a" is not 5. A value beyond the range
// of int, such as 99999999999, also gives 0 and not the nearest limit.
TEST(JsonHelper, RankNumbers) {
    const std::pair<const char*, int> cases[] = {{"57", 57}, {"-3", -3}, {"+4", 4}, {"", 0},       {"abc", 0},
                                                 {"5a", 0},  {" 5", 0},  {"+-5", 0}, {"99999999999", 0}};
    for (auto [text, n] : cases) EXPECT_EQ(RankNumber(text), n) << text;
}

}  // namespace
}  // namespace slots::testing
