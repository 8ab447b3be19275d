#include "limited_child.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// How often the parent looks at the child's memory while nothing comes through the pipe: a reader filling
// memory as fast as it can (a few GB a second) gets a few tens of megabytes past the limit.
constexpr int watchMilliseconds = 10;
// Processor time past the limit at which the kernel ends a child that outlives its SIGXCPU.
constexpr int processorGrace = 5;

// The child's resident memory from /proc, or 0 once it can no longer be read (the child has ended).
uint64_t residentBytesOf(pid_t child)
{
    char path[40];
    std::snprintf(path, sizeof path, "/proc/%d/statm", int(child));
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[128];
    ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0)
        return 0;
    text[n] = 0;
    unsigned long long pages = 0, resident = 0;
    if (std::sscanf(text, "%llu %llu", &pages, &resident) != 2)
        return 0;
    return uint64_t(resident) * uint64_t(sysconf(_SC_PAGESIZE));
}

[[noreturn]] void runChild(const ChildLimits& limits, int fd, const std::function<int(int fd)>& work)
{
    // A fault ends the child by its signal in every build: a sanitizer's handler would turn it into a report
    // and an exit status.
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGXCPU})
        signal(fault, SIG_DFL);
    struct rlimit processor = {rlim_t(limits.processorSeconds), rlim_t(limits.processorSeconds + processorGrace)};
    setrlimit(RLIMIT_CPU, &processor);
    // A child ended by its fault or its limit leaves no core file of up to gigabytes in the user's folder.
    struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    _exit(work(fd));
}

double processorSecondsOf(const struct rusage& usage)
{
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

bool runLimitedChild(const ChildLimits& limits, size_t mostSent, const std::function<int(int fd)>& work,
                     ChildOutcome& outcome, std::string& error)
{
    outcome = ChildOutcome{};
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = std::string("cannot start a child process: ") + std::strerror(errno);
        return false;
    }
    std::fflush(nullptr);
    pid_t child = fork();
    if (child < 0) {
        error = std::string("cannot start a child process: ") + std::strerror(errno);
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (child == 0) {
        close(fds[0]);
        runChild(limits, fds[1], work);
    }
    close(fds[1]);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(limits.clockSeconds);
    int pipe = fds[0];
    bool stopped = false;
    int status = 0;
    struct rusage usage = {};
    std::vector<uint8_t> chunk(65536);
    auto stop = [&](ChildEnd why) {
        outcome.end = why;
        stopped = true;
        kill(child, SIGKILL);
    };
    for (;;) {
        struct pollfd watch = {pipe, POLLIN, 0};
        if (poll(&watch, pipe >= 0 ? 1 : 0, watchMilliseconds) > 0) {
            ssize_t n = read(pipe, chunk.data(), chunk.size());
            if (n > 0 && outcome.sent.size() + size_t(n) > mostSent)
                stop(ChildEnd::tooMuchOutput);
            else if (n > 0)
                outcome.sent.insert(outcome.sent.end(), chunk.begin(), chunk.begin() + n);
            else if (n == 0 || errno != EINTR)
                close(pipe), pipe = -1;
        }
        if (!stopped && residentBytesOf(child) > limits.residentBytes)
            stop(ChildEnd::memory);
        else if (!stopped && Clock::now() >= deadline)
            stop(ChildEnd::clockTime);
        // Once the pipe has closed the child is ending; it is waited for without blocking, so that one that
        // closed its end and went on is still held to the limits.
        if (pipe < 0 || stopped) {
            pid_t ended = wait4(child, &status, stopped ? 0 : WNOHANG, &usage);
            if (ended == child || (ended < 0 && errno != EINTR))
                break;
        }
    }
    if (pipe >= 0)
        close(pipe);
    if (stopped)
        return true;
    if (WIFSIGNALED(status)) {
        // The kernel sends SIGXCPU at the processor limit and SIGKILL at the grace after it.
        int signal = WTERMSIG(status);
        bool overTime = signal == SIGXCPU || (signal == SIGKILL && processorSecondsOf(usage) >= limits.processorSeconds);
        outcome.end = overTime ? ChildEnd::processorTime : ChildEnd::signalled;
        outcome.status = signal;
    } else {
        outcome.end = ChildEnd::exited;
        outcome.status = WEXITSTATUS(status);
    }
    return true;
}

std::string limitMet(const ChildLimits& limits, const ChildOutcome& outcome)
{
    switch (outcome.end) {
    case ChildEnd::memory:
        return "took more than " + std::to_string(limits.residentBytes >> 20) + " MB of memory";
    case ChildEnd::processorTime:
        return "used more than " + std::to_string(limits.processorSeconds) + " s of processor time";
    case ChildEnd::clockTime:
        return "took more than " + std::to_string(limits.clockSeconds) + " s";
    default:
        return "";
    }
}
