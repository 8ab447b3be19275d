// The demo played on a virtual clock into an offscreen context: stills at chosen clock values, or the
// whole demo as a video, drawn in one process or in several side by side.
#pragma once

#include "frame_budget.h"
#include "options.h"
#include "progress.h"
#include "render_processes.h"

#include <vector>

struct RenderStart {
    std::vector<RenderProcess> processes;  // none: this process draws
    BudgetShare budget{};                  // the processes, the slots and the runs that fit the budget
    FramePool pool;                        // the slots the processes draw into
    Progress progress;
};

// Checks the output and the pack, fills options.output and forks the processes that draw side by side; it
// must run while this process has no thread of its own. Nonzero: the exit code, with the reason said.
int startRenderer(RenderOptions& options, RenderStart& start);
int runRenderer(const RenderOptions& options, RenderStart& start);  // the exit code
