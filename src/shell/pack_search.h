// Where a program finds the data pack when none is named on its command line: the file of the start-up's
// name in the working directory when it is a regular file, else the pack installed with the program. One
// search for afterglow and afterglow-render, so that both play the same pack from the same folder.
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
