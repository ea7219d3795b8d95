#pragma once
// Avatar pictures as the server takes them in: an upload's structure is checked before anything
// decodes it (size, dimensions, coding, number of scans and segments), it is then decoded within
// bounds of memory and processor time, and what is stored is a fresh baseline JPEG of the
// server's own encoding at the size the game shows. Nothing of the uploaded file is kept.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "validate.h"

namespace server {

// What an avatar upload may be. A scan costs a pass over every block of the picture, so the
// number of scans bounds the decoding time as much as the size does (ordinary progressive
// pictures have 6 to 12 scans).
struct PictureBounds {
  std::size_t max_bytes = kMaxAvatarBytes;
  int max_side = kMaxAvatarSide;  // pixels, each side
  int max_scans = 32;
  int max_segments = 512;  // marker segments before the end of the picture
  // libjpeg's own allocations for one decode (a progressive picture keeps every coefficient).
  std::size_t max_decode_memory = std::size_t{128} << 20;
  // Processor time one decode may take (the structure bounds keep the worst within about 0.3 s).
  std::chrono::milliseconds max_decode_time{2000};
};

// The layout of a JPEG picture, as read from its markers without decoding.
struct JpegLayout {
  int width = 0;
  int height = 0;
  int components = 0;
  bool progressive = false;
  int scans = 0;
  int segments = 0;
  std::size_t end = 0;  // the offset just past the end-of-picture marker
};

// Reads the markers of `bytes` and checks them against `bounds`: a single frame of 8-bit
// Huffman-coded JPEG (baseline, extended or progressive) with 1 or 3 components, sides within
// 1..max_side, at most max_scans scans and max_segments segments, ending with its end marker.
// Returns the layout, or why the picture is refused. Stops at the first fault: a picture with
// too many scans is refused at the first scan over the limit, without reading the rest.
std::variant<JpegLayout, std::string> ReadJpegLayout(std::string_view bytes, const PictureBounds& bounds = {});

// RGB pixels, 3 bytes each, rows from the top.
struct RgbPicture {
  int width = 0;
  int height = 0;
  std::string pixels;
};

// Decodes a picture whose layout was read, scaled down by the decoder (1/2, 1/4 or 1/8) as far
// as it can while its shorter side stays at least `min_shorter_side`; within the bounds' memory
// and processor time, and refusing any damage the decoder notices. Returns the picture or why
// it was refused.
std::variant<RgbPicture, std::string> DecodeWithinBounds(std::string_view bytes, const JpegLayout& layout,
                                                         int min_shorter_side, const PictureBounds& bounds = {});

// The size an avatar is stored at: the game's own rule (the shorter side becomes 128, the longer
// one keeps the proportion, integer division), with the longer side at most 256.
std::pair<int, int> StoredAvatarSize(int width, int height);
inline constexpr int kStoredAvatarShorterSide = 128;
inline constexpr int kStoredAvatarLongerSide = 256;
inline constexpr int kStoredAvatarQuality = 85;

// The avatar to store for an upload: checked, decoded within bounds, resized and encoded afresh
// as a baseline JPEG (`jpeg`); or, with no `jpeg`, why the upload is refused (`problem`).
struct StoredAvatar {
  std::optional<std::string> jpeg;
  std::string problem;
};
StoredAvatar MakeStoredAvatar(std::string_view upload, const PictureBounds& bounds = {});

// Why `bytes` are not an acceptable avatar upload, or nothing when MakeStoredAvatar accepts them.
std::optional<std::string> AvatarProblem(std::string_view bytes);

}  // namespace server
