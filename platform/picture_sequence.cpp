#include "platform/picture_sequence.h"

namespace platform {

void PictureSequence::OnEnable() {
    if (fadeOut) SetAlpha(1.0f);
    Play();
}

void PictureSequence::Play() {
    image = gameObject()->GetComponent<Image>();
    spriteRenderer = gameObject()->GetComponent<SpriteRenderer>();
    if (!folder.empty()) {
        frames.clear();
        for (auto& s : LoadAll(folder))
            if (s) frames.push_back(s);
    }
    // Nothing to play: the running sequence stops and the image keeps what it shows.
    playing.Stop();
    if (frames.empty()) return;
    // A routine on a hidden object would play unseen; OnEnable starts it when shown.
    if (!gameObject()->activeInHierarchy()) return;
    playing = StartRoutine(this, Step());
}

void PictureSequence::SetAlpha(float a) {
    if (auto* img = image ? image : gameObject()->GetComponent<Image>()) img->color.a = a;
}

void PictureSequence::Show(int index) {
    index_ = index;
    const auto& frame = frames[static_cast<std::size_t>(index)];
    if (image) image->sprite = frame;
    if (spriteRenderer) spriteRenderer->sprite = frame;
}

Routine PictureSequence::Step() {
    // Play() restarts the routine on every reload, so the list only changes under it when a
    // caller edits `frames` directly: read its size at every step.
    auto count = [this] { return static_cast<int>(frames.size()); };
    auto present = [this, &count](int i) { return i >= 0 && i < count() && frames[static_cast<std::size_t>(i)]; };
    int index = 0;
    // Frames stepped over since the last one shown: a whole pass without a frame to show
    // (every frame missing, or a loop start beyond the end) ends the run instead of spinning.
    int skipped = 0;
    for (;;) {
        if (present(index)) {
            skipped = 0;
            Show(index);
            // A zero wait would loop within one instant for ever: at least a frame per picture.
            if (frameSeconds > 0) co_await Wait(frameSeconds);
            else co_await NextFrame();
        } else if (++skipped > count()) {
            co_return;
        }
        const int n = count();
        ++index;
        if (!fadeOut && index >= n) {
            if (!loop) co_return;  // the last picture stays shown
            index = loopFrom;
        } else if (fadeOut && index >= n - 10) {
            if (index >= n) {
                gameObject()->SetActive(false);
                co_return;
            }
            SetAlpha(static_cast<float>(n - index) / 10.0f);
        }
    }
}

bool PictureSequence::OnMessage(std::string_view name, const MessageArg&) {
    if (name != "Gif") return false;
    Play();
    return true;
}

}  // namespace platform
