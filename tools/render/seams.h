// The renderer's side of the shell: frames are read back instead of shown, and messages go to standard
// error.
#pragma once

#include <string>
#include <vector>

extern std::string workspaceDir; // removed with everything in it when the renderer stops
extern std::string playedPack;   // the data pack that the demo's start-up opens
// The folders for the stills that this run made, outermost first: a run that fails takes back those that
// stayed empty.
extern std::vector<std::string> madeFolders;
// Set in the processes that draw frames side by side: their start-up repeats the renderer's own, which
// shows its messages once.
extern bool quietMessages;

void removeWorkspace();
void removeEmptyMadeFolders();
