#pragma once
// The scene's timeline: routines, delayed and repeated calls by name, and timed callbacks,
// all ordered by due time (then by the order in which they were scheduled).
#include <cstdint>
#include <functional>
#include <queue>
#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/routine.h"

namespace platform {

class Scheduler {
public:
    explicit Scheduler(const std::int64_t* nowUs);
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    RoutineHandle Start(Component* owner, Routine routine);
    bool IsRunning(std::uint32_t slot, std::uint32_t gen) const;
    void Stop(std::uint32_t slot, std::uint32_t gen);
    void StopAllOf(const Component* owner);

    // Called by the awaitables of the routine being resumed.
    void ParkTimer(std::uint32_t slot, std::int64_t dueUs);
    void ParkFrame(std::uint32_t slot, bool (*check)(void*), void* ctx);

    void Invoke(Component* target, std::string name, std::int64_t delayUs, std::int64_t rateUs);
    void CancelInvokes(const Component* target, const std::string* name);
    bool IsInvoking(const Component* target, std::string_view name) const;

    // Due time of the earliest timer, or INT64_MAX.
    std::int64_t NextDue() const;
    // Runs every timer due at or before `nowUs`, earliest first (the caller sets the clock to it).
    // Returns how many ran.
    int RunDue(std::int64_t nowUs);
    // Resumes routines waiting for the next frame (and Until checks that now hold).
    void RunFrameWaiters();

    std::size_t LiveRoutines() const { return slots_.size() - free_.size(); }

private:
    enum class State : std::uint8_t { Free, Parked, Running };
    enum class Park : std::uint8_t { None, Timer, Frame };
    struct Slot {
        Routine::Handle h{};
        Component* owner = nullptr;
        std::uint32_t gen = 1;
        State state = State::Free;
        Park park = Park::None;
        bool killRequested = false;
        bool (*check)(void*) = nullptr;
        void* ctx = nullptr;
    };
    struct InvokeSlot {
        Ref<Component> target;
        const Component* owner = nullptr;  // identity, for cancelling
        std::string name;
        std::int64_t rateUs = -1;  // < 0: once
        std::uint32_t gen = 1;
        bool live = false;
    };
    enum class Kind : std::uint8_t { Resume, Invoke };
    struct Timer {
        std::int64_t due;
        std::uint64_t seq;
        std::uint32_t slot;
        std::uint32_t gen;
        Kind kind;
        bool operator>(const Timer& o) const { return due != o.due ? due > o.due : seq > o.seq; }
    };

    void Resume(std::uint32_t slot);
    void Free(std::uint32_t slot);
    void PushTimer(std::int64_t due, std::uint32_t slot, std::uint32_t gen, Kind kind);

    const std::int64_t* now_;
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
    std::vector<InvokeSlot> invokes_;
    std::vector<std::uint32_t> freeInvokes_;
    std::priority_queue<Timer, std::vector<Timer>, std::greater<Timer>> timers_;
    std::uint64_t seq_ = 0;
    std::vector<std::uint32_t> frameWaiters_;
    std::vector<std::uint32_t> frameBatch_;
};

}  // namespace platform
