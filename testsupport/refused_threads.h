#pragma once
// A system that refuses to start threads, as one at its limit of threads does. Include this header
// in exactly one source file of a test program: it puts its own pthread_create in front of the C
// library's for the whole program. Every thread start passes through to the real one, unless
// threadStartsLeft says the system is to refuse it.
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace testsupport {

// While 0 or more: the thread starts left before the system refuses every further one (EAGAIN).
// -1: none is refused.
inline std::atomic<int> threadStartsLeft{-1};
// Only std::thread's starts count and are refused; the threads a library starts its own way (Qt's,
// the office bridge's) start as ever.
inline std::atomic<bool> onlyStandardThreads{false};

// The thread runs through the C++ library's own start routine: a std::thread.
inline bool IsStandardThread(void* (*routine)(void*)) {
    Dl_info info;
    return ::dladdr(reinterpret_cast<void*>(routine), &info) != 0 && info.dli_fname != nullptr &&
           std::strstr(info.dli_fname, "libstdc++") != nullptr;
}

// Refuses every thread start after the next starts ones while it lives; with standardOnly, only
// those of std::thread.
class RefusedThreads {
public:
    explicit RefusedThreads(int starts = 0, bool standardOnly = false) {
        onlyStandardThreads = standardOnly;
        threadStartsLeft = starts;
    }
    ~RefusedThreads() {
        threadStartsLeft = -1;
        onlyStandardThreads = false;
    }
    RefusedThreads(const RefusedThreads&) = delete;
    RefusedThreads& operator=(const RefusedThreads&) = delete;
};

}  // namespace testsupport

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*),
                              void* argument) noexcept {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto real = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "pthread_create"));
    if (testsupport::onlyStandardThreads && !testsupport::IsStandardThread(routine)) {
        return real(thread, attributes, routine, argument);
    }
    for (int left = testsupport::threadStartsLeft.load(); left >= 0;) {
        if (left == 0) return EAGAIN;
        if (testsupport::threadStartsLeft.compare_exchange_weak(left, left - 1)) break;
    }
    return real(thread, attributes, routine, argument);
}
