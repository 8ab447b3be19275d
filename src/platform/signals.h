// Ending on SIGINT, SIGTERM and SIGHUP in every state of a program. A thread of its own waits for them, so
// that a main thread that is busy or blocked (loading, a modal message box) cannot hold the end up. The
// program removes what it registered here, writes one line to standard error and exits with 128 + the
// signal's number (130 for Ctrl+C, 143 for SIGTERM), the shell's convention.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>

// First thing in main, before any other thread starts: threads inherit the blocked signals. beforeExit,
// if given, runs on the signal thread first.
void endOnSignals(const char* program, void (*beforeExit)(int signal) = nullptr);
[[noreturn]] void exitForSignal(int signal);  // the line and the exit, from whichever thread gets there first

// Temporary files and folders that a signal removes, made and registered in one step so that no signal
// falls between. Both return false with errno set, and leave pattern's X's replaced on success.
bool makeTemporaryFile(std::string& pattern, int suffixLength, int& fd);  // mkstemps
bool makeTemporaryFolder(std::string& pattern);                           // mkdtemp
void forgetTemporary(const std::string& path);  // once it has been renamed or removed

// Starts a child that a signal ends before the files go, with its process group where it leads one: start
// makes it (posix_spawn, say) and returns its pid, or -1; it runs and the child is registered in one step,
// so that no signal falls between. Returns what start returned, or 0 without calling it when four are
// registered already.
pid_t startKilledOnSignal(const std::function<pid_t()>& start);
void spareOnSignal(pid_t child);  // once it has been waited for
