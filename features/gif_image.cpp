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
    if (lstSprite.empty()) return;
    gif.Stop();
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
    const int n = static_cast<int>(lstSprite.size());
    int index = 0;
    for (;;) {
        if (index < n && lstSprite[static_cast<std::size_t>(index)]) {
            Show(index);
            co_await platform::Wait(timeWait);
        }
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

}  // namespace slots
