// The game history's stores: rounds saved, replaced, read newest first, kept per machine,
// trimmed past the limit, and (the SQLite file) read back after the store is reopened.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "platform/round_store.h"
#include "support.h"

namespace {

using platform::RoundStore;
using platform::StoredRound;

// Runs the same checks on an in-memory store and an SQLite file through the RoundStore interface.
// A StoreKind gives a store's name and the function that opens it in a directory, and the fixture
// opens a new one for each test. What only a file can show, reopening and refusing foreign
// content, has its own test at the end.
struct StoreKind {
    const char* name;
    std::function<std::unique_ptr<RoundStore>(const std::string& dir)> open;
};

// A failed open is reported with its reason and still returns null, so callers assert on the
// pointer before using it.
std::unique_ptr<RoundStore> OpenFile(const std::string& dir) {
    std::string why;
    auto store = platform::OpenSqliteRoundStore(dir + "/history.db", &why);
    EXPECT_NE(store, nullptr) << why;
    return store;
}

class RoundStoreTest : public ::testing::TestWithParam<StoreKind> {
protected:
    // The directory comes first because opening the store needs its path; the store is then
    // destroyed, and its file closed, before the directory.
    server_test::TempDir dir{"slots-round-store"};
    std::unique_ptr<RoundStore> store = GetParam().open(dir.path());
};

TEST_P(RoundStoreTest, KeepsRoundsPerMachineNewestFirstAndReplacesARoundSavedAgain) {
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->LastNumber("game1"), 0);
    EXPECT_TRUE(store->Newest("game1", 10).empty());
    for (int n = 1; n <= 4; ++n) ASSERT_TRUE(store->Save("game1", n, "{\"n\":" + std::to_string(n) + "}"));
    ASSERT_TRUE(store->Save("game2", 1, "other"));
    // Saving round 3 again replaces its text without adding a row: the count stays 4 and the round
    // keeps its place by number.
    ASSERT_TRUE(store->Save("game1", 3, "{\"n\":3,\"grown\":true}"));
    EXPECT_EQ(store->LastNumber("game1"), 4);
    EXPECT_EQ(store->Count("game1"), 4);
    EXPECT_EQ(store->LastNumber("game2"), 1);
    EXPECT_EQ(store->Newest("game1", 3),
              (std::vector<StoredRound>{{4, "{\"n\":4}"}, {3, "{\"n\":3,\"grown\":true}"}, {2, "{\"n\":2}"}}));
    EXPECT_EQ(store->Newest("game2", 100), (std::vector<StoredRound>{{1, "other"}}));
    EXPECT_TRUE(store->Newest("game3", 100).empty());
}

TEST_P(RoundStoreTest, ARoundPastTheLimitDropsTheOldestOfItsMachineOnly) {
    ASSERT_NE(store, nullptr);
    for (int n = 1; n <= 5; ++n) ASSERT_TRUE(store->Save("game1", n, "r"));
    ASSERT_TRUE(store->Save("game2", 1, "kept"));
    // Round 10,003 keeps the 10,000 numbered 4 to 10,003: rounds 1 to 3 go.
    ASSERT_TRUE(store->Save("game1", RoundStore::kKeptPerMachine + 3, "new"));
    // Rounds 4, 5 and 10,003 remain. Only six were ever saved, so trimming goes by round number
    // and not by how many rows there are.
    EXPECT_EQ(store->Count("game1"), 3);
    const auto all = store->Newest("game1", 100);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].number, RoundStore::kKeptPerMachine + 3);
    EXPECT_EQ(all[1].number, 5);
    EXPECT_EQ(all[2].number, 4);
    EXPECT_EQ(store->Count("game2"), 1);
}

// The name becomes part of the test's name, so it must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Stores, RoundStoreTest,
                         ::testing::Values(StoreKind{"Memory", [](const std::string&) -> std::unique_ptr<RoundStore> {
                                               return std::make_unique<platform::MemoryRoundStore>();
                                           }},
                                           StoreKind{"Sqlite", OpenFile}),
                         [](const ::testing::TestParamInfo<StoreKind>& kind) { return std::string(kind.param.name); });

TEST(SqliteRoundStore, RoundsOutliveTheStoreAndAForeignFileIsRefusedAndLeftAlone) {
    server_test::TempDir dir{"slots-round-store"};
    {
        auto store = OpenFile(dir.path());
        ASSERT_NE(store, nullptr);
        ASSERT_TRUE(store->Save("game1", 1, "first"));
        // Quotes and a semicolon would break a statement built by pasting the text in; it has to
        // come back unchanged.
        ASSERT_TRUE(store->Save("game1", 2, "second 'quoted' \"text\"; DROP TABLE rounds;"));
    }
    {
        auto store = OpenFile(dir.path());
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->Newest("game1", 5),
                  (std::vector<StoredRound>{{2, "second 'quoted' \"text\"; DROP TABLE rounds;"}, {1, "first"}}));
    }
    const std::string foreign = dir.path() + "/foreign.db";
    std::ofstream(foreign) << "not a database, but somebody's file\n";
    std::string why;
    EXPECT_EQ(platform::OpenSqliteRoundStore(foreign, &why), nullptr);
    EXPECT_NE(why.find("foreign.db"), std::string::npos) << why;
    // The file is read again after the refusal to show that the failed open wrote nothing over its
    // text.
    std::ifstream in(foreign);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "not a database, but somebody's file");
}

}  // namespace
