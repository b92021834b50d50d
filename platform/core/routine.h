// Routines: C++20 coroutines that a component starts and the world resumes.
//
//   Routine GameManager::Wait() {
//       co_await WaitForSeconds{2};   // game time: a time scale of 0 holds it
//       co_await NextFrame{};         // the next frame, whatever the time scale
//       co_await WaitUntil{[this] { return ready; }};
//   }
//
// The first step runs inside StartCoroutine. A waiting routine is checked
// once per frame, after Update, and never resumes in the frame it began to
// wait in.
#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace siren {

class World;

struct RoutineId {
    uint32_t value = 0;
    friend bool operator==(const RoutineId&, const RoutineId&) = default;
    [[nodiscard]] explicit operator bool() const { return value != 0; }
};

// Kept small: every routine's frame holds one, and the frames are walked
// each frame, so the condition of a WaitUntil lives on the heap.
struct RoutineWait {
    enum class Kind : uint8_t { None, Seconds, Frame, Until };
    Kind kind = Kind::None;
    double seconds = 0;  // game time to wait, from the moment the wait began
    std::unique_ptr<std::function<bool()>> condition;
};

class Routine {
public:
    struct promise_type {
        RoutineWait wait;
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
        // Frames come from a pool (routine.cpp).
        static void* operator new(std::size_t size);
        static void operator delete(void* p, std::size_t size) noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }

    [[nodiscard]] Handle Release() { return std::exchange(handle_, {}); }

private:
    Handle handle_;
};

namespace detail {
// Frame and seconds waits carry no condition, so a resume never touches a
// std::function; only WaitUntil does.
struct TimedAwaiter {
    RoutineWait::Kind kind = RoutineWait::Kind::Frame;
    double seconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        RoutineWait& w = h.promise().wait;
        w.kind = kind;
        w.seconds = seconds;
    }
    void await_resume() const noexcept {}
};

struct ConditionAwaiter {
    std::function<bool()> condition;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) {
        RoutineWait& w = h.promise().wait;
        w.kind = RoutineWait::Kind::Until;
        w.seconds = 0;
        w.condition = std::make_unique<std::function<bool()>>(std::move(condition));
    }
    void await_resume() const noexcept {}
};
}  // namespace detail

struct WaitForSeconds {
    double seconds;
    detail::TimedAwaiter operator co_await() const { return {RoutineWait::Kind::Seconds, seconds}; }
};

struct NextFrame {
    detail::TimedAwaiter operator co_await() const { return {RoutineWait::Kind::Frame, 0}; }
};

struct WaitUntil {
    std::function<bool()> condition;
    detail::ConditionAwaiter operator co_await() const { return {condition}; }
};

}  // namespace siren
