// The programs' icons, made from the title lettering in the sizes of an icon theme.
#pragma once

#include <string>

// Writes dir/NxN/apps/afterglow.png (the demo) and afterglow-game.png (the game), RGBA with a transparent
// outside, for every size from 16 to 256. False with a reason when a folder or file cannot be written.
bool writeIcons(const std::string& dir, std::string& error);
