// JPEG through libjpeg-turbo (the desktop and the server's platform).
#include <turbojpeg.h>

#include "platform/jpeg_codec.h"

namespace platform::detail {
namespace {

// Frees the codec handle on every way out, early returns included.
struct TjHandle {
    tjhandle h;
    explicit TjHandle(tjhandle handle) : h(handle) {}
    ~TjHandle() {
        if (h) tjDestroy(h);
    }
    TjHandle(const TjHandle&) = delete;
    TjHandle& operator=(const TjHandle&) = delete;
};

}  // namespace

std::optional<Picture> DecodeJpegBytes(std::string_view bytes) {
    TjHandle tj(tjInitDecompress());
    if (!tj.h) return std::nullopt;
    // turbojpeg 2.x takes a non-const pointer but only reads through it.
    auto* data = reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data()));
    const auto size = static_cast<unsigned long>(bytes.size());
    int w = 0, h = 0, subsampling = 0, colorspace = 0;
    // The header alone gives the size, so an oversized picture is refused before memory for its
    // pixels is allocated.
    if (tjDecompressHeader3(tj.h, data, size, &w, &h, &subsampling, &colorspace) != 0 || w < 1 || h < 1 ||
        w > kMaxPictureSide || h > kMaxPictureSide)
        return std::nullopt;
    Picture p(w, h);
    // The pitch of 0 means rows packed without gaps, w * 4 bytes each. JPEG has no alpha, so the
    // decoder fills it with 255.
    if (tjDecompress2(tj.h, data, size, p.rgba.data(), w, 0, h, TJPF_RGBA, 0) != 0) return std::nullopt;
    return p;
}

std::string EncodeJpegBytes(const Picture& p, int quality) {
    TjHandle tj(tjInitCompress());
    if (!tj.h) return {};
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // A null out makes turbojpeg allocate the buffer itself; it must go back through tjFree, after
    // the bytes are copied into the string.
    const int rc = tjCompress2(tj.h, p.rgba.data(), p.width, 0, p.height, TJPF_RGBA, &out, &size, TJSAMP_420, quality, 0);
    std::string jpeg = rc == 0 && out ? std::string(reinterpret_cast<const char*>(out), size) : std::string();
    tjFree(out);
    return jpeg;
}

}  // namespace platform::detail
