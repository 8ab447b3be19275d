// Inside the interactive mode: the optional sound library's name table, its entries once the probe has
// resolved them, and the sound handles it returned.
#pragma once

#include "game/manifest.h"
#include "game/sfx_entries.h"

#include <array>
#include <cstdint>
#include <string>

constexpr int libraryNameBlockSize = 154;

// The names in the order of the block: the library's file name, then its six entries.
enum class LibraryName { fileName, version, init, playSample, loadSample, loadSong, playSong };

// Seven zero-terminated names, XORed with one key byte until descrambleLibraryNames has run.
extern std::array<uint8_t, libraryNameBlockSize> libraryNameBlock;

const char* libraryName(LibraryName which);  // a name of the block; readable once descrambled
std::string libraryFileName();               // the library's file name, descrambled or not

extern SfxVersionEntry versionEntry;
extern SfxInitEntry initEntry;
extern SfxPlaySampleEntry playSampleEntry;
extern SfxLoadSampleEntry loadSampleEntry;
extern SfxLoadSongEntry loadSongEntry;
extern SfxPlaySongEntry playSongEntry;

extern uint32_t inSamples[soundVariants];
extern uint32_t shootSample;
extern uint32_t dieSamples[soundVariants];
extern uint32_t musicSong;

// The probe of probeOptionalLibrary, looking for the library in that directory only (an absolute path).
void* probeOptionalLibraryIn(const char* directory);
