#include "features/gif_image.h"

namespace slots {

void GifImage::OnEnable() {
    if (blurHide) ChangeAnpha(1.0f);
    Gif();
}

void GifImage::Gif() {
    sp = gameObject()->GetComponent<platform::Image>();
    spr = gameObject()->GetComponent<platform::SpriteRenderer>();
    if (!gifPath.empty()) {
        lstSprite.clear();
        for (auto& s : platform::LoadAll(gifPath))
            if (s) lstSprite.push_back(s);
    }
    // Nothing to play: the running sequence stops and the image keeps what it shows.
    gif.Stop();
    if (lstSprite.empty()) return;
    // A routine on a hidden object would play unseen; OnEnable starts it when shown.
    if (!gameObject()->activeInHierarchy()) return;
    gif = platform::StartRoutine(this, ChangeImage());
}

void GifImage::ChangeAnpha(float a) {
    if (auto* img = sp ? sp : gameObject()->GetComponent<platform::Image>()) img->color.a = a;
}

void GifImage::Show(int index) {
    index_ = index;
    const auto& frame = lstSprite[static_cast<std::size_t>(index)];
    if (sp) sp->sprite = frame;
    if (spr) spr->sprite = frame;
}

platform::Routine GifImage::ChangeImage() {
    // Gif() restarts the routine on every reload, so the list only changes under it when a
    // caller edits lstSprite directly: read its size at every step.
    auto count = [this] { return static_cast<int>(lstSprite.size()); };
    auto present = [this, &count](int i) { return i >= 0 && i < count() && lstSprite[static_cast<std::size_t>(i)]; };
    int index = 0;
    // Frames stepped over since the last one shown: a whole pass without a frame to show
    // (every frame missing, or a loop start beyond the end) ends the run instead of spinning.
    int skipped = 0;
    for (;;) {
        if (present(index)) {
            skipped = 0;
            Show(index);
            // A zero wait would loop within one instant for ever: at least a frame per picture.
            if (timeWait > 0) co_await platform::Wait(timeWait);
            else co_await platform::NextFrame();
        } else if (++skipped > count()) {
            co_return;
        }
        const int n = count();
        ++index;
        if (!blurHide && index >= n) {
            if (!loop) co_return;  // the last frame stays shown
            index = from;
        } else if (blurHide && index >= n - 10) {
            if (index >= n) {
                gameObject()->SetActive(false);
                co_return;
            }
            ChangeAnpha(static_cast<float>(n - index) / 10.0f);
        }
    }
}

bool GifImage::OnMessage(std::string_view name, const platform::MessageArg&) {
    if (name != "Gif") return false;
    Gif();
    return true;
}

}  // namespace slots
