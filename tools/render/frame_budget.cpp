#include "frame_budget.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

uint64_t defaultBudget(uint64_t available)
{
    return available > 0 ? std::min(gibibyte, available / 4) : gibibyte;
}

uint64_t availableMemory()
{
    std::ifstream info("/proc/meminfo");
    std::string line;
    while (std::getline(info, line)) {
        unsigned long long kib = 0;
        if (std::sscanf(line.c_str(), "MemAvailable: %llu kB", &kib) == 1)
            return uint64_t(kib) * 1024;
    }
    return 0;
}

bool parseMemory(const std::string& text, uint64_t& bytes)
{
    size_t digits = 0;
    while (digits < text.size() && ((text[digits] >= '0' && text[digits] <= '9') || text[digits] == '.'))
        ++digits;
    std::string number = text.substr(0, digits), unit = text.substr(digits);
    if (number.empty() || number.front() == '.' || number.back() == '.' ||
        std::count(number.begin(), number.end(), '.') > 1)
        return false;
    static const struct {
        const char* names[3];
        int shift;
    } units[] = {{{"", "B", nullptr}, 0},
                 {{"K", "KB", "KiB"}, 10},
                 {{"M", "MB", "MiB"}, 20},
                 {{"G", "GB", "GiB"}, 30},
                 {{"T", "TB", "TiB"}, 40}};
    for (const auto& u : units)
        for (const char* name : u.names)
            if (name && unit == name) {
                double value = std::strtod(number.c_str(), nullptr) * double(uint64_t(1) << u.shift);
                if (!(value >= 1 && value < 0x1p63))
                    return false;
                bytes = uint64_t(value);
                return true;
            }
    return false;
}

std::string memoryText(uint64_t bytes)
{
    char text[32];
    if (bytes >= gibibyte)
        std::snprintf(text, sizeof text, "%.1f GiB", double(bytes) / double(gibibyte));
    else if (bytes >= mebibyte)
        std::snprintf(text, sizeof text, "%.0f MiB", std::ceil(double(bytes) / double(mebibyte)));
    else
        std::snprintf(text, sizeof text, "%.0f KiB", std::ceil(double(bytes) / 1024.0));
    return text;
}

int encoderThreads(int cores, int height)
{
    // x264's own choice: one and a half threads a core, no more than one for every two rows of macroblocks.
    int threads = std::max(1, cores * 3 / 2);
    return std::clamp(std::min(threads, (height + 15) / 16 / 2), 1, 128);
}

int encoderQueueFrames(int cores, int height, const std::string& preset)
{
    // x264's presets: the frames of rate control's look-ahead, and the B-frames between references.
    static const struct {
        const char* name;
        int lookahead, bframes;
    } presets[] = {{"ultrafast", 0, 0}, {"superfast", 0, 3}, {"veryfast", 10, 3}, {"faster", 20, 3},
                   {"fast", 30, 3},     {"medium", 40, 3},   {"slow", 50, 3},     {"slower", 60, 8},
                   {"veryslow", 60, 8}};
    int held = 3 + 8 + 60;  // the most any preset holds
    for (const auto& p : presets)
        if (preset == p.name)
            held = p.lookahead + p.bframes;
    return encoderThreads(cores, height) + held + 1;
}

CaptureMemory captureMemory(int width, int height, int drawingProcesses, int encoders, int threads, int queueFrames)
{
    // Measured as resident memory on Mesa's llvmpipe and with x264: a drawing process holds the demo's data
    // and Mesa's own (about 112 MiB) and a colour, a depth and a read-back buffer of the frame; x264 keeps
    // its frames with a border of 32 pixels, about 2.5 bytes a pixel for each it holds and 8.6 for each
    // thread's, and 3.4 MiB more a thread.
    double pixels = double(width) * double(height);
    double padded = double(width + 64) * double(height + 64);
    double drawing = double(drawingProcesses) * (112.0 * double(mebibyte) + 12.0 * pixels);
    double encoder = 40.0 * double(mebibyte) + padded * (24.0 + 2.5 * queueFrames) +
                     double(threads) * (3.4 * double(mebibyte) + 8.6 * padded);
    return {uint64_t(drawing), uint64_t(double(encoders) * encoder)};
}

BudgetShare shareBudget(const BudgetAsk& ask)
{
    BudgetShare share{};
    share.encoderQueue = uint64_t(ask.encoders) * uint64_t(ask.queueFrames) * ask.frameBytes;
    share.least = share.encoderQueue + 3 * ask.frameBytes;
    share.fits = ask.budget >= share.least;
    share.run = 1;
    share.slots = 3;
    if (!share.fits || ask.processes == 0)
        return share;
    uint64_t room = (ask.budget - share.encoderQueue) / ask.frameBytes;
    share.processes = int(std::clamp<uint64_t>(room / 3, 1, uint64_t(ask.processes)));
    // Each process's share of the room gives its runs' length; then each needs a run and a half of slots and
    // two more.
    int each = int(std::min<uint64_t>(room / uint64_t(share.processes), 1 << 20));
    share.run = std::clamp((each - 2) * 2 / 3, std::min(2, ask.longestRun), ask.longestRun);
    uint64_t most = uint64_t(share.processes) * uint64_t(share.run + share.run / 2 + 2);
    share.slots = int(std::min(room, most));
    return share;
}
