// Waiting in unit tests for a state, never for a stretch of time: a loaded machine makes every step slower,
// so a sleep that stands for "it has happened by now" fails there, and one that stands for "it would have
// happened by now" stops testing anything. The only limit is a guard against a hang, stretched by the
// build's factor for slow builds and few cores (AFTERGLOW_TIMEOUT_SCALE, which CTest sets).
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

inline double timeoutScale()
{
    const char* scale = std::getenv("AFTERGLOW_TIMEOUT_SCALE");
    double value = scale ? std::atof(scale) : 0;
    return value > 0 ? value : 1;
}

// Polls until condition() holds; false when it still does not after the guard of that many seconds.
template <typename Condition>
bool waitUntil(Condition condition, double seconds = 30)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds * timeoutScale());
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The calling thread's id, as /proc/self/task names it.
inline pid_t threadId()
{
    return pid_t(syscall(SYS_gettid));
}

// Whether the thread sleeps in the kernel on the futex at that address, as a thread blocked in
// std::mutex::lock does on the mutex's first word. A test that must see a thread held by a lock asks the
// kernel instead of giving the thread a while to run past it.
inline bool threadWaitsOn(pid_t thread, const void* address)
{
    std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/syscall");
    long number = -1;
    std::string first;
    if (!(file >> number >> first) || number != SYS_futex)
        return false;
    return std::strtoull(first.c_str(), nullptr, 16) == reinterpret_cast<uintptr_t>(address);
}
