// The demo's timeline in numbers: the clock unit, the two tracks, where part one's scenes change, part
// two's moments and where each part ends, in clock units of the track that plays. The demo, the offline
// renderer, the pack checker and the content generator (whose music meets them) all read them here.
#pragma once

// demoTime is the playing track's decoded 16-bit audio in bytes over this: just under 50 units a second
// for a 44.1 kHz stereo track.
constexpr double bytesPerClockUnit = 3530.0;

inline constexpr const char* firstTrackEntry = "MUSIC.MP3";    // part one's, played from scratchBuffer
inline constexpr const char* secondTrackEntry = "MUSIC1.MP3";  // part two's, played from its own buffer

// Part one's scenes in half-open windows of demoTime: each change belongs to the later scene.
constexpr float citySceneStart = 900.0f;    // after the ship scene
constexpr float morphSceneStart = 2230.0f;
constexpr float partOneEnd = 3100.0f;       // the first frame at or past it is black and ends part one
// Part two: the opening title, its strobe from titleStrobeStart, the picture show (with the second strobe
// over its last moments, from closingStrobeStart), black, then the end title.
constexpr float titleStrobeStart = 210.0f;
constexpr float pictureShowStart = 230.0f;    // the first strobe ends and the show begins
constexpr float closingStrobeStart = 2960.0f;
constexpr float pictureShowEnd = 2985.0f;     // the second strobe ends with it
constexpr float endTitleStart = 3000.0f;
constexpr float partTwoEnd = 3200.0f;       // part two quits in every frame above it
