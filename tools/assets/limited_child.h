// Work done in a child process held to limits of memory, processor time and time on the clock, for readers
// that hostile files can send into a fault, an endless loop, a wait for ever or an allocation of all the
// machine's memory. The parent reads what the child sends, watches its resident memory as it goes (which,
// unlike an address-space limit, also holds in the sanitizer builds, whose shadow memory reserves terabytes
// of addresses), and ends it at the first limit met.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ChildLimits {
    uint64_t residentBytes;
    int processorSeconds;
    int clockSeconds;
};

enum class ChildEnd {
    exited,           // status is its exit code
    signalled,        // status is the signal's number
    memory,           // it went over residentBytes and was stopped
    processorTime,    // it ran over processorSeconds
    clockTime,        // it took over clockSeconds, running or waiting
    tooMuchOutput,    // it sent more than the most asked for and was stopped
};

struct ChildOutcome {
    ChildEnd end = ChildEnd::exited;
    int status = 0;
    std::vector<uint8_t> sent;   // what it wrote to its pipe
};

// Runs work(fd) in a forked child whose result is its exit code; what it writes to fd, up to mostSent
// bytes, comes back in the outcome. False with the reason when no child can be started.
bool runLimitedChild(const ChildLimits& limits, size_t mostSent, const std::function<int(int fd)>& work,
                     ChildOutcome& outcome, std::string& error);

// The limit that was met, as a refusal says it ("took more than 2048 MB of memory"); "" when none was.
std::string limitMet(const ChildLimits& limits, const ChildOutcome& outcome);
