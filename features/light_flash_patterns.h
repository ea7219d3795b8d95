#pragma once
// The lamp patterns of the coin fortune wheel and of the free-standing lamp rings. Lamp i is
// lightObjs[i]; off is dots[0] and on is dots[1]. Each pattern is a chain of short routines of
// the ring's component, each of which starts the next:
//   idle blink (a, b): after 0.2 s, even lamps show a and odd ones b; blinks on (swapping a and
//     b) until its count reaches a random 10..29, then the single chaser runs round once and
//     the blinking starts over;
//   single chaser: one lamp on for 0.05 s at a time, lamp 0 to the last;
//   spinning chaser: every 0.05 s two neighbouring lamps on for 0.1 s, stepping by two.
// Ring needs: lightObjs (DotLight*), dots (sprites), count (int), SpinChaserStarts().
#include <vector>

#include "platform/engine.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/sprite.h"
#include "platform/ui.h"
#include "screens/small_parts.h"

namespace slots {

template <class Ring>
class LampPatterns {
public:
    // Stops every routine of the ring, turns every lamp off and starts the idle blink (true)
    // or the spinning chasers (false).
    static void Animate(Ring* r, bool playAnim) {
        r->scene()->scheduler().StopAllOf(r);
        for (int i = 0; i < Count(r); ++i) Show(r, i, Off(r));
        if (playAnim) {
            platform::StartRoutine(r, IdleBlink(r, Off(r), On(r)));
        } else {
            for (int start : r->SpinChaserStarts()) platform::StartRoutine(r, SpinChaser(r, start));
        }
    }

private:
    static int Count(const Ring* r) { return static_cast<int>(r->lightObjs.size()); }
    static platform::SpriteRef Off(const Ring* r) { return r->dots.size() > 0 ? r->dots[0] : nullptr; }
    static platform::SpriteRef On(const Ring* r) { return r->dots.size() > 1 ? r->dots[1] : nullptr; }
    static void Show(Ring* r, int i, const platform::SpriteRef& sprite) {
        if (i < 0 || i >= Count(r)) return;
        DotLight* lamp = r->lightObjs[static_cast<std::size_t>(i)];
        platform::Image* image = lamp ? (lamp->spRend ? lamp->spRend : lamp->gameObject()->template GetComponent<platform::Image>()) : nullptr;
        if (image) image->sprite = sprite;
    }

    static platform::Routine IdleBlink(Ring* r, platform::SpriteRef a, platform::SpriteRef b) {
        co_await platform::Wait(0.2);
        r->count += 1;
        for (int i = 0; i < Count(r); ++i) Show(r, i, i % 2 == 0 ? a : b);
        if (r->count < platform::PresentationRandom().Range(10, 30)) platform::StartRoutine(r, IdleBlink(r, b, a));
        else platform::StartRoutine(r, SingleChaser(r, 0));
    }

    static platform::Routine SingleChaser(Ring* r, int i) {
        if (i < Count(r)) {
            Show(r, i, On(r));
            co_await platform::Wait(0.05);
            Show(r, i, Off(r));
            co_await platform::NextFrame();
            platform::StartRoutine(r, SingleChaser(r, i + 1));
        } else {
            r->count = 0;
            platform::StartRoutine(r, IdleBlink(r, Off(r), On(r)));
        }
    }

    static platform::Routine SpinChaser(Ring* r, int i) {
        co_await platform::Wait(0.05);
        if (i < Count(r) - 1) {
            Show(r, i, On(r));
            Show(r, i + 1, On(r));
            co_await platform::Wait(0.1);
            Show(r, i, Off(r));
            Show(r, i + 1, Off(r));
            platform::StartRoutine(r, SpinChaser(r, i + 2));
        } else {
            platform::StartRoutine(r, SpinChaser(r, 0));
        }
    }
};

}  // namespace slots
