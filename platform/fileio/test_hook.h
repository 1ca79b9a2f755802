#pragma once
// A point where a test steps in (to play another user at the right moment), shared by the files of
// this layer. Unset, a call costs one atomic load.
#include <atomic>
#include <functional>
#include <mutex>
#include <utility>

namespace platform::fileio::detail {

template <typename... Args>
class TestHook {
public:
    void Set(std::function<void(Args...)> hook) {
        const std::lock_guard guard(lock_);
        set_ = static_cast<bool>(hook);
        hook_ = std::move(hook);
    }

    void operator()(const Args&... args) {
        if (!set_) return;
        std::function<void(Args...)> hook;
        {
            const std::lock_guard guard(lock_);
            hook = hook_;
        }
        if (hook) hook(args...);
    }

private:
    std::mutex lock_;
    std::function<void(Args...)> hook_;
    std::atomic<bool> set_{false};
};

}  // namespace platform::fileio::detail
