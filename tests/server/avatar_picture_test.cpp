// The avatar pipeline: an upload's structure is checked before anything decodes it, the decode
// keeps to its bounds, and what is stored is the server's own baseline encoding at the size the
// game shows, with nothing of the uploaded file in it.

#include "avatar_picture.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <string>
#include <variant>
#include <vector>

#include "support.h"

namespace {

using namespace server;
using server_test::MakeJpeg;
using server_test::MakeScanBomb;

// Builds JPEG byte strings that are whole, altered or damaged, and checks how the avatar code
// answers each. Most altered inputs start from one good picture with a single part changed, so a
// refusal can be put down to that change. ReadJpegLayout gives either a layout or a reason;
// Problem flattens that to a string in which "" means accepted. A layout from ReadJpegLayout is
// what DecodeWithinBounds then works from, while AvatarProblem and MakeStoredAvatar take the
// upload's bytes directly. The later tests read the stored bytes back, through ReadJpegLayout and
// through TurboJPEG itself, to check size and colours.
std::string Problem(const std::variant<JpegLayout, std::string>& layout) {
  return std::holds_alternative<std::string>(layout) ? std::get<std::string>(layout) : "";
}

// The offset of the first marker `marker` (0xFF then that byte).
std::size_t Find(const std::string& jpeg, unsigned char marker) {
  // Braces matter here: they build a two-character string, while parentheses would pick the
  // constructor that takes a count and a character.
  return jpeg.find(std::string{'\xFF', static_cast<char>(marker)});
}

// `jpeg` with `segment` inserted before its first scan.
std::string BeforeFirstScan(const std::string& jpeg, const std::string& segment) {
  std::string out = jpeg;
  // A picture without a scan marker gives npos here, and insert then throws std::out_of_range
  // instead of returning the picture unchanged.
  out.insert(Find(jpeg, 0xDA), segment);
  return out;
}

std::string Cmyk(int side) {
  std::vector<unsigned char> cmyk(static_cast<std::size_t>(side * side * 4), 90);
  tjhandle tj = tjInitCompress();
  // A null buffer with size 0 lets TurboJPEG allocate the output, so it has to be copied into the
  // string before tjFree releases it.
  unsigned char* out = nullptr;
  unsigned long size = 0;
  tjCompress2(tj, cmyk.data(), side, 0, side, TJPF_CMYK, &out, &size, TJSAMP_444, 80, 0);
  std::string jpeg(reinterpret_cast<char*>(out), size);
  tjFree(out);
  tjDestroy(tj);
  return jpeg;
}

TEST(AvatarPicture, HostileStructuresAreRefusedBeforeAnythingDecodesThem) {
  const std::string good = MakeJpeg(64, 48);
  const std::size_t frame = Find(good, 0xC0);
  const auto with_marker = [&](unsigned char marker) {
    std::string jpeg = good;
    jpeg[frame + 1] = static_cast<char>(marker);
    return jpeg;
  };
  std::string twelve_bit = good;
  // Offsets from the frame marker: two bytes of marker, two of segment length, then the sample
  // precision at +4.
  twelve_bit[frame + 4] = 12;
  std::string comments;
  // The explicit length 5 keeps the zero byte, at which a plain literal would end. The segment's
  // length field is 3: its own two bytes and the 'x'.
  for (int i = 0; i < 600; ++i) comments += std::string("\xFF\xFE\x00\x03x", 5);
  // The length field is big-endian and counts itself but not the marker, hence the 2 added. The
  // casts stop a byte above 127 from being sign-extended.
  const std::string frame_segment = good.substr(frame, 2 + (static_cast<unsigned char>(good[frame + 2]) << 8 |
                                                             static_cast<unsigned char>(good[frame + 3])));
  std::string oversized = good;
  oversized.append((std::size_t{1} << 20) + 1 - good.size(), '\0');
  const struct {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"the scan bomb: 4096 x 4096, its last scan repeated", MakeScanBomb(), "too many scans"},
      {"190 scans of a valid progression", server_test::MakeManyScansJpeg(), "too many scans"},
      {"empty", "", "empty"},
      {"not a JPEG", "GIF89a....", "not a JPEG"},
      {"over 1 MiB", oversized, "larger than"},
      {"a side over 4096", MakeJpeg(4097, 8), "size out of range"},
      {"cut short", good.substr(0, good.size() / 2), "cut short"},
      {"arithmetic coding", with_marker(0xC9), "unsupported coding"},
      {"lossless coding", with_marker(0xC3), "unsupported coding"},
      {"12-bit samples", twelve_bit, "not 8-bit"},
      {"four colour components", Cmyk(16), "unsupported colours"},
      {"two frames", BeforeFirstScan(good, frame_segment), "more than one frame"},
      {"600 comment segments", BeforeFirstScan(good, comments), "too many segments"},
      {"a scan before its frame", "\xFF\xD8" + good.substr(Find(good, 0xDA)), "scan before its frame"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string problem = Problem(ReadJpegLayout(c.bytes));
    EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
    // Equal text from both calls shows that the structure check gave the reason; a failure in the
    // decoder would be worded differently.
    EXPECT_EQ(AvatarProblem(c.bytes), problem) << "refused by the structure check, before any decode";
  }
  // The unaltered picture has to pass, or the refusals above would prove nothing about the
  // alterations. The ten scans of an ordinary progressive picture must stay acceptable too.
  EXPECT_EQ(Problem(ReadJpegLayout(good)), "");
  EXPECT_EQ(std::get<JpegLayout>(ReadJpegLayout(MakeJpeg(1024, 768, 75, true))).scans, 10);
}

TEST(AvatarPicture, TheDecodeKeepsToItsBoundsAndRefusesDamage) {
  const std::string big = MakeJpeg(2048, 2048, 75, true);
  const JpegLayout layout = std::get<JpegLayout>(ReadJpegLayout(big));
  EXPECT_TRUE(std::holds_alternative<RgbPicture>(DecodeWithinBounds(big, layout, 128)));
  PictureBounds small_memory;
  // 2048 x 2048 is 4,194,304 luma coefficients; at two bytes each they fill these 8 MiB before any
  // chroma is counted.
  small_memory.max_decode_memory = 8 << 20;  // a progressive picture keeps every coefficient
  EXPECT_TRUE(std::holds_alternative<std::string>(DecodeWithinBounds(big, layout, 128, small_memory)));
  PictureBounds no_time;
  no_time.max_decode_time = std::chrono::milliseconds(0);
  const auto late = DecodeWithinBounds(big, layout, 128, no_time);
  ASSERT_TRUE(std::holds_alternative<std::string>(late));
  EXPECT_NE(std::get<std::string>(late).find("too long"), std::string::npos);

  // Damage the structure check cannot see: entropy data cut short before the end marker.
  const std::string good = MakeJpeg(64, 48);
  // The 40 bytes cut off include the old end marker, so a new one is added to keep the structure
  // complete. Only the decoder can then notice the loss.
  const std::string damaged = good.substr(0, good.size() - 40) + "\xFF\xD9";
  EXPECT_EQ(Problem(ReadJpegLayout(damaged)), "");
  const auto problem = AvatarProblem(damaged);
  ASSERT_TRUE(problem);
  EXPECT_NE(problem->find("does not decode"), std::string::npos) << *problem;
}

TEST(AvatarPicture, WhatIsStoredIsAFreshBaselineEncodingAtTheSizeTheGameShows) {
  const std::string trailer = "TRAILING DATA AFTER THE END OF THE PICTURE " + std::string(25'000, 'x');
  const struct {
    std::string upload;
    int width, height;
  } cases[] = {
      {MakeJpeg(128, 170), 128, 170},
      {MakeJpeg(1024, 768, 75, true), 170, 128},  // progressive in, baseline out
      {MakeJpeg(100, 50), 256, 128},              // enlarged, as the game does
      {MakeJpeg(4096, 8), 256, 128},              // the longer side stops at 256
      {MakeJpeg(170, 128) + trailer, 170, 128},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const StoredAvatar stored = MakeStoredAvatar(c.upload);
    ASSERT_TRUE(stored.jpeg) << stored.problem;
    const auto layout = ReadJpegLayout(*stored.jpeg);
    ASSERT_TRUE(std::holds_alternative<JpegLayout>(layout)) << Problem(layout);
    const JpegLayout& l = std::get<JpegLayout>(layout);
    EXPECT_EQ(l.width, c.width);
    EXPECT_EQ(l.height, c.height);
    EXPECT_FALSE(l.progressive);
    EXPECT_EQ(l.end, stored.jpeg->size()) << "nothing after the end of the picture";
    EXPECT_EQ(stored.jpeg->find("TRAILING"), std::string::npos);
    // Matters most for the 128 x 170 upload, which already has its stored size and could otherwise
    // have been passed through untouched.
    EXPECT_NE(*stored.jpeg, c.upload);
  }
}

TEST(AvatarPicture, TheStoredPictureShowsWhatWasUploaded) {
  // Four quadrants of four colours, each where it was after the resize.
  constexpr int kW = 1024, kH = 768;
  const unsigned char colours[4][3] = {{220, 40, 40}, {40, 200, 40}, {40, 40, 220}, {230, 230, 60}};
  std::vector<unsigned char> rgb(static_cast<std::size_t>(kW * kH * 3));
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      // The lower half adds 2 and the right half adds 1: x = 600, y = 100 gives colour 1, and x =
      // 600, y = 500 gives colour 3.
      const unsigned char* c = colours[(y >= kH / 2) * 2 + (x >= kW / 2)];
      std::copy(c, c + 3, &rgb[static_cast<std::size_t>((y * kW + x) * 3)]);
    }
  tjhandle tj = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  tjCompress2(tj, rgb.data(), kW, 0, kH, TJPF_RGB, &out, &size, TJSAMP_444, 95, 0);
  const std::string upload(reinterpret_cast<char*>(out), size);
  tjFree(out);
  tjDestroy(tj);

  const StoredAvatar stored = MakeStoredAvatar(upload);
  ASSERT_TRUE(stored.jpeg) << stored.problem;
  std::vector<unsigned char> back(170 * 128 * 3);
  tj = tjInitDecompress();
  ASSERT_EQ(tjDecompress2(tj, reinterpret_cast<unsigned char*>(const_cast<char*>(stored.jpeg->data())),
                          static_cast<unsigned long>(stored.jpeg->size()), back.data(), 170, 0, 128, TJPF_RGB, 0),
            0);
  tjDestroy(tj);
  // The middle of each quadrant of the 170 x 128 picture, in the same order as the colours and far
  // from the edges where resizing blends neighbours.
  const int points[4][2] = {{42, 32}, {127, 32}, {42, 96}, {127, 96}};
  for (int q = 0; q < 4; ++q) {
    const unsigned char* p = &back[static_cast<std::size_t>((points[q][1] * 170 + points[q][0]) * 3)];
    // The colours have been through two lossy encodings and a resize, so they are compared within
    // 12 steps and not exactly.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], colours[q][k], 12) << "quadrant " << q << " channel " << k;
  }
}

TEST(AvatarPicture, TheStoredSizeFollowsTheGamesRuleUpTo256) {
  // The expected sizes bring the shorter side to 128 and scale the longer one with it, rounded
  // down and capped at 256. 1024 x 768 gives 1024 * 128 / 768 = 170.67, so 170; 129 x 1000 would
  // give 992 and stops at 256, which gives up the proportions.
  const struct {
    int w, h, out_w, out_h;
  } cases[] = {{1024, 768, 170, 128}, {768, 1024, 128, 170}, {500, 500, 128, 128}, {100, 50, 256, 128},
               {129, 1000, 128, 256}, {4096, 1, 256, 128},   {1, 1, 128, 128}};
  for (const auto& c : cases) {
    EXPECT_EQ(StoredAvatarSize(c.w, c.h), (std::pair{c.out_w, c.out_h})) << c.w << "x" << c.h;
  }
}

}  // namespace
