#pragma once
// Routines: C++20 coroutines advanced by the frame loop on game time.
//
//   Routine Blink(Lamp* self) { for (;;) { self->Toggle(); co_await Wait(0.5); } }
//   handle = StartRoutine(this, Blink(this));
//
// A routine belongs to a component: it stops when the component is destroyed or its object
// becomes inactive, or when its handle is stopped. A wait resumes at exactly its due time
// (the frame loop jumps the clock to it), so 7 waits of 0.05 s end at 0.35 s. Once running, a
// routine's waits allocate nothing; its frame comes from the block pool (block_pool.h), so starting
// one allocates nothing either once as many were running before.
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

namespace platform {

class Scheduler;
class Component;

class Routine {
public:
    struct promise_type {
        Scheduler* scheduler = nullptr;
        std::uint32_t slot = 0;
        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
        // The coroutine's frame, from the block pool.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }
    // Hands the coroutine over to the scheduler.
    Handle Release() { return std::exchange(h_, {}); }

private:
    explicit Routine(Handle h) : h_(h) {}
    Handle h_;
};

// A weak handle to a started routine. Stopping a finished or stopped routine does nothing.
class RoutineHandle {
public:
    RoutineHandle() = default;
    RoutineHandle(Scheduler* s, std::uint32_t slot, std::uint32_t gen) : s_(s), slot_(slot), gen_(gen) {}
    bool IsRunning() const;
    void Stop();
    explicit operator bool() const { return IsRunning(); }

private:
    Scheduler* s_ = nullptr;
    std::uint32_t slot_ = 0;
    std::uint32_t gen_ = 0;
};

// co_await Wait(seconds): resume after that much game time (0 or less: later in this instant).
struct Wait {
    // Spelled out for compilers without parenthesised aggregate initialisation.
    explicit constexpr Wait(double s) noexcept : seconds(s) {}
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// co_await NextFrame(): resume in the next frame's update.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// co_await Until(pred): resume in the first frame update in which pred() is true.
template <class Pred>
struct Until {
    Pred pred;
    explicit Until(Pred p) : pred(std::move(p)) {}
    bool await_ready() { return pred(); }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

// Starts a routine owned by `owner`; it runs at once up to its first wait.
RoutineHandle StartRoutine(Component* owner, Routine routine);

// A component's DelayAction: after `seconds` of game time run `action` once, unless the routine
// was stopped or its owner went away first.
RoutineHandle StartDelayed(Component* owner, double seconds, std::function<void()> action);

// Internal: lets Until park a routine with a type-erased check that lives in the coroutine frame.
void ParkUntil(Routine::Handle h, bool (*check)(void*), void* ctx);

template <class Pred>
void Until<Pred>::await_suspend(Routine::Handle h) {
    ParkUntil(h, [](void* self) { return static_cast<Until*>(self)->pred(); }, this);
}

}  // namespace platform
