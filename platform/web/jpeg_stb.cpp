// JPEG through stb (the browser's platform: libjpeg-turbo is not built for WebAssembly).
#include <stb_image_write.h>

#include "platform/jpeg_codec.h"

namespace platform::detail {

std::optional<Picture> DecodeJpegBytes(std::string_view bytes) { return DecodeWithStb(bytes); }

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
