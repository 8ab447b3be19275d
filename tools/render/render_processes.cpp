#include "render_processes.h"

#include "captured_frame.h"
#include "demo/demo.h"
#include "platform/offscreen_gl.h"
#include "render/picture.h"
#include "seams.h"

#include <GL/gl.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

static void closeEnd(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// Whole records through a pipe: each is far below PIPE_BUF, so it is written at once or not at all.
static bool writeRecord(int fd, const FrameOrder& record)
{
    ssize_t n;
    while ((n = write(fd, &record, sizeof record)) < 0 && errno == EINTR) {
    }
    return n == ssize_t(sizeof record);
}

static bool readRecord(int fd, FrameOrder& record)
{
    ssize_t n;
    while ((n = read(fd, &record, sizeof record)) < 0 && errno == EINTR) {
    }
    return n == ssize_t(sizeof record);
}

bool makeFramePool(FramePool& pool, int count, size_t frameBytes)
{
    pool = FramePool{};
    // Pages are only taken as slots are first written, and the slots handed out first are the ones given
    // back last, so the memory used is what the capture keeps in flight.
    void* memory = mmap(nullptr, size_t(count) * frameBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS,
                        -1, 0);
    if (memory == MAP_FAILED)
        return false;
    pool = {static_cast<uint8_t*>(memory), count, frameBytes};
    return true;
}

void freeFramePool(FramePool& pool)
{
    if (pool.slots)
        munmap(pool.slots, size_t(pool.count) * pool.frameBytes);
    pool = FramePool{};
}

[[noreturn]] static void drawFrames(int orders, int reports, const FramePool& pool, const RenderOptions& options,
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
    FrameOrder order;
    // The renderer's end of file says that there is nothing more to draw.
    while (readRecord(orders, order)) {
        if (order.frame < 0 || size_t(order.frame) >= plan.captured.size() || order.slot < 0 ||
            order.slot >= pool.count || plan.captured[size_t(order.frame)] < player.next)
            _exit(1);
        playTo(player, plan, plan.captured[size_t(order.frame)], true);
        readCapturedFrame(reader, poolSlot(pool, order.slot));
        if (!writeRecord(reports, order))
            _exit(1);  // the renderer has stopped
    }
    _exit(0);
}

bool startRenderProcesses(std::vector<RenderProcess>& processes, int count, const FramePool& pool,
                          const RenderOptions& options, PlanMaker makePlan, std::string& error)
{
    pid_t parent = getpid();
    processes.assign(size_t(count), RenderProcess{});
    for (int index = 0; index < count; ++index) {
        RenderProcess& process = processes[size_t(index)];
        int orders[2], reports[2];
        if (pipe2(orders, O_CLOEXEC) != 0) {
            error = std::string("cannot make a pipe for a rendering process: ") + std::strerror(errno);
            stopRenderProcesses(processes, false);
            return false;
        }
        if (pipe2(reports, O_CLOEXEC) != 0) {
            error = std::string("cannot make a pipe for a rendering process: ") + std::strerror(errno);
            close(orders[0]);
            close(orders[1]);
            stopRenderProcesses(processes, false);
            return false;
        }
        // Output still buffered would be written again by the process when it ends.
        std::fflush(stdout);
        std::fflush(stderr);
        pid_t pid = fork();
        if (pid < 0) {
            error = std::string("cannot start a rendering process: ") + std::strerror(errno);
            for (int fd : {orders[0], orders[1], reports[0], reports[1]})
                close(fd);
            stopRenderProcesses(processes, false);
            return false;
        }
        if (pid == 0) {
            // A process left behind by a renderer that ended without stopping it ends too.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent)
                _exit(1);
            // The others' pipes stay the renderer's alone, so that each learns of the renderer's end.
            for (int other = 0; other < index; ++other) {
                closeEnd(processes[size_t(other)].orders);
                closeEnd(processes[size_t(other)].reports);
            }
            close(orders[1]);
            close(reports[0]);
            workspaceDir.clear();  // the renderer's to remove, as are the folders it made
            madeFolders.clear();
            quietMessages = true;
            drawFrames(orders[0], reports[1], pool, options, makePlan);
        }
        process.pid = pid;
        close(orders[0]);
        close(reports[1]);
        process.orders = orders[1];
        process.reports = reports[0];
    }
    return true;
}

bool orderFrame(RenderProcess& process, FrameOrder order)
{
    return process.orders >= 0 && writeRecord(process.orders, order);
}

void endOrders(RenderProcess& process)
{
    closeEnd(process.orders);
}

bool takeReports(RenderProcess& process, std::vector<FrameOrder>& drawn)
{
    FrameOrder records[64];
    ssize_t n;
    while ((n = read(process.reports, records, sizeof records)) < 0 && errno == EINTR) {
    }
    if (n <= 0)
        return false;
    // A process writes whole records, so a read ends on one's end.
    drawn.insert(drawn.end(), records, records + size_t(n) / sizeof(FrameOrder));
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
        closeEnd(process.orders);
        closeEnd(process.reports);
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
