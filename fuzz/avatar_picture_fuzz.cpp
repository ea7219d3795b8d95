// Avatar pictures: the bytes a download answers (or a picked file holds) are decoded by the game,
// and the bytes an upload carries are checked and encoded afresh by the server. Neither crashes on
// any bytes; a picture the server accepts lies within the game's bounds, and what it stores of it
// is a picture every game shows within them; and the picture the game uploads from any decodable
// file passes the server's check.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "online/ranking_controller.h"
#include "platform/picture.h"
#include "avatar_picture.h"

// A JPEG whose JFIF header names revision 0.01: the game's decoder refuses it for that warning,
// the server encodes it afresh.
std::string JpegOfUnknownRevision() {
    std::string jpeg = fuzz::SampleJpeg(16, 16);
    if (jpeg.size() > 12 && jpeg.compare(6, 5, std::string("JFIF\0", 5)) == 0) {
        jpeg[11] = 0;
        jpeg[12] = 1;
    }
    return jpeg;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::WriteGeneratedSeeds(*argc, *argv,
                              {{"gen-jpeg-16x16", fuzz::SampleJpeg(16, 16)},
                               {"gen-jpeg-jfif-revision-0.01", JpegOfUnknownRevision()},
                               {"gen-jpeg-40x24-q30", fuzz::SampleJpeg(40, 24, 30)},
                               {"gen-png-8x8", fuzz::SamplePng(8, 8)},
                               {"gen-png-33x17", fuzz::SamplePng(33, 17)}});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const auto picture = platform::DecodePicture(bytes);
    if (picture) {
        fuzz::Require(picture->width >= 1 && picture->height >= 1 && picture->width <= platform::kMaxPictureSide &&
                          picture->height <= platform::kMaxPictureSide,
                      "a decoded picture has a size within the limits");
        fuzz::Require(picture->rgba.size() == static_cast<std::size_t>(picture->width) *
                                                  static_cast<std::size_t>(picture->height) * 4,
                      "a decoded picture holds every pixel");
        // What the game uploads from this picture, as the picker hands it over (cropped square)
        // and as a file of any shape: the shorter side scaled to 128, sides up to 4096, JPEG.
        const platform::Picture square = platform::CropCenterSquare(*picture);
        const std::string upload = platform::EncodeJpeg(slots::RankingController::Resize(square), 75);
        fuzz::Require(!server::AvatarProblem(upload), "the server accepts the square avatar the game uploads");
        const long long w = picture->width, h = picture->height;
        const long long longer = w > h ? w * 128 / h : h * 128 / w;
        if (longer <= 4096) {
            const std::string whole = platform::EncodeJpeg(slots::RankingController::Resize(*picture), 75);
            fuzz::Require(!server::AvatarProblem(whole), "the server accepts the avatar the game uploads");
        }
    }

    // Downloads are decoded within the avatar bounds: what passes them decodes as it would unbounded.
    const auto bounded = platform::DecodePicture(bytes, platform::kAvatarBounds);
    if (bounded) fuzz::Require(picture && bounded->rgba == picture->rgba, "the bounds only refuse, never alter");
    const server::StoredAvatar stored = server::MakeStoredAvatar(bytes);
    if (stored.jpeg) {
        // The server stores its own encoding, so an upload the game's decoder would refuse for a
        // harmless warning (an unknown JFIF revision) may still be accepted; its structure must
        // lie within the game's bounds all the same.
        fuzz::Require(!platform::PictureBoundsProblem(bytes, platform::kAvatarBounds),
                      "a picture the server accepts lies within the game's bounds");
        fuzz::Require(platform::DecodePicture(*stored.jpeg, platform::kAvatarBounds).has_value(),
                      "what the server stores and serves, the game shows within its bounds");
    }
    return 0;
}
