// The memory a capture's frames may take: the shared slots that every drawing process fills and the
// writers empty, and the frames each encoder holds before it gives any back (x264 takes in a frame for each
// of its threads and its look-ahead before it writes one out). The slots and the drawing processes are
// fitted to the budget; a capture whose least need is over it is refused before anything is drawn.
#pragma once

#include <cstdint>
#include <string>

constexpr uint64_t mebibyte = uint64_t(1) << 20, gibibyte = uint64_t(1) << 30;

// The lesser of 1 GiB and a quarter of the memory available.
uint64_t defaultBudget(uint64_t available);
// The memory the system says is available (MemAvailable), or 0 where it cannot tell.
uint64_t availableMemory();
// "512M", "2G", "1.5GiB", "800MB" (binary units; a bare number is bytes): false for anything else.
bool parseMemory(const std::string& text, uint64_t& bytes);
// 1.5 GiB, 340 MiB, 113 KiB: a figure as the messages say it, never below it.
std::string memoryText(uint64_t bytes);

// The frames x264 holds: as many threads as it starts by itself on these cores at this height, and the
// preset's look-ahead and B-frames.
int encoderThreads(int cores, int height);
int encoderQueueFrames(int cores, int height, const std::string& preset);

struct BudgetAsk {
    uint64_t frameBytes;  // a captured frame
    int encoders;         // the frames' encoders; 0 for stills
    int queueFrames;      // each encoder's
    int processes;        // the drawing processes wanted; 0: this process draws every frame in order
    int longestRun;       // 1 for stills, each its own
    uint64_t budget;
};

struct BudgetShare {
    bool fits;
    uint64_t least;         // the least budget the capture can run in
    uint64_t encoderQueue;  // the encoders' frames
    int processes;          // the drawing processes that fit; 0: in order
    int slots;              // the shared slots (in order: the ring between drawing and writing)
    int run;                // frames of a span a process draws in a row, at most
};

// The whole capture's memory, roughly, beyond the frames in flight: each drawing process (the renderer's
// own too) with the demo's data and its frame buffers, and each encoder with its threads' frames. It is
// compared with the memory available before anything is drawn.
struct CaptureMemory {
    uint64_t drawing, encoders;
};
CaptureMemory captureMemory(int width, int height, int drawingProcesses, int encoders, int threads, int queueFrames);

// The slots are as many as keep every process busy, at most: a run and a half of each process's (its runs
// end at different times, and the writer takes a span's runs in order) and two more, with runs as long as
// the budget allows, from 2 frames up to the longest. A budget with less room starts fewer processes, down
// to one, each with three slots at least (one it draws into, one ordered ahead, one the writer has yet to
// take); in order the ring has three.
BudgetShare shareBudget(const BudgetAsk& ask);
