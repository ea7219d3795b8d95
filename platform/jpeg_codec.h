#pragma once
// The JPEG codec behind DecodePicture and EncodeJpeg: libjpeg-turbo on the desktop, stb in the
// browser. Internal to the engine's picture code.
#include <optional>
#include <string>
#include <string_view>

#include "platform/picture.h"

namespace platform::detail {

// The picture, or nullopt when the bytes are not a JPEG that decodes within kMaxPictureSide.
std::optional<Picture> DecodeJpegBytes(std::string_view bytes);
// JPEG bytes at `quality` (already clamped to 1..100), 4:2:0; empty on failure.
std::string EncodeJpegBytes(const Picture& picture, int quality);

// The picture stb decodes from the bytes (PNG everywhere, JPEG in the browser), or nullopt when
// it cannot or the picture is not within kMaxPictureSide.
std::optional<Picture> DecodeWithStb(std::string_view bytes);

}  // namespace platform::detail
