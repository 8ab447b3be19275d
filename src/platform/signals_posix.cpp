#include "platform/signals.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

static const char* programName = "";
static void (*beforeExitHook)(int) = nullptr;
static sigset_t awaited;
static std::mutex temporariesLock;
static std::vector<std::string> temporaries;
// The children a signal ends: few at a time (an encoder and what runs beside it), kept in fixed slots. A
// child is started and registered under the lock, which the signal thread holds from the moment it ends
// them, so that no child starts between the two and outlives the program.
static std::mutex childrenLock;
static std::atomic<pid_t> childrenToKill[4];
static std::atomic<bool> ending{false};
static std::atomic<bool> waiting{false};  // the signal thread has started and waits
static pid_t forkingProcess = 0;

static const char* signalName(int signal)
{
    switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    }
    return "a signal";
}

void exitForSignal(int signal)
{
    // The other thread is already on its way out and ends the process for both.
    if (ending.exchange(true))
        for (;;)
            pause();
    // A child still writing would put its output back after the files are gone. A child that leads a
    // process group of its own takes with it what it started (an ffmpeg behind a wrapper script); the group
    // stays the child's until it is reaped, so the number cannot name another's.
    childrenLock.lock();
    for (std::atomic<pid_t>& slot : childrenToKill) {
        pid_t child = slot.load();
        if (child > 0) {
            kill(-child, SIGKILL);
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
    }
    // Held to the end: no new temporary appears behind the removal.
    temporariesLock.lock();
    for (const std::string& path : temporaries) {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    char line[128];
    int length = std::snprintf(line, sizeof line, "%s: ended by %s\n", programName, signalName(signal));
    if (write(2, line, size_t(length)) < 0) {
    }
    _exit(128 + signal);
}

static void waitForSignals()
{
    int signal = 0;
    waiting.store(true);
    waiting.notify_one();
    while (sigwait(&awaited, &signal) != 0) {
    }
    if (beforeExitHook)
        beforeExitHook(signal);
    exitForSignal(signal);
}

// A child forked behind the program's back (SDL shows its message boxes from one) ends with the program
// instead of standing on alone. Checked after the call too, in case the program ended in between.
static void rememberForkingProcess()
{
    forkingProcess = getpid();
}

static void endWithParent()
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != forkingProcess)
        _exit(1);
}

void endOnSignals(const char* program, void (*beforeExit)(int signal))
{
    pthread_atfork(rememberForkingProcess, nullptr, endWithParent);
    programName = program;
    beforeExitHook = beforeExit;
    sigemptyset(&awaited);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // A signal the program was started with ignored (nohup, a background job) stays ignored.
        struct sigaction action;
        if (sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN)
            continue;
        sigaddset(&awaited, signal);
    }
    pthread_sigmask(SIG_BLOCK, &awaited, nullptr);
    std::thread(waitForSignals).detach();
    // Until it waits, the new thread may hold an allocator's lock (starting up, it allocates); a child that
    // the program forked meanwhile would keep that lock taken for ever. The sanitizers' allocators, unlike
    // the C library's, do not make a fork take their locks, and the tools fork to read a model.
    waiting.wait(false);
}

bool makeTemporaryFile(std::string& pattern, int suffixLength, int& fd)
{
    std::lock_guard<std::mutex> lock(temporariesLock);
    fd = mkstemps(pattern.data(), suffixLength);
    if (fd < 0)
        return false;
    temporaries.push_back(pattern);
    return true;
}

bool makeTemporaryFolder(std::string& pattern)
{
    std::lock_guard<std::mutex> lock(temporariesLock);
    if (!mkdtemp(pattern.data()))
        return false;
    temporaries.push_back(pattern);
    return true;
}

void forgetTemporary(const std::string& path)
{
    std::lock_guard<std::mutex> lock(temporariesLock);
    std::erase(temporaries, path);
}

pid_t startKilledOnSignal(const std::function<pid_t()>& start)
{
    std::lock_guard<std::mutex> lock(childrenLock);
    for (std::atomic<pid_t>& slot : childrenToKill) {
        if (slot.load() != 0)
            continue;
        pid_t child = start();
        if (child > 0)
            slot.store(child);
        return child;
    }
    return 0;
}

void spareOnSignal(pid_t child)
{
    for (std::atomic<pid_t>& slot : childrenToKill) {
        pid_t known = child;
        slot.compare_exchange_strong(known, 0);
    }
}
