// Where a program finds the data pack when none is named on its command line: the file of the start-up's
// name in the working directory when it is a regular file, else the pack installed with the program. One
// search for afterglow and afterglow-render, so that both play the same pack from the same folder, and
// both find the installed pack from their own executable, never from the working directory or a setting.
#pragma once

#include <string>

struct PackSearch {
    std::string path;        // the pack to play; "" when none is found
    std::string passedOver;  // what stood in the working directory under that name and was passed over; or ""
    std::string missing;     // with no path: the message, naming every place looked
};

// name: the pack's name in the working directory ("data"); installed: the installed pack, "" when the
// program's folder is unknown; beside: the pack in the program's own folder, as a build tree has it,
// suggested where no pack is found ("" for none).
PackSearch searchPack(const std::string& name, const std::string& installed, const std::string& beside);

// The installed pack: fromProgram, its path from the program's own folder as the program is installed,
// below that folder; "" when the folder cannot be told.
std::string installedPackPath(const char* fromProgram);
// The pack in the program's own folder, as a build tree has it beside the programs: suggested where no pack
// is found, never played unasked; "" when the folder cannot be told.
std::string packBesideProgram();
