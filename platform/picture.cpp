/*
 * Recognises, checks, decodes, scales, crops and encodes RGBA pictures, and keeps the table behind
 * sprites made at run time. The leading bytes choose the decoder: the JPEG codec or stb. Decoding
 * within bounds first reads the structure through PictureBoundsProblem and decodes only when that
 * finds nothing. Background decoding runs the same path on one worker thread and hands the result
 * over through a PictureDecode under its mutex. Sprites and their pictures are tied by path in a
 * map guarded by runtimeMu.
 */
#include "platform/picture.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "platform/jpeg_codec.h"

namespace platform {
namespace {

bool SideOk(int w, int h) { return w >= 1 && h >= 1 && w <= kMaxPictureSide && h <= kMaxPictureSide; }

bool LooksLikeJpeg(std::string_view b) {
    return b.size() >= 3 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xD8 &&
           static_cast<unsigned char>(b[2]) == 0xFF;
}

bool LooksLikePng(std::string_view b) { return b.size() >= 8 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8); }

unsigned Byte(std::string_view b, std::size_t at) { return static_cast<unsigned char>(b[at]); }
// Big-endian, as both formats store their numbers: bytes 0x01 0x90 give 400. The caller makes sure
// that at + 1 is inside the data.
unsigned Word(std::string_view b, std::size_t at) { return Byte(b, at) << 8 | Byte(b, at + 1); }
bool IsRestart(unsigned m) { return m >= 0xD0 && m <= 0xD7; }

// The offset of the marker that ends the entropy-coded data from `at` on, or npos.
std::size_t EndOfScanData(std::string_view b, std::size_t at) {
    // Inside a scan, FF 00 stands for a data byte of FF and FF D0 to FF D7 are restart markers, so
    // both are stepped over whole. After FF FF only one byte is skipped, since the second FF may
    // begin the marker. The result is the offset of the FF itself, where JpegProblem expects to go
    // on.
    while (at < b.size()) {
        const void* ff = std::memchr(b.data() + at, 0xFF, b.size() - at);
        if (!ff) return std::string_view::npos;
        at = static_cast<std::size_t>(static_cast<const char*>(ff) - b.data());
        if (at + 1 >= b.size()) return std::string_view::npos;
        const unsigned next = Byte(b, at + 1);
        if (next == 0x00 || IsRestart(next))
            at += 2;
        else if (next == 0xFF)
            at += 1;
        else
            return at;
    }
    return std::string_view::npos;
}

// The marker walk of a JPEG picture: the same checks as the server's on an upload.
std::optional<std::string> JpegProblem(std::string_view b, const PictureBounds& bounds) {
    bool framed = false;
    int components = 0, scans = 0, segments = 0;
    // Starts behind the two-byte start marker, which LooksLikeJpeg has already matched.
    std::size_t at = 2;
    for (;;) {
        if (at >= b.size() || Byte(b, at) != 0xFF) return "damaged JPEG structure";
        while (at < b.size() && Byte(b, at) == 0xFF) ++at;
        if (at >= b.size()) return "JPEG cut short";
        const unsigned marker = Byte(b, at++);
        // The end marker counts only after a frame and at least one scan; bytes behind it are not
        // looked at.
        if (marker == 0xD9) {
            if (!framed || scans == 0) return "JPEG without picture data";
            return std::nullopt;
        }
        // These markers carry no length field, so reading one as a segment would take picture
        // bytes for a length.
        if (marker == 0xD8 || marker == 0x00 || marker == 0x01 || IsRestart(marker)) return "JPEG marker out of place";
        if (at + 2 > b.size()) return "JPEG cut short";
        const std::size_t length = Word(b, at);
        // The length counts its own two bytes: a value of 17 leaves a body of 15, and anything
        // below 2 would make length - 2 wrap around.
        if (length < 2 || at + length > b.size()) return "JPEG cut short";
        if (++segments > bounds.maxSegments) return "too many JPEG segments";
        const std::string_view body = b.substr(at + 2, length - 2);
        at += length;
        // Baseline, extended sequential and progressive Huffman frames; the body holds precision,
        // height, width and component count, in that order.
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            if (framed || body.size() < 6 || Byte(body, 0) != 8) return "unsupported JPEG frame";
            framed = true;
            const int height = static_cast<int>(Word(body, 1)), width = static_cast<int>(Word(body, 3));
            components = static_cast<int>(Byte(body, 5));
            if (!SideOk(width, height) || width > bounds.maxSide || height > bounds.maxSide) return "picture size out of range";
            // Six fixed bytes and three per component: 9 for a grey picture, 15 for a
            // three-component one.
            if ((components != 1 && components != 3) || body.size() != 6 + 3 * static_cast<std::size_t>(components))
                return "unsupported JPEG frame";
        } else if (marker == 0xDA) {
            if (!framed) return "JPEG scan before its frame";
            if (++scans > bounds.maxScans) return "too many JPEG scans";
            // One count byte, two bytes per component and three closing bytes: a scan of 3
            // components has a body of 10.
            if (body.empty() || Byte(body, 0) < 1 || static_cast<int>(Byte(body, 0)) > components ||
                body.size() != 4 + 2 * static_cast<std::size_t>(Byte(body, 0)))
                return "damaged JPEG scan header";
            // The entropy-coded data has no length, so its end must be searched for. The walk then
            // resumes at the next marker, which may open another scan.
            at = EndOfScanData(b, at);
            if (at == std::string_view::npos) return "JPEG cut short";
        } else if (!(marker == 0xC4 || marker == 0xDB || marker == 0xDD || (marker >= 0xE0 && marker <= 0xEF) ||
                     marker == 0xFE)) {
            // Besides frames and scans, only Huffman and quantisation tables, restart intervals,
            // application segments and comments pass; arithmetic coding, for one, ends here.
            return "unsupported JPEG coding";
        }
    }
}

// One thread decodes the pictures queued by DecodePictureInBackground, in order; it ends with
// the program, after the picture it is decoding.
class Decoder {
public:
    ~Decoder() {
        {
            // The flag is set under the lock so that the worker cannot miss it between testing its
            // condition and going to sleep. The join keeps the members alive until Run has
            // returned.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable()) thread_.join();
    }
    void Queue(std::function<void()> job) {
        {
            std::lock_guard lock(mutex_);
            // The thread starts with the first job, so a program that queues none has no worker.
            // The lock keeps two callers from both starting one.
            if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
            jobs_.push_back(std::move(job));
        }
        wake_.notify_one();
    }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // An empty queue here means that stopping_ woke the worker. Jobs still queued at that
            // point are run before it returns.
            if (jobs_.empty()) return;
            auto job = std::move(jobs_.front());
            jobs_.pop_front();
            // The job runs without the lock, so Queue need not wait for a whole decode; the job
            // has already left the deque by then.
            lock.unlock();
            job();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};

// Sprites made from pictures, by path; an entry leaves with its last sprite reference.
std::mutex runtimeMu;
std::map<std::string, std::shared_ptr<const Picture>>& RuntimePictures() {
    static std::map<std::string, std::shared_ptr<const Picture>> m;
    return m;
}
// Atomic, so sprites made on different threads still get different paths.
std::atomic<std::uint64_t> nextRuntimeId{1};

}  // namespace

std::optional<Picture> detail::DecodeWithStb(std::string_view bytes) {
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int size = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    // The sides are read from the header first, so an oversized picture is refused before its
    // pixels are allocated.
    if (!stbi_info_from_memory(data, size, &w, &h, &channels) || !SideOk(w, h)) return std::nullopt;
    // The final 4 makes stb deliver RGBA whatever the file holds, which matches the w * h * 4
    // bytes of Picture's buffer.
    stbi_uc* pixels = stbi_load_from_memory(data, size, &w, &h, &channels, 4);
    if (!pixels) return std::nullopt;
    Picture p(w, h);
    std::copy(pixels, pixels + p.rgba.size(), p.rgba.begin());
    stbi_image_free(pixels);
    return p;
}

std::optional<Picture> DecodePicture(std::string_view bytes) {
    // stb takes the length as an int, so a larger size would not survive the cast in
    // DecodeWithStb.
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
    if (LooksLikeJpeg(bytes)) return detail::DecodeJpegBytes(bytes);
    if (LooksLikePng(bytes)) return detail::DecodeWithStb(bytes);
    return std::nullopt;
}

std::optional<std::string> PictureBoundsProblem(std::string_view bytes, const PictureBounds& bounds) {
    if (bytes.empty()) return "empty";
    if (bytes.size() > bounds.maxBytes) return "larger than the bounds";
    if (LooksLikeJpeg(bytes)) return JpegProblem(bytes, bounds);
    if (LooksLikePng(bytes)) {
        // The header chunk comes first: its width and height bound what the picture inflates to.
        if (bytes.size() < 24 || bytes.substr(12, 4) != "IHDR") return "damaged PNG header";
        // Joins two 16-bit words into a 32-bit side, width at offset 16 and height at 20. In 64
        // bits a value of 2^31 or more stays positive and fails the maxSide test instead of
        // turning negative.
        const auto side = [&](std::size_t at) {
            return static_cast<std::int64_t>(Word(bytes, at)) << 16 | static_cast<std::int64_t>(Word(bytes, at + 2));
        };
        if (side(16) < 1 || side(20) < 1 || side(16) > bounds.maxSide || side(20) > bounds.maxSide)
            return "picture size out of range";
        return std::nullopt;
    }
    return "neither JPEG nor PNG";
}

std::optional<Picture> DecodePicture(std::string_view bytes, const PictureBounds& bounds) {
    // A returned reason makes the optional true, so any problem stops the decode.
    if (PictureBoundsProblem(bytes, bounds)) return std::nullopt;
    return DecodePicture(bytes);
}

bool PictureDecode::done() const {
    std::lock_guard lock(mutex_);
    return done_;
}

std::optional<Picture> PictureDecode::Take() {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [this] { return done_; });
    // Moving out leaves picture_ engaged but without its pixels, so a second call would return a
    // picture whose size no longer matches its buffer.
    return std::move(picture_);
}

bool PictureDecode::ranInBackground() const {
    std::lock_guard lock(mutex_);
    return background_;
}

void PictureDecode::Finish(std::optional<Picture> picture, bool background) {
    {
        // Result and flag change under one lock, so whoever sees done_ also sees the picture.
        std::lock_guard lock(mutex_);
        picture_ = std::move(picture);
        background_ = background;
        done_ = true;
    }
    finished_.notify_all();
}

std::shared_ptr<PictureDecode> DecodePictureInBackground(std::string bytes, const PictureBounds& bounds) {
    auto decode = std::make_shared<PictureDecode>();
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    decode->Finish(DecodePicture(bytes, bounds), false);
#else
    static Decoder decoder;
    // The job shares ownership of decode, so the caller may drop its pointer early. It also owns
    // the bytes, which the string_view inside DecodePicture refers to while decoding.
    decoder.Queue([decode, bytes = std::move(bytes), bounds] { decode->Finish(DecodePicture(bytes, bounds), true); });
#endif
    return decode;
}

Picture ResizeBilinear(const Picture& src, int width, int height) {
    if (width < 1 || height < 1 || src.empty()) return {};
    Picture out(width, height);
    const double sx = static_cast<double>(src.width) / width;
    const double sy = static_cast<double>(src.height) / height;
    for (int y = 0; y < height; ++y) {
        // Maps the centre of an output row to source rows. Going from 4 rows to 2, row 0 lands at
        // 0.5 * 2 - 0.5 = 0.5, midway between source rows 0 and 1. Going from 2 to 4 it lands at
        // -0.25, which the clamp turns into 0.
        const double fy = std::clamp((y + 0.5) * sy - 0.5, 0.0, static_cast<double>(src.height - 1));
        const int y0 = static_cast<int>(fy);
        // On the last row y1 equals y0, so the blend reads no row beyond the picture.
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
                // Blends along x in both rows, then between them along y. The weights lie in 0 to
                // 1, so the rounded result fits a byte.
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
    // An odd remainder leaves its extra pixel on the right or bottom: a 5 by 2 picture gives side
    // 2 and x0 = 1, keeping columns 1 and 2.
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
    // stb passes the output to this callback, with the string travelling as the context pointer.
    // The lambda captures nothing because stb takes a plain function pointer.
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
    // The deleter runs with the last reference and removes the table entry before deleting the
    // sprite, as the path it looks up is part of the sprite.
    return std::shared_ptr<const Sprite>(new Sprite{path, picture->width, picture->height}, [](const Sprite* s) {
        {
            std::lock_guard lock(runtimeMu);
            RuntimePictures().erase(s->path);
        }
        delete s;
    });
}

// The returned pointer shares ownership, so the pixels stay valid even if the sprite goes away
// afterwards.
std::shared_ptr<const Picture> PictureOf(const Sprite& sprite) {
    std::lock_guard lock(runtimeMu);
    auto it = RuntimePictures().find(sprite.path);
    return it == RuntimePictures().end() ? nullptr : it->second;
}

}  // namespace platform
