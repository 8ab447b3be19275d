// The checks of `afterglow-pack verify --demo`: that a pack can run both modes. Every entry either start-up
// loads is present and fits the buffer it is extracted into, the pictures decode whole with the start-ups'
// own decoder and error rule, the sheets have the sizes they are cut by, the meshes load, the tracks last
// long enough for the timeline, and each mode's arena holds what its start-up allocates.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "verify.h"

// A figure that the checks measure, such as a track's length or an arena's use, against what it needs.
struct DemoFigure {
    std::string text;
    bool passes;
};

// What each start-up's arena holds once it has loaded everything, in bytes.
struct ArenaUse {
    int64_t demo = 0;
    int64_t game = 0;
};

// Adds a problem per failure to report and one line per figure to figures. packSize is the pack file's
// size, which the start-ups read whole into the arena. A start-up that does not fit its arena is told
// with what takes its room and what would make it fit. use, where given, gets what the arenas hold.
void verifyDemoNeeds(VerifyReport& report, uint32_t packSize, std::vector<DemoFigure>& figures,
                     ArenaUse* use = nullptr);
// Every check of `verify --demo` on a pack's descrambled image or a plain archive: its layout, every entry's
// size and CRC-32, and what the start-ups need.
struct DemoVerdict {
    std::vector<DemoFigure> figures;
    std::vector<std::string> problems;
    ArenaUse use;
};
DemoVerdict verifyForDemo(const std::vector<uint8_t>& image);

// The figure marked "ok" or "FAIL" in front.
std::string figureLine(const DemoFigure& figure);
