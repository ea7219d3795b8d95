#include "platform/picture.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>

#include "platform/jpeg_codec.h"

namespace platform {
namespace {

bool SideOk(int w, int h) { return w >= 1 && h >= 1 && w <= kMaxPictureSide && h <= kMaxPictureSide; }

bool LooksLikeJpeg(std::string_view b) {
    return b.size() >= 3 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xD8 &&
           static_cast<unsigned char>(b[2]) == 0xFF;
}

bool LooksLikePng(std::string_view b) { return b.size() >= 8 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8); }

std::optional<Picture> DecodePng(std::string_view bytes) {
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int size = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(data, size, &w, &h, &channels) || !SideOk(w, h)) return std::nullopt;
    stbi_uc* pixels = stbi_load_from_memory(data, size, &w, &h, &channels, 4);
    if (!pixels) return std::nullopt;
    Picture p(w, h);
    std::copy(pixels, pixels + p.rgba.size(), p.rgba.begin());
    stbi_image_free(pixels);
    return p;
}

// Sprites made from pictures, by path; an entry leaves with its last sprite reference.
std::mutex runtimeMu;
std::map<std::string, std::shared_ptr<const Picture>>& RuntimePictures() {
    static std::map<std::string, std::shared_ptr<const Picture>> m;
    return m;
}
std::atomic<std::uint64_t> nextRuntimeId{1};

}  // namespace

std::optional<Picture> DecodePicture(std::string_view bytes) {
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
    if (LooksLikeJpeg(bytes)) return detail::DecodeJpegBytes(bytes);
    if (LooksLikePng(bytes)) return DecodePng(bytes);
    return std::nullopt;
}

Picture ResizeBilinear(const Picture& src, int width, int height) {
    if (width < 1 || height < 1 || src.empty()) return {};
    Picture out(width, height);
    const double sx = static_cast<double>(src.width) / width;
    const double sy = static_cast<double>(src.height) / height;
    for (int y = 0; y < height; ++y) {
        const double fy = std::clamp((y + 0.5) * sy - 0.5, 0.0, static_cast<double>(src.height - 1));
        const int y0 = static_cast<int>(fy);
        const int y1 = std::min(y0 + 1, src.height - 1);
        const double ty = fy - y0;
        for (int x = 0; x < width; ++x) {
            const double fx = std::clamp((x + 0.5) * sx - 0.5, 0.0, static_cast<double>(src.width - 1));
            const int x0 = static_cast<int>(fx);
            const int x1 = std::min(x0 + 1, src.width - 1);
            const double tx = fx - x0;
            const std::uint8_t* a = src.At(x0, y0);
            const std::uint8_t* b = src.At(x1, y0);
            const std::uint8_t* c = src.At(x0, y1);
            const std::uint8_t* d = src.At(x1, y1);
            std::uint8_t* o = out.At(x, y);
            for (int k = 0; k < 4; ++k) {
                const double top = a[k] + (b[k] - a[k]) * tx;
                const double bottom = c[k] + (d[k] - c[k]) * tx;
                o[k] = static_cast<std::uint8_t>(std::lround(top + (bottom - top) * ty));
            }
        }
    }
    return out;
}

Picture CropCenterSquare(const Picture& src) {
    if (src.empty()) return {};
    const int side = std::min(src.width, src.height);
    const int x0 = (src.width - side) / 2;
    const int y0 = (src.height - side) / 2;
    Picture out(side, side);
    for (int y = 0; y < side; ++y) std::copy_n(src.At(x0, y0 + y), static_cast<std::size_t>(side) * 4, out.At(0, y));
    return out;
}

std::string EncodeJpeg(const Picture& p, int quality) {
    if (p.empty()) return {};
    return detail::EncodeJpegBytes(p, std::clamp(quality, 1, 100));
}

std::string EncodePng(const Picture& p) {
    if (p.empty()) return {};
    std::string png;
    const auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
    };
    if (!stbi_write_png_to_func(append, &png, p.width, p.height, 4, p.rgba.data(), p.width * 4)) return {};
    return png;
}

SpriteRef SpriteFromPicture(std::shared_ptr<const Picture> picture) {
    if (!picture) return nullptr;
    const std::string path = "Runtime/Picture/" + std::to_string(nextRuntimeId++);
    {
        std::lock_guard lock(runtimeMu);
        RuntimePictures()[path] = picture;
    }
    return std::shared_ptr<const Sprite>(new Sprite{path, picture->width, picture->height}, [](const Sprite* s) {
        {
            std::lock_guard lock(runtimeMu);
            RuntimePictures().erase(s->path);
        }
        delete s;
    });
}

std::shared_ptr<const Picture> PictureOf(const Sprite& sprite) {
    std::lock_guard lock(runtimeMu);
    auto it = RuntimePictures().find(sprite.path);
    return it == RuntimePictures().end() ? nullptr : it->second;
}

}  // namespace platform
