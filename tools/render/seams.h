// The renderer's side of the shell: frames are read back instead of shown, a quit request is counted,
// and messages go to standard error.
#pragma once

#include <string>

extern int quitRequests;         // postQuit calls so far
extern std::string workspaceDir; // removed with everything in it when the renderer stops

void removeWorkspace();
