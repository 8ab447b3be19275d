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

// Counts each start-up's table of load steps against an arena that only counts, with the checks of each
// step's entry; adds a problem per failure to report and one line per figure to figures. The pack is the
// report's archive, named packPath in the messages the start-ups would stop with. A start-up that does not
// fit its arena is told with what takes its room and what would make it fit, and one that would stop with
// the message it stops with. use, where given, gets what the arenas hold.
void verifyDemoNeeds(VerifyReport& report, const std::string& packPath, std::vector<DemoFigure>& figures,
                     ArenaUse* use = nullptr);
// Every check of `verify --demo` on a pack's descrambled image or a plain archive: its layout, every entry's
// size and CRC-32, and what the start-ups need.
struct DemoVerdict {
    std::vector<DemoFigure> figures;
    std::vector<std::string> problems;
    ArenaUse use;
};
DemoVerdict verifyForDemo(const std::vector<uint8_t>& image, const std::string& packPath);

// Every entry the two start-ups load, once each, in the order they load it: the demo's, then the game's.
// The default pack holds them in this order.
std::vector<const char*> startUpEntries();
// Whether a start-up cuts the entry into tiles (letters a-z folded, as the start-ups find entries).
bool isSheetEntry(const std::string& name);

// The figure marked "ok" or "FAIL" in front.
std::string figureLine(const DemoFigure& figure);
