/*
 * Draws the console's window model with SDL and turns mouse input over it into calls on the
 * Console. Draw and the input methods work out the button and list rectangles with the same
 * helpers, so what is clicked matches what is seen. The view itself keeps only the scroll offset,
 * whether the list follows its newest line, and the drag in progress. Draw limits the offset each
 * frame, because the number of lines can change between inputs.
 */
#include "app/desktop/console_view.h"

#include <algorithm>

namespace slots::desktop {

using namespace platform;

namespace {
SurfaceRect Of(const Rect& r) { return {r.x, r.y, r.width, r.height}; }

// Blending is set on each call because it is renderer state that other drawing may change; without
// it the window's alpha of 235 would have no effect.
void Fill(SDL_Renderer* r, const SurfaceRect& s, Uint8 cr, Uint8 cg, Uint8 cb, Uint8 ca) {
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(r, cr, cg, cb, ca);
    const SDL_FRect f{s.x, s.y, s.w, s.h};
    SDL_RenderFillRectF(r, &f);
}

void Frame(SDL_Renderer* r, const SurfaceRect& s, Uint8 c) {
    SDL_SetRenderDrawColor(r, c, c, c, 255);
    const SDL_FRect f{s.x, s.y, s.w, s.h};
    SDL_RenderDrawRectF(r, &f);
}
}  // namespace

Console* ConsoleView::Find(const Scene& scene) {
    for (const auto& root : scene.roots())
        if (auto* c = root->GetComponentInChildren<Console>(false)) return c;
    return nullptr;
}

// Both buttons sit 32 above the window's bottom edge and are 26 high, which leaves 6 below. Clear
// spans x 8 to 98 and Collapse 108 to 228, so they never overlap.
SurfaceRect ConsoleView::ClearRect(const Rect& w) { return {w.x + 8, w.y + w.height - 32, 90, 26}; }
SurfaceRect ConsoleView::CollapseRect(const Rect& w) { return {w.x + 108, w.y + w.height - 32, 120, 26}; }

SurfaceRect ConsoleView::ListRect(const Rect& w) const {
    const float top = w.y + std::max(20.0f, 22.0f);
    // The list starts 22 below the window's top and leaves 40 at the bottom for the buttons: a
    // window 300 high gets a list of 238. Below a height of 62 it is empty, not negative.
    return {w.x + 6, top, w.width - 12, std::max(0.0f, w.y + w.height - 40 - top)};
}

void ConsoleView::Draw(Console& console) {
    const ConsoleWindowModel* m = console.View();
    if (!m) return;
    // A clip rectangle left by earlier drawing would cut the window.
    SDL_RenderSetClipRect(renderer_, nullptr);
    const SurfaceRect win = Of(m->rect);
    Fill(renderer_, win, 16, 18, 26, 235);
    Frame(renderer_, win, 120);
    const SurfaceRect bar{win.x, win.y, win.w, 20};
    Fill(renderer_, bar, 44, 48, 64, 255);
    TextRenderer::Label title;
    title.text = &m->title;
    title.fontSize = kFontSize;
    title.rich = false;
    title.boxSize = {bar.w, bar.h};
    title.centre = {bar.x + bar.w / 2, bar.y + bar.h / 2};
    title.shadow = false;
    text_.Draw(title);

    const SurfaceRect list = ListRect(m->rect);
    const float content = kLineHeight * static_cast<float>(m->lines.size());
    const float maxScroll = std::max(0.0f, content - list.h);
    // Following moves to the end before the clamp. The clamp then catches an offset left too large
    // when lines were cleared or collapsed, and the result is handed back to the console.
    if (follow_) scroll_ = maxScroll;
    scroll_ = std::clamp(scroll_, 0.0f, maxScroll);
    console.scrollPosition = {0, scroll_};
    const SDL_Rect clip{static_cast<int>(list.x), static_cast<int>(list.y), static_cast<int>(list.w), static_cast<int>(list.h)};
    SDL_RenderSetClipRect(renderer_, &clip);
    const std::size_t first = static_cast<std::size_t>(scroll_ / kLineHeight);
    for (std::size_t i = first; i < m->lines.size(); ++i) {
        const float y = list.y + static_cast<float>(i) * kLineHeight - scroll_;
        if (y > list.y + list.h) break;
        TextRenderer::Label line;
        line.text = &m->lines[i].text;
        line.fontSize = kFontSize;
        line.rich = false;
        line.boxSize = {100000, kLineHeight};  // one line each, cut at the window's edge
        // Half the box width of 100000, which puts the left edge of the text at list.x. The two
        // numbers have to change together.
        line.centre = {list.x + 50000, y + kLineHeight / 2};
        line.alignLeft = true;
        line.color = m->lines[i].color;
        line.shadow = false;
        text_.Draw(line);
    }
    SDL_RenderSetClipRect(renderer_, nullptr);

    const SurfaceRect clear = ClearRect(m->rect), collapse = CollapseRect(m->rect);
    Fill(renderer_, clear, 60, 66, 90, 255);
    Frame(renderer_, clear, 160);
    TextRenderer::Label c;
    c.text = &m->clearButton.text;
    c.fontSize = kFontSize;
    c.rich = false;
    c.boxSize = {clear.w, clear.h};
    c.centre = {clear.x + clear.w / 2, clear.y + clear.h / 2};
    c.shadow = false;
    text_.Draw(c);
    const SurfaceRect box{collapse.x + 4, collapse.y + 5, 16, 16};
    Fill(renderer_, box, 235, 235, 235, 255);
    if (m->collapseOn) Fill(renderer_, {box.x + 4, box.y + 4, 8, 8}, 30, 110, 220, 255);
    // Copies the font settings of the Clear label. The text starts at 26: 4 of margin, 16 of box
    // and 6 of gap.
    TextRenderer::Label t = c;
    t.text = &m->collapseToggle.text;
    t.boxSize = {collapse.w - 26, collapse.h};
    t.centre = {collapse.x + 26 + (collapse.w - 26) / 2, collapse.y + collapse.h / 2};
    t.alignLeft = true;
    text_.Draw(t);
}

bool ConsoleView::Press(Vec2 at, Console& console) {
    const ConsoleWindowModel* m = console.View();
    if (!m || !Of(m->rect).Contains(at)) return false;
    const SurfaceRect bar{m->rect.x + m->titleBarRect.x, m->rect.y + m->titleBarRect.y,
                          std::min(m->titleBarRect.width, m->rect.width), m->titleBarRect.height};
    if (bar.Contains(at)) {
        dragging_ = true;
        // The grip point inside the window, which Move subtracts again. With the window at (100,
        // 50) and a press at (130, 60) it is (30, 10), so moving to (200, 100) puts the window at
        // (170, 90) without a jump.
        grab_ = {at.x - m->rect.x, at.y - m->rect.y};
    } else if (ClearRect(m->rect).Contains(at)) {
        console.ClickClear();
        follow_ = true;
    } else if (CollapseRect(m->rect).Contains(at)) {
        console.SetCollapse(!m->collapseOn);
    }
    // A press anywhere on the window counts as taken, even where it does nothing.
    return true;
}

bool ConsoleView::Move(Vec2 at, Console& console) {
    if (!dragging_) return false;
    Rect r = console.windowRect;
    r.x = at.x - grab_.x;
    r.y = at.y - grab_.y;
    console.MoveWindow(r);
    return true;
}

bool ConsoleView::Release(Vec2 at, Console& console) {
    // Read before it is cleared, so the release that ends a drag counts as taken even outside the
    // window.
    const bool was = dragging_;
    dragging_ = false;
    const ConsoleWindowModel* m = console.View();
    return was || (m && Of(m->rect).Contains(at));
}

bool ConsoleView::Wheel(Vec2 at, float lines, Console& console) {
    const ConsoleWindowModel* m = console.View();
    if (!m || !Of(m->rect).Contains(at)) return false;
    const SurfaceRect list = ListRect(m->rect);
    const float maxScroll = std::max(0.0f, kLineHeight * static_cast<float>(m->lines.size()) - list.h);
    // Positive `lines` scroll towards older entries, three lines for each unit.
    scroll_ = std::clamp(scroll_ - lines * 3 * kLineHeight, 0.0f, maxScroll);
    // Scrolling up stops the following and reaching the bottom resumes it. When all lines fit, the
    // maximum is zero and following stays on.
    follow_ = scroll_ >= maxScroll;
    return true;
}

}  // namespace slots::desktop
