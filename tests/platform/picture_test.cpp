// Pictures: decoding, bilinear scaling, centre crops, encoding, sprites made at run time, and
// the gallery picker that uses them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/picker.h"
#include "platform/picture.h"
#include "support.h"

using namespace platform;

namespace {

// Makes small pictures with known pixels and sends them through the codecs, the scaler, the crop,
// run-time sprites and the picker. Solid and Columns supply most inputs: a flat colour survives
// JPEG closely enough to compare, and the red steps of Columns tell which source columns a result
// came from. Damaged or oversized files are derived from valid ones or made by the server test
// helpers. The picker tests run on real files in a directory of their own, which is removed after
// each test.
Picture Solid(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A pixel is four bytes in the order red, green, blue, alpha, and 255 makes it opaque.
            std::uint8_t* px = p.At(x, y);
            px[0] = r, px[1] = g, px[2] = b, px[3] = 255;
        }
    return p;
}

// Column x has red x * 40, so crops and scales show which columns they took.
Picture Columns(int w, int h) {
    Picture p = Solid(w, h, 0, 0, 0);
    // Red values stay distinct up to column 6 (240); column 7 would be 280 and wrap to 24 in a
    // byte, so callers keep their pictures narrow.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.At(x, y)[0] = static_cast<std::uint8_t>(x * 40);
    return p;
}

TEST(Picture, JpegAndPngDecodeAtTheirSize) {
    const Picture src = Columns(6, 3);
    const auto png = DecodePicture(EncodePng(src));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, 6);
    EXPECT_EQ(png->height, 3);
    EXPECT_EQ(png->rgba, src.rgba) << "PNG is lossless";
    const auto jpeg = DecodePicture(EncodeJpeg(Solid(40, 30, 200, 100, 50), 90));
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->width, 40);
    EXPECT_EQ(jpeg->height, 30);
    // JPEG is lossy, so a middle pixel of a flat picture is compared within 4 levels.
    EXPECT_NEAR(jpeg->At(20, 15)[0], 200, 4);
    EXPECT_NEAR(jpeg->At(20, 15)[1], 100, 4);
}

TEST(Picture, WhatIsNotAPictureOrTooLargeDecodesToNothing) {
    EXPECT_FALSE(DecodePicture(""));
    EXPECT_FALSE(DecodePicture("no picture here"));
    std::string cut = EncodeJpeg(Solid(64, 64, 1, 2, 3), 80);
    cut.resize(cut.size() / 3);
    EXPECT_FALSE(DecodePicture(cut)) << "a cut-off JPEG";
    EXPECT_FALSE(DecodePicture(std::string("\xFF\xD8\xFF", 3) + "garbage"));
    // The limit itself is allowed and one pixel more is not. A height of 1 keeps these pictures
    // small.
    EXPECT_FALSE(DecodePicture(EncodePng(Solid(kMaxPictureSide + 1, 1, 0, 0, 0))));
    EXPECT_TRUE(DecodePicture(EncodePng(Solid(kMaxPictureSide, 1, 0, 0, 0))));
}

TEST(Picture, APictureFromOutsideIsCheckedForItsStructureBeforeItIsDecoded) {
    std::string arithmetic = EncodeJpeg(Solid(16, 16, 9, 9, 9), 80);
    // Changing the frame marker FF C0 (baseline) to FF C9 (arithmetic coding) leaves the other
    // bytes alone, so the coding is the reason to refuse.
    arithmetic[arithmetic.find("\xFF\xC0") + 1] = '\xC9';
    std::string oversized = EncodeJpeg(Solid(16, 16, 9, 9, 9), 80);
    // Zero bytes after a valid JPEG bring it to one byte over the limit, so its length is at fault
    // and not its picture.
    oversized.resize(kAvatarBounds.maxBytes + 1, '\0');
    const struct {
        const char* name;
        std::string bytes;
        // A fragment expected somewhere in the message, so a file refused for a different reason
        // fails the test.
        const char* problem;
    } refused[] = {
        {"the scan bomb: 4096 x 4096 with its last scan repeated", server_test::MakeScanBomb(), "scans"},
        {"190 scans of a valid progression", server_test::MakeManyScansJpeg(), "scans"},
        {"a JPEG side over 4096", server_test::MakeJpeg(4097, 8), "size"},
        {"a PNG side over 4096", EncodePng(Solid(4097, 1, 0, 0, 0)), "size"},
        {"over 1 MiB", oversized, "larger"},
        {"arithmetic coding", arithmetic, "coding"},
        {"cut short", server_test::MakeJpeg(64, 64).substr(0, 300), "cut short"},
        {"neither JPEG nor PNG", "GIF89a", "neither"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const auto problem = PictureBoundsProblem(c.bytes, kAvatarBounds);
        ASSERT_TRUE(problem);
        EXPECT_NE(problem->find(c.problem), std::string::npos) << *problem;
        // The decoder is asked as well as the check, to show that passing bounds makes
        // DecodePicture refuse by itself.
        EXPECT_FALSE(DecodePicture(c.bytes, kAvatarBounds));
    }
    // The last of these, 4096 wide, sits exactly on the side limit that 4097 breaks above.
    for (const std::string& within : {EncodeJpeg(Solid(170, 128, 1, 2, 3), 75), server_test::MakeJpeg(1024, 768, 75, true),
                                      EncodePng(Columns(6, 3)), server_test::MakeJpeg(4096, 8)}) {
        EXPECT_FALSE(PictureBoundsProblem(within, kAvatarBounds));
        EXPECT_TRUE(DecodePicture(within, kAvatarBounds));
    }
}

TEST(Picture, ABackgroundDecodeRunsOnTheDecodingThread) {
    std::vector<std::shared_ptr<PictureDecode>> decodes;
    // Eight decodes and the bomb are started before any result is taken, so they can be waiting
    // together.
    for (int i = 0; i < 8; ++i)
        decodes.push_back(DecodePictureInBackground(EncodeJpeg(Solid(170, 128, 200, 100, 50), 75), kAvatarBounds));
    const auto bomb = DecodePictureInBackground(server_test::MakeScanBomb(), kAvatarBounds);
    for (auto& d : decodes) {
        // Nothing polls done() first, so Take has to wait for the result itself.
        const auto picture = d->Take();
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->width, 170);
        EXPECT_NEAR(picture->At(85, 64)[0], 200, 4);
        EXPECT_TRUE(d->done());
        EXPECT_TRUE(d->ranInBackground()) << "not on the caller's (the frame loop's) thread";
    }
    EXPECT_FALSE(bomb->Take()) << "refused, never decoded";
}

TEST(Picture, BilinearScalingSamplesTexelCentres) {
    // Two pixels, 0 and 40 red, drawn four wide: the outer halves clamp, the inner ones blend.
    const Picture wide = ResizeBilinear(Columns(2, 1), 4, 1);
    ASSERT_EQ(wide.width, 4);
    // Target pixel x samples the source at (x + 0.5) * 2 / 4 - 0.5, which is -0.25, 0.25, 0.75 and
    // 1.25. The ends clamp to 0 and 40; the inner two blend to 10 and 30.
    const int expected[] = {0, 10, 30, 40};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(wide.At(x, 0)[0], expected[x]) << x;
    // Halving a 4 wide picture samples between pixel pairs.
    const Picture half = ResizeBilinear(Columns(4, 2), 2, 1);
    // Pixel 0 samples at 0.5, midway between 0 and 40, and pixel 1 at 2.5, midway between 80 and
    // 120.
    EXPECT_EQ(half.At(0, 0)[0], 20);
    EXPECT_EQ(half.At(1, 0)[0], 100);
    EXPECT_EQ(ResizeBilinear(Solid(300, 200, 9, 8, 7), 170, 128).At(169, 127)[0], 9);
    // A zero side gives an empty picture.
    EXPECT_TRUE(ResizeBilinear(Columns(2, 2), 0, 5).empty());
}

TEST(Picture, CentreSquareCropsTheMiddle) {
    const Picture wide = CropCenterSquare(Columns(6, 4));
    ASSERT_EQ(wide.width, 4);
    ASSERT_EQ(wide.height, 4);
    // The spare width of 6 - 4 = 2 is split evenly, so the crop starts at column 1 (red 40) and
    // ends at column 4 (red 160).
    EXPECT_EQ(wide.At(0, 0)[0], 40) << "columns 1 to 4 of 0 to 5";
    EXPECT_EQ(wide.At(3, 3)[0], 160);
    const Picture tall = CropCenterSquare(Columns(3, 8));
    EXPECT_EQ(tall.width, 3);
    EXPECT_EQ(tall.height, 3);
}

TEST(Picture, JpegQualityIsApplied) {
    Picture noisy(64, 64);
    // Uneven bytes give the encoder detail to discard; a flat picture would hardly change size
    // with quality.
    for (std::size_t i = 0; i < noisy.rgba.size(); ++i) noisy.rgba[i] = static_cast<std::uint8_t>((i * 7919) % 251);
    EXPECT_LT(EncodeJpeg(noisy, 10).size(), EncodeJpeg(noisy, 75).size());
    EXPECT_LT(EncodeJpeg(noisy, 75).size(), EncodeJpeg(noisy, 100).size());
    EXPECT_EQ(EncodeJpeg(Picture{}, 75), "");
}

TEST(Picture, SpritesFromPicturesKeepTheirPixelsWhileTheyLive) {
    auto pixels = std::make_shared<const Picture>(Columns(5, 3));
    SpriteRef a = SpriteFromPicture(pixels);
    SpriteRef b = SpriteFromPicture(pixels);
    // Two sprites from one picture get different paths, so each can lose its pixels without the
    // other.
    EXPECT_NE(a->path, b->path);
    EXPECT_EQ(a->width, 5);
    EXPECT_EQ(a->height, 3);
    EXPECT_EQ(PictureOf(*a), pixels);
    // This copies the Sprite value, not the reference, so it does not keep the pixels alive. After
    // the reset it finds nothing, while b still finds the shared picture.
    const Sprite copy = *a;
    a.reset();
    EXPECT_EQ(PictureOf(copy), nullptr) << "the pixels leave with the last reference";
    EXPECT_EQ(PictureOf(*b), pixels);
    EXPECT_EQ(PictureOf(*GetSprite("UI/Button")), nullptr);
}

class PickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("slots-picker-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        // The picker's copies land beside the source files, so TearDown removes both.
        picker.cacheDir = dir.string();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::filesystem::path dir;
    PickerService picker;
};

TEST_F(PickerTest, AChoiceIsCroppedSavedAndReportedSelectedThenLoaded) {
    std::vector<std::string> heard;
    std::shared_ptr<const Picture> loaded;
    // One subscription carries two handlers, for selecting and for loading; both write to heard,
    // which makes their order visible.
    const int id = picker.Subscribe([&](const std::string& p, int) { heard.push_back("select " + p); },
                                    [&](const std::string& p, std::shared_ptr<const Picture> pic, int) {
                                        heard.push_back("load " + p);
                                        loaded = pic;
                                    });
    picker.PickImage(true, 1.0f);
    EXPECT_TRUE(picker.waiting());
    ASSERT_TRUE(picker.Choose(Write("wide.png", EncodePng(Columns(6, 4)))));
    EXPECT_FALSE(picker.waiting());
    // lastFile names the picker's own copy, not the file that was chosen.
    const std::string copy = picker.lastFile();
    EXPECT_EQ(std::filesystem::path(copy).parent_path(), dir);
    EXPECT_EQ(heard, (std::vector<std::string>{"select " + copy, "load " + copy}));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->width, 4);
    std::ifstream in(copy, std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto fromFile = DecodePicture(saved);
    ASSERT_TRUE(fromFile);
    // Byte-for-byte equality holds only if the copy was saved without loss.
    EXPECT_EQ(fromFile->rgba, loaded->rgba) << "the file holds the cropped picture";

    // A second choice replaces the first copy; an unsubscribed handler hears nothing.
    picker.Unsubscribe(id);
    ASSERT_TRUE(picker.Choose(Write("tall.jpg", EncodeJpeg(Columns(3, 9), 90))));
    // The first copy is deleted by the second choice, so a path from an earlier report does not
    // stay valid.
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(PickerTest, AFileThatIsNotAPictureIsNotReported) {
    int calls = 0;
    // The load handler may be null. The count stays at zero because a failed choice reports
    // nothing, and lastFile stays empty too.
    picker.Subscribe([&](const std::string&, int) { ++calls; }, nullptr);
    EXPECT_FALSE(picker.Choose(Write("notes.txt", "hello")));
    EXPECT_FALSE(picker.Choose((dir / "missing.png").string()));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(picker.lastFile(), "");
}

}  // namespace
