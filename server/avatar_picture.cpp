#include "avatar_picture.h"

// libjpeg's header needs FILE and size_t declared first.
#include <cstdio>
#include <cstring>
#include <ctime>

#include <csetjmp>
#include <jpeglib.h>
#include <jerror.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace server {
namespace {

unsigned Byte(std::string_view bytes, std::size_t at) { return static_cast<unsigned char>(bytes[at]); }
unsigned Word(std::string_view bytes, std::size_t at) { return Byte(bytes, at) << 8 | Byte(bytes, at + 1); }

// Markers by what the decoder does with them.
constexpr unsigned kSoi = 0xD8, kEoi = 0xD9, kSos = 0xDA;
bool IsSupportedFrame(unsigned m) { return m == 0xC0 || m == 0xC1 || m == 0xC2; }  // Huffman, one frame
bool IsRestart(unsigned m) { return m >= 0xD0 && m <= 0xD7; }
// Segments the decoder reads or skips without effect on the picture's cost.
bool IsPlainSegment(unsigned m) {
  return m == 0xC4 /* Huffman tables */ || m == 0xDB /* quantisation tables */ || m == 0xDD /* restart interval */ ||
         (m >= 0xE0 && m <= 0xEF) /* application data */ || m == 0xFE /* comment */;
}

// The offset of the marker that ends the entropy-coded data starting at `at`: the first 0xFF that
// is followed by neither a stuffed zero, a restart marker nor another fill byte; npos when the
// data runs to the end.
std::size_t EndOfScanData(std::string_view bytes, std::size_t at) {
  while (at < bytes.size()) {
    const void* ff = std::memchr(bytes.data() + at, 0xFF, bytes.size() - at);
    if (!ff) return std::string_view::npos;
    at = static_cast<std::size_t>(static_cast<const char*>(ff) - bytes.data());
    if (at + 1 >= bytes.size()) return std::string_view::npos;
    const unsigned next = Byte(bytes, at + 1);
    if (next == 0x00 || IsRestart(next)) {
      at += 2;
    } else if (next == 0xFF) {
      at += 1;
    } else {
      return at;
    }
  }
  return std::string_view::npos;
}

// A decode's guard: it turns the decoder's errors, the warnings that mean damage, too many scans
// and too much processor time into a jump back to the decoding function.
struct DecodeGuard {
  jpeg_error_mgr errors{};
  jpeg_progress_mgr progress{};
  std::jmp_buf jump{};
  char problem[JMSG_LENGTH_MAX + 32] = {};
  int max_scans = 0;
  std::int64_t started_ns = 0;
  std::int64_t budget_ns = 0;
  bool created = false;
};

std::int64_t ThreadCpuNs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

[[noreturn]] void Fail(j_common_ptr cinfo, const char* why) {
  auto* guard = static_cast<DecodeGuard*>(cinfo->client_data);
  std::snprintf(guard->problem, sizeof guard->problem, "%s", why);
  std::longjmp(guard->jump, 1);
}

[[noreturn]] void OnError(j_common_ptr cinfo) {
  char message[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, message);
  auto* guard = static_cast<DecodeGuard*>(cinfo->client_data);
  std::snprintf(guard->problem, sizeof guard->problem, "JPEG picture does not decode: %s", message);
  std::longjmp(guard->jump, 1);
}

// Warnings are errors when they mean the data is damaged; the rest (an unknown JFIF version, a
// bad thumbnail) are ignored, and so is the decoder's chatter.
void OnMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  switch (cinfo->err->msg_code) {
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_HIT_MARKER:
    case JWRN_JPEG_EOF:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
      OnError(cinfo);
    default:
      break;
  }
}

void OnProgress(j_common_ptr cinfo) {
  auto* guard = static_cast<DecodeGuard*>(cinfo->client_data);
  if (cinfo->is_decompressor &&
      reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > guard->max_scans) {
    Fail(cinfo, "too many scans");
  }
  if (ThreadCpuNs() - guard->started_ns > guard->budget_ns) Fail(cinfo, "picture takes too long to decode");
}

// Everything that may jump back lives here; its caller owns every object with a destructor.
bool DecodeRows(DecodeGuard* guard, jpeg_decompress_struct* cinfo, std::string_view bytes, int denominator,
                std::size_t max_memory, RgbPicture* out) {
  if (setjmp(guard->jump)) return false;
  jpeg_create_decompress(cinfo);
  guard->created = true;
  cinfo->client_data = guard;
  cinfo->mem->max_memory_to_use = static_cast<long>(max_memory);
  cinfo->progress = &guard->progress;
  jpeg_mem_src(cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) Fail(reinterpret_cast<j_common_ptr>(cinfo), "not a JPEG picture");
  cinfo->out_color_space = JCS_RGB;
  cinfo->scale_num = 1;
  cinfo->scale_denom = static_cast<unsigned>(denominator);
  jpeg_start_decompress(cinfo);
  if (cinfo->output_components != 3) Fail(reinterpret_cast<j_common_ptr>(cinfo), "unsupported colours");
  out->width = static_cast<int>(cinfo->output_width);
  out->height = static_cast<int>(cinfo->output_height);
  const std::size_t row = static_cast<std::size_t>(out->width) * 3;
  out->pixels.resize(row * static_cast<std::size_t>(out->height));
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW line = reinterpret_cast<JSAMPROW>(out->pixels.data() + row * cinfo->output_scanline);
    jpeg_read_scanlines(cinfo, &line, 1);
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

// How one output sample along an axis is made of input samples.
struct Tap {
  int first = 0;
  std::vector<float> weights;
};

// Area averaging when shrinking (every input sample counts), linear interpolation when growing.
std::vector<Tap> Taps(int from, int to) {
  std::vector<Tap> taps(static_cast<std::size_t>(to));
  const double scale = static_cast<double>(from) / to;
  for (int i = 0; i < to; ++i) {
    Tap& tap = taps[static_cast<std::size_t>(i)];
    if (scale >= 1.0) {
      const double start = i * scale;
      const double end = (i + 1) * scale;
      tap.first = static_cast<int>(start);
      for (int j = tap.first; j < from && j < end; ++j) {
        const double cover = std::min<double>(end, j + 1) - std::max<double>(start, j);
        tap.weights.push_back(static_cast<float>(cover / scale));
      }
    } else {
      const double centre = std::clamp((i + 0.5) * scale - 0.5, 0.0, static_cast<double>(from - 1));
      tap.first = static_cast<int>(centre);
      const double t = centre - tap.first;
      tap.weights.push_back(static_cast<float>(1.0 - t));
      if (tap.first + 1 < from) tap.weights.push_back(static_cast<float>(t));
    }
  }
  return taps;
}

RgbPicture Resample(const RgbPicture& in, int width, int height) {
  const std::vector<Tap> across = Taps(in.width, width);
  const std::vector<Tap> down = Taps(in.height, height);
  std::vector<float> rows(static_cast<std::size_t>(in.height) * static_cast<std::size_t>(width) * 3);
  for (int y = 0; y < in.height; ++y) {
    const auto* source = reinterpret_cast<const unsigned char*>(in.pixels.data()) + static_cast<std::size_t>(y) * in.width * 3;
    float* target = rows.data() + static_cast<std::size_t>(y) * width * 3;
    for (int x = 0; x < width; ++x) {
      const Tap& tap = across[static_cast<std::size_t>(x)];
      for (std::size_t k = 0; k < tap.weights.size(); ++k) {
        const unsigned char* px = source + static_cast<std::size_t>(tap.first + static_cast<int>(k)) * 3;
        for (int c = 0; c < 3; ++c) target[x * 3 + c] += tap.weights[k] * px[c];
      }
    }
  }
  RgbPicture out;
  out.width = width;
  out.height = height;
  out.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  for (int y = 0; y < height; ++y) {
    const Tap& tap = down[static_cast<std::size_t>(y)];
    for (int x = 0; x < width * 3; ++x) {
      float sum = 0;
      for (std::size_t k = 0; k < tap.weights.size(); ++k) {
        sum += tap.weights[k] * rows[static_cast<std::size_t>(tap.first + static_cast<int>(k)) * width * 3 + static_cast<std::size_t>(x)];
      }
      out.pixels[static_cast<std::size_t>(y) * width * 3 + static_cast<std::size_t>(x)] =
          static_cast<char>(static_cast<unsigned char>(std::clamp(std::lround(sum), 0L, 255L)));
    }
  }
  return out;
}

std::string EncodeBaseline(const RgbPicture& picture) {
  tjhandle tj = tjInitCompress();
  if (!tj) return {};
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // turbojpeg's 2.x interface takes a non-const pointer but does not write through it.
  auto* pixels = reinterpret_cast<unsigned char*>(const_cast<char*>(picture.pixels.data()));
  const int rc = tjCompress2(tj, pixels, picture.width, 0, picture.height, TJPF_RGB, &out, &size, TJSAMP_420,
                             kStoredAvatarQuality, 0);
  std::string jpeg = rc == 0 && out ? std::string(reinterpret_cast<const char*>(out), size) : std::string();
  tjFree(out);
  tjDestroy(tj);
  return jpeg;
}

}  // namespace

std::variant<JpegLayout, std::string> ReadJpegLayout(std::string_view bytes, const PictureBounds& bounds) {
  if (bytes.empty()) return std::string("empty picture");
  if (bytes.size() > bounds.max_bytes) return "picture larger than " + std::to_string(bounds.max_bytes) + " bytes";
  if (bytes.size() < 4 || Word(bytes, 0) != 0xFF00 + kSoi) return std::string("not a JPEG picture");
  JpegLayout layout;
  bool framed = false;
  std::size_t at = 2;
  for (;;) {
    if (at >= bytes.size()) return std::string("JPEG picture is cut short");
    if (Byte(bytes, at) != 0xFF) return std::string("JPEG picture has stray data between its segments");
    while (at < bytes.size() && Byte(bytes, at) == 0xFF) ++at;  // fill bytes
    if (at >= bytes.size()) return std::string("JPEG picture is cut short");
    const unsigned marker = Byte(bytes, at++);
    if (marker == kEoi) {
      if (!framed || layout.scans == 0) return std::string("JPEG picture has no picture data");
      layout.end = at;
      return layout;
    }
    if (marker == kSoi || marker == 0x00 || marker == 0x01 || IsRestart(marker)) {
      return std::string("JPEG picture has a marker out of place");
    }
    if (at + 2 > bytes.size()) return std::string("JPEG picture is cut short");
    const std::size_t length = Word(bytes, at);
    if (length < 2 || at + length > bytes.size()) return std::string("JPEG picture is cut short");
    if (++layout.segments > bounds.max_segments) return std::string("JPEG picture has too many segments");
    const std::string_view body = bytes.substr(at + 2, length - 2);
    at += length;

    if (IsSupportedFrame(marker)) {
      if (framed) return std::string("JPEG picture has more than one frame");
      framed = true;
      if (body.size() < 6) return std::string("JPEG frame header is damaged");
      if (Byte(body, 0) != 8) return std::string("JPEG picture is not 8-bit");
      layout.height = static_cast<int>(Word(body, 1));
      layout.width = static_cast<int>(Word(body, 3));
      layout.components = static_cast<int>(Byte(body, 5));
      layout.progressive = marker == 0xC2;
      if (layout.width < 1 || layout.height < 1 || layout.width > bounds.max_side || layout.height > bounds.max_side) {
        return std::string("picture size out of range");
      }
      if (layout.components != 1 && layout.components != 3) return std::string("JPEG picture has unsupported colours");
      if (body.size() != 6 + 3 * static_cast<std::size_t>(layout.components)) {
        return std::string("JPEG frame header is damaged");
      }
      for (int c = 0; c < layout.components; ++c) {
        const unsigned sampling = Byte(body, 7 + 3 * static_cast<std::size_t>(c));
        const unsigned h = sampling >> 4, v = sampling & 15;
        if (h < 1 || h > 4 || v < 1 || v > 4) return std::string("JPEG frame header is damaged");
        for (int d = 0; d < c; ++d) {
          if (Byte(body, 6 + 3 * static_cast<std::size_t>(d)) == Byte(body, 6 + 3 * static_cast<std::size_t>(c))) {
            return std::string("JPEG frame header is damaged");
          }
        }
      }
    } else if (marker == kSos) {
      if (!framed) return std::string("JPEG scan before its frame");
      if (++layout.scans > bounds.max_scans) {
        return "JPEG picture has too many scans (more than " + std::to_string(bounds.max_scans) + ")";
      }
      if (body.empty() || Byte(body, 0) < 1 || static_cast<int>(Byte(body, 0)) > layout.components ||
          body.size() != 4 + 2 * static_cast<std::size_t>(Byte(body, 0))) {
        return std::string("JPEG scan header is damaged");
      }
      const std::size_t end = EndOfScanData(bytes, at);
      if (end == std::string_view::npos) return std::string("JPEG picture is cut short");
      at = end;
    } else if (!IsPlainSegment(marker)) {
      // Lossless, hierarchical and arithmetic coding, and markers no decoder here knows.
      return std::string("JPEG picture uses an unsupported coding");
    }
  }
}

std::variant<RgbPicture, std::string> DecodeWithinBounds(std::string_view bytes, const JpegLayout& layout,
                                                         int min_shorter_side, const PictureBounds& bounds) {
  const int shorter = std::min(layout.width, layout.height);
  int denominator = 8;
  while (denominator > 1 && (shorter + denominator - 1) / denominator < min_shorter_side) denominator /= 2;

  DecodeGuard guard;
  guard.max_scans = bounds.max_scans;
  guard.budget_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(bounds.max_decode_time).count();
  guard.started_ns = ThreadCpuNs();
  jpeg_decompress_struct cinfo{};
  cinfo.err = jpeg_std_error(&guard.errors);
  guard.errors.error_exit = OnError;
  guard.errors.emit_message = OnMessage;
  cinfo.client_data = &guard;
  guard.progress.progress_monitor = OnProgress;
  RgbPicture picture;
  const bool decoded = DecodeRows(&guard, &cinfo, bytes, denominator, bounds.max_decode_memory, &picture);
  if (guard.created) jpeg_destroy_decompress(&cinfo);
  if (!decoded) return std::string(guard.problem);
  return picture;
}

std::pair<int, int> StoredAvatarSize(int width, int height) {
  const std::int64_t w = std::max(width, 1), h = std::max(height, 1);
  std::int64_t out_w = kStoredAvatarShorterSide, out_h = kStoredAvatarShorterSide;
  if (w > h) {
    out_w = w * kStoredAvatarShorterSide / h;
  } else {
    out_h = h * kStoredAvatarShorterSide / w;
  }
  return {static_cast<int>(std::min<std::int64_t>(out_w, kStoredAvatarLongerSide)),
          static_cast<int>(std::min<std::int64_t>(out_h, kStoredAvatarLongerSide))};
}

StoredAvatar MakeStoredAvatar(std::string_view upload, const PictureBounds& bounds) {
  auto layout = ReadJpegLayout(upload, bounds);
  if (auto* problem = std::get_if<std::string>(&layout)) return {std::nullopt, std::move(*problem)};
  auto decoded = DecodeWithinBounds(upload, std::get<JpegLayout>(layout), kStoredAvatarShorterSide, bounds);
  if (auto* problem = std::get_if<std::string>(&decoded)) return {std::nullopt, std::move(*problem)};
  const RgbPicture& picture = std::get<RgbPicture>(decoded);
  // From the upload's own size, as the game sizes its uploads (the decoder's scaling rounds up).
  const auto [width, height] = StoredAvatarSize(std::get<JpegLayout>(layout).width, std::get<JpegLayout>(layout).height);
  std::string jpeg = EncodeBaseline(Resample(picture, width, height));
  if (jpeg.empty()) return {std::nullopt, "cannot encode the picture"};
  return {std::move(jpeg), {}};
}

std::optional<std::string> AvatarProblem(std::string_view bytes) {
  StoredAvatar stored = MakeStoredAvatar(bytes);
  if (stored.jpeg) return std::nullopt;
  return std::move(stored.problem);
}

}  // namespace server
