// The player's avatar picture: picking, scaling, upload and download, against a fake server.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/picture.h"
#include "support.h"
#include "tests/game/online_fixture.h"

namespace slots::testing {
namespace {

using platform::Picture;

// A picture with a colour gradient, so that scaling and cropping change what it holds.
Picture Gradient(int w, int h) {
    // Position decides red and green, so a wrong crop or a swapped axis would change the pixels.
    // The integer division keeps both below 255: at w = 128 the last column gets 127 * 255 / 128 =
    // 253. Alpha is full everywhere.
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* px = p.At(x, y);
            px[0] = static_cast<std::uint8_t>(x * 255 / w);
            px[1] = static_cast<std::uint8_t>(y * 255 / h);
            px[2] = 90;
            px[3] = 255;
        }
    return p;
}

// Each test gets its own scene, a scratch directory named by process id and a server that accepts
// uploads. The helpers form one path: WriteJpeg makes a file, LoadAndSettle runs it through the
// ranking component's upload routine, and Uploaded decodes what the fake transport last received.
// Tests that go through the picker skip LoadAndSettle and advance the engine themselves.
class AvatarTest : public OnlineTest {
protected:
    void SetUp() override {
        OnlineTest::SetUp();
        dir_ = std::filesystem::temp_directory_path() / ("slots-avatar-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        engine.picker.cacheDir = dir_.string();
        // Must be stored before the machine starts: with no avatar stored, start-up draws one and
        // posts a "getrank", which would mix with the posts these tests count. The value "2" also
        // serves as the old reference that a refused upload must leave alone.
        store.SetString("playerAvatar", "2");
        http->table[kControl] = {R"({"Items":[]})"};
        http->table[kJackpot] = {"0"};
        http->table[kUpload] = {"Done"};
        // Last, because starting already sends requests, and a path without a table entry would be
        // held instead of answered.
        StartMachine();
    }
    void TearDown() override {
        // The error_code overload reports a failed removal without throwing, so leftovers in the
        // temporary directory cannot fail a test.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string WriteJpeg(int w, int h) {
        const std::string path = (dir_ / (std::to_string(w) + "x" + std::to_string(h) + ".jpg")).string();
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the path is handed out. Binary mode keeps the JPEG bytes unchanged on
        // every platform.
        std::ofstream(path, std::ios::binary) << platform::EncodeJpeg(Gradient(w, h), 90);
        return path;
    }
    // The picture of the last upload, decoded.
    std::optional<Picture> Uploaded() const {
        // Empty when nothing was uploaded or the last upload carried no file, so callers assert on
        // the result before reading its size.
        const auto ups = Sent(kUpload);
        if (ups.empty() || ups.back()->outgoing().files.empty()) return std::nullopt;
        return platform::DecodePicture(ups.back()->outgoing().files[0].bytes);
    }
    void LoadAndSettle(const std::string& path) {
        // LoadImage is a routine that needs frames to move on. The 0.3 s of game time cover
        // reading the file, sending the upload and handling the table's answer.
        platform::StartRoutine(Ranking(), Ranking()->LoadImage(path));
        engine.Advance(0.3);
    }

    std::filesystem::path dir_;
};

// The longer side is 128 * longer / shorter, rounded down: 1024x768 gives 128 * 1024 / 768 = 170,
// and 129x1000 gives 128 * 1000 / 129 = 992. A picture smaller than 128 is enlarged, so 100x50
// becomes 256x128.
TEST_F(AvatarTest, AnUploadIsTheFileScaledToAShorterSideOf128AsJpeg) {
    const struct {
        int w, h, upW, upH;
    } cases[] = {{1024, 768, 170, 128}, {768, 1024, 128, 170}, {500, 500, 128, 128}, {100, 50, 256, 128}, {129, 1000, 128, 992}};
    for (auto& c : cases) {
        LoadAndSettle(WriteJpeg(c.w, c.h));
        const auto up = Uploaded();
        ASSERT_TRUE(up) << c.w << "x" << c.h;
        EXPECT_EQ(up->width, c.upW) << c.w << "x" << c.h;
        EXPECT_EQ(up->height, c.upH) << c.w << "x" << c.h;
    }
    // The reference stays valid after the temporary vector is gone, because the transport's own
    // list of seen requests still holds this one.
    const auto& out = Sent(kUpload).back()->outgoing();
    EXPECT_TRUE(out.multipart);
    EXPECT_EQ(out.url, "http://127.0.0.1:8080/SLOTs/PHP/uploadPNG.php");
    EXPECT_EQ(FieldList(*Sent(kUpload).back()),
              (std::vector<std::pair<std::string, std::string>>{{"game", "game1"}, {"device", kDevice}}));
    ASSERT_EQ(out.files.size(), 1u);
    EXPECT_EQ(out.files[0].name, "fileUpload");
    // The file is named after the device, and the same identifier later becomes the stored avatar
    // reference, from which rows build their download path.
    EXPECT_EQ(out.files[0].fileName, std::string(kDevice) + ".jpg");
    EXPECT_EQ(out.files[0].contentType, "application/octet-stream");
}

TEST_F(AvatarTest, OnlyAnExactDoneStoresTheReferenceAndAsksForTheRanking) {
    const std::string picture = WriteJpeg(300, 200);
    // Near misses in case, a trailing newline and a leading space are refused like a plain error
    // text. The comparison is on the whole body, without trimming.
    for (const char* reply : {"done", "Done\n", " Done", "bad device", ""}) {
        http->table[kUpload] = {reply};
        // Counted anew in each round, so the check below sees only what this reply caused.
        const std::size_t asked = Posts("getrank").size();
        LoadAndSettle(picture);
        EXPECT_EQ(store.GetString("playerAvatar"), "2") << '"' << reply << '"';
        EXPECT_EQ(Posts("getrank").size(), asked) << '"' << reply << '"';
    }
    http->table[kUpload] = {"Done"};
    LoadAndSettle(picture);
    EXPECT_EQ(store.GetString("playerAvatar"), kDevice);
    ASSERT_FALSE(Posts("getrank").empty());
    EXPECT_EQ(Fields(*Posts("getrank").back())["avatar"], kDevice);
}

// One file exists but holds text, the other does not exist. The request list is checked, not the
// stored avatar, because the upload itself must not be sent.
TEST_F(AvatarTest, AFileThatIsNotAPictureUploadsNothing) {
    const std::string text = (dir_ / "notes.jpg").string();
    std::ofstream(text) << "not a picture";
    LoadAndSettle(text);
    LoadAndSettle((dir_ / "missing.jpg").string());
    EXPECT_TRUE(Sent(kUpload).empty());
}

TEST_F(AvatarTest, ThePickerCropsTheChoiceShowsItAtOnceAndUploadsIt) {
    std::vector<std::string> logged;
    engine.log.AddListener([&](platform::LogLevel, const std::string& line) { logged.push_back(line); });
    // Clicks on the closed ranking screen have no effect, so it is opened first and given half a
    // second before the avatar button is pressed.
    m->GetRank();
    engine.Advance(0.5);
    Click("SelectAvatar");
    EXPECT_TRUE(engine.picker.waiting());
    ASSERT_TRUE(engine.picker.Choose(WriteJpeg(1024, 768)));
    const std::string copy = engine.picker.lastFile();
    // The path logged is that of the picker's own copy, not of the chosen file, and it appears
    // twice for one choice.
    EXPECT_EQ(logged, (std::vector<std::string>{"Image Location : " + copy, "Image Location : " + copy}));
    // Shown in the panel before any upload answered.
    auto shown = platform::PictureOf(*Panel()->Avatar->sprite);
    ASSERT_TRUE(shown);
    // The crop takes the shorter side for both dimensions: 1024x768 becomes 768x768. No frame has
    // run since the choice, so this picture comes straight from the copy and not from the server.
    EXPECT_EQ(shown->width, 768);
    EXPECT_EQ(shown->height, 768);
    EXPECT_TRUE(Sent(kUpload).empty()) << "the file is read first";
    engine.Advance(0.2);
    const auto up = Uploaded();
    ASSERT_TRUE(up);
    // The upload is made from the square copy, so both sides scale to 128. The uncropped choice
    // would have given 170x128.
    EXPECT_EQ(up->width, 128);
    EXPECT_EQ(up->height, 128);
    EXPECT_EQ(store.GetString("playerAvatar"), kDevice);
}

// The same file is chosen twice, and the final count of one shows that the choice made while
// inactive was dropped, not kept until the component became active again.
TEST_F(AvatarTest, TheRankingComponentHearsThePickerOnlyWhileActive) {
    const std::string picture = WriteJpeg(64, 64);
    Ranking()->gameObject()->SetActive(false);
    ASSERT_TRUE(engine.picker.Choose(picture));
    engine.Advance(0.2);
    EXPECT_TRUE(Sent(kUpload).empty());
    Ranking()->gameObject()->SetActive(true);
    ASSERT_TRUE(engine.picker.Choose(picture));
    engine.Advance(0.2);
    EXPECT_EQ(Sent(kUpload).size(), 1u);
}

TEST_F(AvatarTest, ARowDownloadsAnUploadedAvatarAndKeepsItsPictureWhenThatFails) {
    const std::string jpeg = platform::EncodeJpeg(Gradient(170, 128), 75);
    http->table["/SLOTs/PHP/avatars/game1/abc.jpg"] = {jpeg};
    http->table["/SLOTs/PHP/avatars/game1/gone.jpg"] = {"no such avatar", 404};
    http->table["/SLOTs/PHP/avatars/game1/text.jpg"] = {"not a picture"};
    // The four rows cover a good download, an error status, a body that is no picture, and the
    // player's own row, which also fills the panel.
    http->table[kControl] = {Reply({Row("a", "1", "", "abc"), Row("b", "2", "", "gone"), Row("c", "3", "", "text"),
                                    Row(kDevice, "4", "", "abc")})};
    // Rows are copies of the template, so its picture is what a row still shows when its download
    // fails.
    const std::string templatePicture = SpritePath(Ranking()->itemRank->GetComponent<ItemRank>()->Avatar);
    Ranking()->PostData("getrank");
    engine.Advance(0.3);
    const auto rows = Listed();
    ASSERT_EQ(rows.size(), 4u);
    auto got = platform::PictureOf(*rows[0]->Avatar->sprite);
    ASSERT_TRUE(got);
    // A download is shown at the size it arrives in; only uploads are scaled.
    EXPECT_EQ(got->width, 170);
    EXPECT_EQ(got->height, 128);
    EXPECT_EQ(SpritePath(rows[1]->Avatar), templatePicture);
    EXPECT_EQ(SpritePath(rows[2]->Avatar), templatePicture);
    EXPECT_TRUE(platform::PictureOf(*Panel()->Avatar->sprite)) << "the panel downloads too";
}

TEST_F(AvatarTest, AHostileAvatarInARowIsNeverDecodedAndTheFramesGoOn) {
    // The scan bomb would cost minutes of decoding, a picture of 190 valid scans a pass over its
    // 4 million pixels for each. Refused by their structure, they cost nothing.
    http->table["/SLOTs/PHP/avatars/game1/scans.jpg"] = {server_test::MakeManyScansJpeg()};
    http->table["/SLOTs/PHP/avatars/game1/bomb.jpg"] = {server_test::MakeScanBomb()};
    http->table["/SLOTs/PHP/avatars/game1/abc.jpg"] = {platform::EncodeJpeg(Gradient(170, 128), 75)};
    // The two refused pictures come before the good one, so the last row also shows that a refusal
    // does not stop the downloads after it.
    http->table[kControl] = {Reply({Row("a", "1", "", "scans"), Row("b", "2", "", "bomb"), Row("c", "3", "", "abc")})};
    const std::string templatePicture = SpritePath(Ranking()->itemRank->GetComponent<ItemRank>()->Avatar);
    const std::uint64_t frames = engine.frameCount();
    Ranking()->PostData("getrank");
    engine.Advance(0.5);
    // The engine steps 60 frames a second, so 0.5 s make exactly 30.
    EXPECT_EQ(engine.frameCount() - frames, 30u) << "every frame of the half second ran";
    const auto rows = Listed();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(SpritePath(rows[0]->Avatar), templatePicture) << "the hostile avatars are not shown";
    EXPECT_EQ(SpritePath(rows[1]->Avatar), templatePicture);
    const auto other = platform::PictureOf(*rows[2]->Avatar->sprite);
    ASSERT_TRUE(other) << "the next row's avatar still is";
    EXPECT_EQ(other->width, 170);
}

TEST_F(AvatarTest, ADownloadForARowThatIsGoneIsDropped) {
    // No table entry exists for "slow", so the transport holds this download until the test
    // answers it.
    http->table[kControl] = {Reply({Row("a", "1", "", "slow")})};
    Ranking()->PostData("getrank");  // the download is held
    engine.Advance(0.2);
    ASSERT_EQ(http->held.size(), 1u);
    // The avatar "-1" starts no download, so the held request is still the one of the first row.
    http->table[kControl] = {Reply({Row("b", "1", "", "-1")})};
    Ranking()->PostData("getrank");  // rebuilt: the first row is destroyed
    engine.Advance(0.2);
    // The answer is a valid picture on purpose: were it applied to the new row, the last check
    // would see it.
    http->Answer(0, {platform::EncodeJpeg(Gradient(8, 8), 75)});
    engine.Advance(0.2);
    ASSERT_EQ(Listed().size(), 1u);
    EXPECT_FALSE(platform::PictureOf(*Listed()[0]->Avatar->sprite));
}

// Resize is called directly on pictures in memory, without engine or files. The extremes are a
// single pixel, enlarged to 128x128, and 1000x999, where 128 * 1000 / 999 rounds down to 128 and
// the result turns square.
TEST(AvatarResize, TheShorterSideBecomes128WithIntegerDivisions) {
    const struct {
        int w, h, outW, outH;
    } cases[] = {{1024, 768, 170, 128}, {768, 1024, 128, 170}, {500, 500, 128, 128},
                 {100, 50, 256, 128},   {3, 2, 192, 128},      {1, 1, 128, 128}, {1000, 999, 128, 128}};
    for (auto& c : cases) {
        const Picture out = RankingController::Resize(Gradient(c.w, c.h));
        EXPECT_EQ(out.width, c.outW) << c.w << "x" << c.h;
        EXPECT_EQ(out.height, c.outH) << c.w << "x" << c.h;
    }
}

}  // namespace
}  // namespace slots::testing
