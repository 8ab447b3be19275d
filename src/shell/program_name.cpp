// In a file of its own, so that a platform layer that only labels its messages links nothing else of the
// shell.
#include "shell/shell.h"

const char* programName = "afterglow";
