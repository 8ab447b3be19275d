#include "render_processes.h"

#include "captured_frame.h"
#include "demo/demo.h"
#include "frame_share.h"
#include "platform/offscreen_gl.h"
#include "render/picture.h"
#include "seams.h"

#include <GL/gl.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

[[noreturn]] static void drawFrames(int index, int count, int chunk, FrameRing& ring, const RenderOptions& options,
                                    PlanMaker makePlan)
{
    // Mesa's rasteriser otherwise starts a thread per core in every process. The processes share the cores,
    // and a rasteriser thread of its own only hands each frame's work over and back: drawn on the process's
    // own thread, a capture takes about a tenth less of the processor.
    setenv("LP_NUM_THREADS", "0", 0);
    OffscreenContext offscreen;
    std::string error;
    if (!createOffscreenContext(offscreen, options.width, options.height, error))
        _exit(1);
    setPictureDrawable(options.width, options.height);
    FrameReader reader;
    if (!makeFrameReader(reader, options, error))
        _exit(1);
    initDemo();
    FramePlan plan = makePlan(options);
    Player player;
    for (size_t i : framesOfProcess(plan, shareProcesses(plan, count), index, chunk)) {
        playTo(player, plan, plan.captured[i], true);
        uint8_t* slot = slotToFill(ring);
        if (!slot)
            _exit(1);  // the renderer has stopped
        readCapturedFrame(reader, slot);
        if (!slotFilled(ring))
            _exit(1);
    }
    closeProducerSide(ring);
    _exit(0);
}

bool startRenderProcesses(std::vector<RenderProcess>& processes, int count, int chunk, const RenderOptions& options,
                          PlanMaker makePlan, std::string& error)
{
    size_t frameBytes = capturedFrameBytes(options);
    pid_t parent = getpid();
    processes.assign(size_t(count), RenderProcess{});
    for (int index = 0; index < count; ++index) {
        RenderProcess& process = processes[size_t(index)];
        if (!makeFrameRing(process.ring, chunk * chunksInRing, frameBytes, true)) {
            error = "cannot reserve " + std::to_string(chunk * chunksInRing * frameBytes) +
                    " bytes of shared memory for frames";
            stopRenderProcesses(processes, false);
            return false;
        }
        // Output still buffered would be written again by the process when it ends.
        std::fflush(stdout);
        std::fflush(stderr);
        pid_t pid = fork();
        if (pid < 0) {
            error = std::string("cannot start a rendering process: ") + std::strerror(errno);
            stopRenderProcesses(processes, false);
            return false;
        }
        if (pid == 0) {
            // A process left behind by a renderer that ended without stopping it ends too.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent)
                _exit(1);
            for (int other = 0; other < index; ++other)
                freeFrameRing(processes[size_t(other)].ring);
            keepProducerSide(process.ring);
            workspaceDir.clear();  // the renderer's to remove, as are the folders it made
            madeFolders.clear();
            quietMessages = true;
            drawFrames(index, count, chunk, process.ring, options, makePlan);
        }
        process.pid = pid;
        keepConsumerSide(process.ring);
    }
    return true;
}

static int waitFor(RenderProcess& process)
{
    int status = 0;
    while (waitpid(process.pid, &status, 0) < 0 && errno == EINTR) {
    }
    process.pid = -1;
    return status;
}

bool stopRenderProcesses(std::vector<RenderProcess>& processes, bool finished)
{
    bool allWell = true;
    for (RenderProcess& process : processes) {
        freeFrameRing(process.ring);
        if (process.pid <= 0)
            continue;
        // Once every frame is taken each process ends by itself; otherwise it is stopped where it is. The
        // signals that end the renderer are blocked in its processes, which end with it instead.
        if (!finished)
            kill(process.pid, SIGKILL);
        int status = waitFor(process);
        allWell = allWell && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    processes.clear();
    return allWell;
}

std::string renderProcessFailure(std::vector<RenderProcess>& processes, int index)
{
    RenderProcess& process = processes[size_t(index)];
    std::string who = "rendering process " + std::to_string(index + 1) + " of " + std::to_string(processes.size());
    if (process.pid <= 0)
        return who + " is gone";
    int status = waitFor(process);
    if (WIFSIGNALED(status))
        return who + " was ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
               strsignal(WTERMSIG(status)) + ")";
    return who + " stopped with exit code " + std::to_string(WEXITSTATUS(status)) + " before its frames were done";
}
