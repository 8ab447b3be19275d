// A General MIDI soundfont in miniature: one instrument, a looped square wave of 64 points. The synthesiser
// reads its soundfont on every song it loads, which takes a real one of megabytes a good while.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

std::vector<uint8_t> tinySoundFont();

// Writes it to a temporary file, removed at exit; returns the file's path, empty if it cannot be written.
std::string writeTinySoundFont();
