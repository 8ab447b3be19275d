// The default content: every entry that the demo and the game load, made from a seed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "canvas.h"

struct ContentEntry {
    std::string name;             // the entry's name in the pack
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> preview = {};  // a picture's PNG, when previews are asked for
};

struct ContentOptions {
    uint64_t seed = 1;
    std::string previewDir;       // when set, every picture is also written there as a PNG
};

// Encodes a canvas as a JPEG entry (with its preview, when asked for).
void addPictureEntry(std::vector<ContentEntry>& out, const ContentOptions& options, const std::string& name,
                     const Canvas& canvas, int quality);

// The game's sound effects: mono PCM WAV files at this rate, samples from -1 to 1, 8 or 16 bits.
constexpr int effectRate = 22050;
std::vector<uint8_t> encodeWav(const std::vector<float>& samples, int bits);

// The groups of content, each appending its entries. Groups share no state, so they can run side by side.
void generateBackdrops(const ContentOptions& options, std::vector<ContentEntry>& out);   // part one
void generateShowPictures(const ContentOptions& options, std::vector<ContentEntry>& out); // part two
void generateLettering(const ContentOptions& options, std::vector<ContentEntry>& out);
void generateGamePictures(const ContentOptions& options, std::vector<ContentEntry>& out);
void generateMeshes(const ContentOptions& options, std::vector<ContentEntry>& out);
void generatePartOneMusic(const ContentOptions& options, std::vector<ContentEntry>& out);
void generatePartTwoMusic(const ContentOptions& options, std::vector<ContentEntry>& out);
void generateGameSounds(const ContentOptions& options, std::vector<ContentEntry>& out);
