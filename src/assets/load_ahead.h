// Inside the start-up's steps: what the steps run in order and the steps run ahead share.
#pragma once

#include "assets/load_steps.h"

void openPack(const LoadStep& step);  // initJpegDecoder, initArena, loadPack of the step's pack file
// Step index as the threads of startLoadsAhead did it: waits for it and shows its messages.
EntryBytes takeAhead(const StartUp& startUp, int32_t index);
