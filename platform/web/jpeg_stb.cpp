// JPEG through stb (the browser's platform: libjpeg-turbo is not built for WebAssembly).
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>

#include "platform/jpeg_codec.h"

namespace platform::detail {

std::optional<Picture> DecodeJpegBytes(std::string_view bytes) {
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int size = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(data, size, &w, &h, &channels) || w < 1 || h < 1 || w > kMaxPictureSide ||
        h > kMaxPictureSide)
        return std::nullopt;
    stbi_uc* pixels = stbi_load_from_memory(data, size, &w, &h, &channels, 4);
    if (!pixels) return std::nullopt;
    Picture p(w, h);
    std::copy(pixels, pixels + p.rgba.size(), p.rgba.begin());
    stbi_image_free(pixels);
    return p;
}

std::string EncodeJpegBytes(const Picture& p, int quality) {
    std::string jpeg;
    const auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
    };
    // stb writes 4:2:0 below quality 90 and full colour above it; either decodes everywhere.
    if (!stbi_write_jpg_to_func(append, &jpeg, p.width, p.height, 4, p.rgba.data(), quality)) return {};
    return jpeg;
}

}  // namespace platform::detail
