/*
 * Runs coroutine routines and named delayed calls on a microsecond clock. Start gives a routine a
 * slot and runs it to its first wait; the wait parks it behind a timer or among the frame waiters,
 * and RunDue or RunFrameWaiters resumes it. Slots are reused, and the generation raised at each
 * release tells old timers and handles from current ones. Code that runs a routine or sends a
 * message may add slots and move the vectors, so a slot reference must not be used after such a
 * call.
 */
#include "platform/scheduler.h"

#include <cstdio>
#include <exception>

#include "platform/block_pool.h"
#include "platform/engine.h"

namespace platform {

// ---- routine frames ---------------------------------------------------------------------------

void* Routine::promise_type::operator new(std::size_t size) { return PoolAllocate(size); }
void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept { PoolFree(frame, size); }

// ---- routines ---------------------------------------------------------------------------------

void Routine::promise_type::unhandled_exception() {
    // The game raises no errors of its own; an exception escaping a routine is a bug.
    try {
        // Rethrown only to learn its type: this function runs while the exception is being
        // handled, so a bare throw raises it again for the handlers below.
        throw;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "routine failed: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "routine failed\n");
    }
    std::terminate();
}

Scheduler::Scheduler(const std::int64_t* nowUs) : now_(nowUs) {
    // Room for what a busy scene runs at once (lamp rings, reels, delayed actions), so that its
    // frames do not grow the lists.
    constexpr std::size_t kRoom = 128;
    slots_.reserve(kRoom);
    free_.reserve(kRoom);
    invokes_.reserve(kRoom);
    freeInvokes_.reserve(kRoom);
    // priority_queue has no reserve, so a vector with room for 256 timers is moved in.
    // std::greater puts the earliest timer on top.
    std::vector<Timer> timers;
    timers.reserve(2 * kRoom);
    timers_ = decltype(timers_)(std::greater<Timer>{}, std::move(timers));
    frameWaiters_.reserve(kRoom);
    frameBatch_.reserve(kRoom);
}

// Frames still suspended are destroyed directly, without going through Free, so owners and their
// counts are not touched.
Scheduler::~Scheduler() {
    for (auto& s : slots_)
        if (s.state != State::Free && s.h) s.h.destroy();
}

RoutineHandle Scheduler::Start(Component* owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return {};
    std::uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    Slot& s = slots_[slot];
    s.h = h;
    s.owner = owner;
    // The owner counts its routines and invokes together, which lets StopAllOf and CancelInvokes
    // return without a scan when it has none.
    if (owner) ++owner->scheduledRefs_;
    s.state = State::Parked;
    s.park = Park::None;
    s.killRequested = false;
    h.promise().scheduler = this;
    h.promise().slot = slot;
    // Copied before Resume, since the routine may end in this first run. Free then raises the
    // slot's generation, and the returned handle correctly reports that nothing is running.
    const std::uint32_t gen = s.gen;
    Resume(slot);
    return RoutineHandle(this, slot, gen);
}

// A routine asked to stop while on the stack counts as stopped already, though its frame lives
// until it next suspends.
bool Scheduler::IsRunning(std::uint32_t slot, std::uint32_t gen) const {
    return slot < slots_.size() && slots_[slot].gen == gen && slots_[slot].state != State::Free &&
           !slots_[slot].killRequested;
}

void Scheduler::Stop(std::uint32_t slot, std::uint32_t gen) {
    if (!IsRunning(slot, gen)) return;
    Slot& s = slots_[slot];
    if (s.state == State::Running) {
        s.killRequested = true;  // it is on the stack: destroyed when it next suspends
        return;
    }
    Free(slot);
}

void Scheduler::StopAllOf(const Component* owner) {
    if (owner && owner->scheduledRefs_ == 0) return;
    for (std::uint32_t i = 0; i < slots_.size(); ++i) {
        Slot& s = slots_[i];
        if (s.state == State::Free || s.owner != owner) continue;
        if (s.state == State::Running) {
            // It is on the stack: freed when it next suspends, by when its owner may be gone.
            s.killRequested = true;
            // Given back here because the owner is cleared next, and Free will then have no owner
            // to count down.
            if (owner) --owner->scheduledRefs_;
            s.owner = nullptr;
        } else {
            Free(i);
        }
    }
    CancelInvokes(owner, nullptr);
}

void Scheduler::Free(std::uint32_t slot) {
    Slot& s = slots_[slot];
    // The handle is set aside and destroyed last: destroying the frame runs the destructors of its
    // locals, which may call the scheduler again. By then the slot is already free and consistent.
    Routine::Handle h = s.h;
    s.h = {};
    s.state = State::Free;
    s.park = Park::None;
    if (s.owner) --s.owner->scheduledRefs_;
    s.owner = nullptr;
    s.killRequested = false;
    ++s.gen;  // stale timers and handles no longer match
    free_.push_back(slot);
    if (h) h.destroy();
}

void Scheduler::Resume(std::uint32_t slot) {
    Slot& s = slots_[slot];
    s.state = State::Running;
    // Cleared before resuming, because the routine's next co_await sets it from inside h.resume().
    s.park = Park::None;
    Routine::Handle h = s.h;
    h.resume();
    // slots_ may have grown while the routine ran: take the slot again.
    Slot& after = slots_[slot];
    // A finished routine stays suspended at its end, so its handle can still be asked and Free
    // must destroy the frame.
    if (h.done() || after.killRequested) {
        Free(slot);
        return;
    }
    after.state = State::Parked;
}

void Scheduler::ParkTimer(std::uint32_t slot, std::int64_t dueUs) {
    Slot& s = slots_[slot];
    s.park = Park::Timer;
    PushTimer(dueUs, slot, s.gen, Kind::Resume);
}

// For Until, ctx points at the awaiter inside the coroutine frame, so it holds as long as the
// routine stays suspended. A null check means resume in the next pass.
void Scheduler::ParkFrame(std::uint32_t slot, bool (*check)(void*), void* ctx) {
    Slot& s = slots_[slot];
    s.park = Park::Frame;
    s.check = check;
    s.ctx = ctx;
    frameWaiters_.push_back(slot);
}

void Scheduler::PushTimer(std::int64_t due, std::uint32_t slot, std::uint32_t gen, Kind kind) {
    timers_.push(Timer{due, seq_++, slot, gen, kind});
}

// A negative rateUs makes a single call; a negative delay counts as 0. At 2,000,000 with a delay
// of 500,000 the call is due at 2,500,000.
void Scheduler::Invoke(Component* target, std::string name, std::int64_t delayUs, std::int64_t rateUs) {
    std::uint32_t slot;
    if (!freeInvokes_.empty()) {
        slot = freeInvokes_.back();
        freeInvokes_.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(invokes_.size());
        invokes_.emplace_back();
    }
    InvokeSlot& s = invokes_[slot];
    s.target = target;
    s.owner = target;
    if (target) ++target->scheduledRefs_;
    s.name = std::move(name);
    s.rateUs = rateUs;
    s.live = true;
    PushTimer(*now_ + std::max<std::int64_t>(0, delayUs), slot, s.gen, Kind::Invoke);
}

// A null name cancels every invoke of the target. The timers stay in the queue, and RunDue drops
// them because the generation no longer matches.
void Scheduler::CancelInvokes(const Component* target, const std::string* name) {
    if (target && target->scheduledRefs_ == 0) return;
    for (std::uint32_t i = 0; i < invokes_.size(); ++i) {
        InvokeSlot& s = invokes_[i];
        if (!s.live || s.owner != target || (name && s.name != *name)) continue;
        if (s.owner) --s.owner->scheduledRefs_;
        s.live = false;
        ++s.gen;
        s.target = {};
        freeInvokes_.push_back(i);
    }
}

bool Scheduler::IsInvoking(const Component* target, std::string_view name) const {
    for (auto& s : invokes_)
        if (s.live && s.owner == target && s.name == name) return true;
    return false;
}

// The time may belong to a timer whose routine or invoke has been cancelled; RunDue then discards
// it without counting it.
std::int64_t Scheduler::NextDue() const { return timers_.empty() ? INT64_MAX : timers_.top().due; }

int Scheduler::RunDue(std::int64_t nowUs) {
    int ran = 0;
    // The top is read again each round, so a timer added meanwhile and already due runs in this
    // same call. That is how a Wait of 0 resumes within the instant.
    while (!timers_.empty() && timers_.top().due <= nowUs) {
        const Timer t = timers_.top();
        timers_.pop();
        if (t.kind == Kind::Resume) {
            if (t.slot >= slots_.size()) continue;
            Slot& s = slots_[t.slot];
            // Skips a timer that outlived its wait: the slot was released, reused or is parked on
            // something else.
            if (s.gen != t.gen || s.state != State::Parked || s.park != Park::Timer) continue;
            Component* owner = s.owner;
            // An inactive owner ends the routine for good; it is not held back until the object is
            // active again.
            if (owner && !owner->gameObject()->activeInHierarchy()) {
                Free(t.slot);
                continue;
            }
            Resume(t.slot);
            ++ran;
        } else {
            if (t.slot >= invokes_.size()) continue;
            InvokeSlot& s = invokes_[t.slot];
            if (!s.live || s.gen != t.gen) continue;
            Component* target = s.target.get();
            // Copied because the message handler may cancel this invoke or add others, which can
            // move the slots.
            const std::string name = s.name;
            if (s.rateUs >= 0) {
                // Counted from the due time, not from now, so lateness does not add up: due at 1.0
                // s with a rate of 0.5 s and run at 1.2 s, the next call is due at 1.5 s. It is
                // queued before the message goes out, so the handler can cancel it.
                PushTimer(t.due + s.rateUs, t.slot, s.gen, Kind::Invoke);
            } else {
                // A single call releases its slot before the message, so the handler may Invoke
                // again and reuse it.
                if (s.owner) --s.owner->scheduledRefs_;
                s.live = false;
                ++s.gen;
                s.target = {};
                freeInvokes_.push_back(t.slot);
            }
            // An inactive target misses this call, yet a repeating invoke goes on and the timer
            // still counts in the result.
            if (target && target->gameObject()->activeInHierarchy()) target->OnMessage(name, {});
            ++ran;
        }
    }
    return ran;
}

void Scheduler::RunFrameWaiters() {
    // Swapped first, so a routine that waits for the next frame again joins the new list and is
    // not resumed twice in one pass.
    frameBatch_.swap(frameWaiters_);
    frameWaiters_.clear();
    for (std::uint32_t slot : frameBatch_) {
        Slot& s = slots_[slot];
        if (s.state != State::Parked || s.park != Park::Frame) continue;
        if (s.check && !s.check(s.ctx)) {
            frameWaiters_.push_back(slot);
            continue;
        }
        s.check = nullptr;
        Resume(slot);
    }
    frameBatch_.clear();
}

// ---- awaitables and handles -------------------------------------------------------------------

void Wait::await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    const std::int64_t now = Engine::Current().nowUs();
    p.scheduler->ParkTimer(p.slot, now + SecondsToUs(seconds));
}

void NextFrame::await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    p.scheduler->ParkFrame(p.slot, nullptr, nullptr);
}

void ParkUntil(Routine::Handle h, bool (*check)(void*), void* ctx) {
    auto& p = h.promise();
    p.scheduler->ParkFrame(p.slot, check, ctx);
}

bool RoutineHandle::IsRunning() const { return s_ && s_->IsRunning(slot_, gen_); }

void RoutineHandle::Stop() {
    if (s_) s_->Stop(slot_, gen_);
}

namespace {
// Both parameters are taken by value and so live in the coroutine frame; references would dangle
// once StartDelayed returns.
Routine RunAfter(double seconds, std::function<void()> action) {
    co_await Wait(seconds);
    action();
}
}  // namespace

RoutineHandle StartDelayed(Component* owner, double seconds, std::function<void()> action) {
    return StartRoutine(owner, RunAfter(seconds, std::move(action)));
}

// With no owner it runs in the current scene. On the early returns `routine` is destroyed without
// its body having run, since a routine starts suspended.
RoutineHandle StartRoutine(Component* owner, Routine routine) {
    Scene* scene = owner ? owner->scene() : Engine::Current().scene();
    if (!scene) return {};
    // Like a disabled owner in the engines players know: a routine of an inactive object does
    // not start.
    if (owner && !owner->gameObject()->activeInHierarchy()) return {};
    return scene->scheduler().Start(owner, std::move(routine));
}

}  // namespace platform
