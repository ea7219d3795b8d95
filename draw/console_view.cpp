/*
 * Draws the debug console's window into a draw list and turns mouse events into calls on the
 * console. The list and the two buttons get their places from shared rectangle helpers, so drawing
 * and hit tests agree. A press on the title bar starts a drag, which Move carries on and Release
 * ends. The scroll offset and the follow flag tie the wheel to drawing: Wheel sets both, and Draw
 * applies them and clamps the offset again.
 */
#include "draw/console_view.h"

#include <algorithm>

#include "draw/scene_drawer.h"

namespace slots::draw {

using namespace platform;

namespace {
SurfaceRect Of(const platform::Rect& r) { return {r.x, r.y, r.width, r.height}; }
draw::Rect ToRect(const SurfaceRect& s) { return {s.x, s.y, s.w, s.h}; }
}  // namespace

// With several consoles, the first in root order wins.
Console* ConsoleView::Find(const Scene& scene) {
    for (const auto& root : scene.roots())
        if (auto* c = root->GetComponentInChildren<Console>(false)) return c;
    return nullptr;
}

SurfaceRect ConsoleView::ClearRect(const platform::Rect& w) { return {w.x + 8, w.y + w.height - 32, 90, 26}; }
SurfaceRect ConsoleView::CollapseRect(const platform::Rect& w) { return {w.x + 108, w.y + w.height - 32, 120, 26}; }

// The rows sit between the title bar and the buttons. A window at y 100 and 400 high has its rows
// from 122 to 460, 8 pixels above the buttons at 468. A window less than 62 high gets a height of
// 0, not a negative one.
SurfaceRect ConsoleView::ListRect(const platform::Rect& w) const {
    const float top = w.y + std::max(20.0f, 22.0f);
    return {w.x + 6, top, w.width - 12, std::max(0.0f, w.y + w.height - 40 - top)};
}

void ConsoleView::Draw(Console& console, DrawList& list) {
    const ConsoleWindowModel* m = console.View();
    if (!m) return;
    // A clip lasts until the next clip command, so one left by earlier drawing would cut the
    // window.
    list.Unclip();
    const SurfaceRect win = Of(m->rect);
    list.Fill(ToRect(win), {16, 18, 26, 235});
    list.Outline(ToRect(win), {120, 120, 120, 255});
    const SurfaceRect bar{win.x, win.y, win.w, 20};
    list.Fill(ToRect(bar), {44, 48, 64, 255});
    // Colour channels come as 0 to 1; adding 0.5 before the cast rounds to the nearest byte, so
    // 0.5 becomes 128.
    auto label = [&](const std::string& text, SurfaceRect box, bool alignLeft, Color colour) {
        Label l;
        l.owner = &text;
        l.text = text;
        l.style.fontSize = kFontSize;
        l.style.rich = false;
        l.style.boxWidth = box.w;
        l.style.alignLeft = alignLeft;
        l.style.colour = {static_cast<std::uint8_t>(colour.r * 255 + 0.5f), static_cast<std::uint8_t>(colour.g * 255 + 0.5f),
                          static_cast<std::uint8_t>(colour.b * 255 + 0.5f), static_cast<std::uint8_t>(colour.a * 255 + 0.5f)};
        l.centre = {box.x + box.w / 2, box.y + box.h / 2};
        l.shadow = false;
        AddLabel(list, text_, l);
    };
    label(m->title, bar, false, Color::White());

    const SurfaceRect rows = ListRect(m->rect);
    const float content = kLineHeight * static_cast<float>(m->lines.size());
    const float maxScroll = std::max(0.0f, content - rows.h);
    if (follow_) scroll_ = maxScroll;
    // The list may have shrunk or the window grown since the offset was set, so it is clamped here
    // too.
    scroll_ = std::clamp(scroll_, 0.0f, maxScroll);
    console.scrollPosition = {0, scroll_};
    list.Clip({static_cast<float>(static_cast<int>(rows.x)), static_cast<float>(static_cast<int>(rows.y)),
               static_cast<float>(static_cast<int>(rows.w)), static_cast<float>(static_cast<int>(rows.h))});
    // Starts at the row that crosses the top edge. With an offset of 45, 45 / 18 gives row 2,
    // placed 9 pixels above the list, and the clip hides its upper half.
    const std::size_t first = static_cast<std::size_t>(scroll_ / kLineHeight);
    for (std::size_t i = first; i < m->lines.size(); ++i) {
        const float y = rows.y + static_cast<float>(i) * kLineHeight - scroll_;
        if (y > rows.y + rows.h) break;
        // One line each, cut at the window's edge.
        label(m->lines[i].text, {rows.x, y, 0, kLineHeight}, true, m->lines[i].color);
    }
    list.Unclip();

    const SurfaceRect clear = ClearRect(m->rect), collapse = CollapseRect(m->rect);
    list.Fill(ToRect(clear), {60, 66, 90, 255});
    list.Outline(ToRect(clear), {160, 160, 160, 255});
    label(m->clearButton.text, clear, false, Color::White());
    const SurfaceRect box{collapse.x + 4, collapse.y + 5, 16, 16};
    list.Fill(ToRect(box), {235, 235, 235, 255});
    if (m->collapseOn) list.Fill(ToRect({box.x + 4, box.y + 4, 8, 8}), {30, 110, 220, 255});
    label(m->collapseToggle.text, {collapse.x + 26, collapse.y, collapse.w - 26, collapse.h}, true, Color::White());
}

bool ConsoleView::Press(Vec2 at, Console& console) {
    const ConsoleWindowModel* m = console.View();
    if (!m || !Of(m->rect).Contains(at)) return false;
    const SurfaceRect bar{m->rect.x + m->titleBarRect.x, m->rect.y + m->titleBarRect.y,
                          std::min(m->titleBarRect.width, m->rect.width), m->titleBarRect.height};
    if (bar.Contains(at)) {
        dragging_ = true;
        // Keeping the offset from the corner stops the window jumping to the pointer: taken at x
        // 130 with the window at 100, then moved to 150, it lands at 120.
        grab_ = {at.x - m->rect.x, at.y - m->rect.y};
    } else if (ClearRect(m->rect).Contains(at)) {
        console.ClickClear();
        follow_ = true;
    } else if (CollapseRect(m->rect).Contains(at)) {
        console.SetCollapse(!m->collapseOn);
    }
    // A press between the controls does nothing but still counts as taken.
    return true;
}

bool ConsoleView::Move(Vec2 at, Console& console) {
    if (!dragging_) return false;
    platform::Rect r = console.windowRect;
    r.x = at.x - grab_.x;
    r.y = at.y - grab_.y;
    console.MoveWindow(r);
    return true;
}

bool ConsoleView::Release(Vec2 at, Console& console) {
    // The drag ends wherever the button is let go, even off the window or with the console hidden,
    // and that release still counts as taken.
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
    // Three rows a wheel line: one line up moves the offset back by 54 pixels.
    scroll_ = std::clamp(scroll_ - lines * 3 * kLineHeight, 0.0f, maxScroll);
    // Scrolling back to the end turns following on again; a list that fits has a maximum of 0 and
    // so keeps following.
    follow_ = scroll_ >= maxScroll;
    return true;
}

}  // namespace slots::draw
