#include "side_by_side.h"

#include "frame_schedule.h"

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

// What the thread that hands out frames and the writers share, under lock.
struct Shared {
    std::mutex lock;
    std::condition_variable drawn;  // a frame was drawn, or the run stopped
    FrameSchedule schedule;
    bool stop = false;
    int failedProcess = -1;  // a process that ended before its frames were drawn
    int wake[2] = {-1, -1};  // a writer gave a slot back, or stopped: the hand-out looks again
};

void wakeDispatch(Shared& shared)
{
    char byte = 1;
    // A full pipe already holds a wake-up; the byte is not needed.
    while (write(shared.wake[1], &byte, 1) < 0 && errno == EINTR) {
    }
}

void stopAll(Shared& shared)
{
    {
        std::lock_guard<std::mutex> hold(shared.lock);
        shared.stop = true;
    }
    shared.drawn.notify_all();
    wakeDispatch(shared);
}

// The span's frames in order, each as soon as it is drawn; its slot goes back once the sink has it.
bool writeSpan(Shared& shared, const FramePool& pool, const FrameSpan& span, const FrameSink& sink)
{
    for (size_t i = span.begin; i < span.end; ++i) {
        int slot;
        {
            std::unique_lock<std::mutex> hold(shared.lock);
            shared.drawn.wait(hold, [&] { return shared.stop || shared.schedule.drawn[i]; });
            if (shared.stop)
                return false;
            slot = shared.schedule.slotOf[i];
        }
        if (!sink(i, poolSlot(pool, slot))) {
            stopAll(shared);
            return false;
        }
        {
            std::lock_guard<std::mutex> hold(shared.lock);
            frameWritten(shared.schedule, int(i));
        }
        wakeDispatch(shared);
    }
    return true;
}

// Orders each process's next frames while it may have them, and ends those with nothing left.
void handOut(Shared& shared, std::vector<RenderProcess>& processes)
{
    for (size_t p = 0; p < processes.size(); ++p) {
        if (processes[p].orders < 0)
            continue;
        FrameOrder order;
        NextOrder next;
        while ((next = nextOrder(shared.schedule, int(p), order)) == NextOrder::order)
            if (!orderFrame(processes[p], order))
                break;  // it has gone: its end of file tells
        if (next == NextOrder::finished)
            endOrders(processes[p]);
    }
}

// Hands out frames and takes the processes' reports until every process has ended or the run stops.
void dispatch(Shared& shared, std::vector<RenderProcess>& processes)
{
    std::vector<bool> ended(processes.size(), false);
    std::vector<FrameOrder> reports;
    std::unique_lock<std::mutex> hold(shared.lock);
    for (;;) {
        if (shared.stop)
            return;
        handOut(shared, processes);
        std::vector<pollfd> waits = {{shared.wake[0], POLLIN, 0}};
        std::vector<size_t> of;
        for (size_t p = 0; p < processes.size(); ++p)
            if (!ended[p]) {
                waits.push_back({processes[p].reports, POLLIN, 0});
                of.push_back(p);
            }
        if (of.empty())
            return;
        hold.unlock();
        while (poll(waits.data(), waits.size(), -1) < 0 && errno == EINTR) {
        }
        hold.lock();
        if (waits[0].revents) {
            char bytes[256];
            while (read(shared.wake[0], bytes, sizeof bytes) > 0) {
            }
        }
        bool anyDrawn = false;
        for (size_t w = 1; w < waits.size(); ++w) {
            if (!waits[w].revents)
                continue;
            size_t p = of[w - 1];
            reports.clear();
            if (!takeReports(processes[p], reports)) {
                ended[p] = true;
                const ScheduleProcess& process = shared.schedule.processes[p];
                if (!process.finished || process.ordered > 0) {
                    shared.failedProcess = int(p);
                    shared.stop = true;
                    shared.drawn.notify_all();
                    return;
                }
                continue;
            }
            for (const FrameOrder& report : reports)
                frameDrawn(shared.schedule, int(p), report.frame);
            anyDrawn = anyDrawn || !reports.empty();
        }
        if (anyDrawn)
            shared.drawn.notify_all();
    }
}

}  // namespace

bool drawSideBySide(std::vector<RenderProcess>& processes, const FramePool& pool, int run, const FramePlan& plan,
                    const FrameSink& sink)
{
    Shared shared;
    // Two orders ahead: the next frame is on its way while a process draws, and a run's frames take few
    // slots before the writer wants them.
    shared.schedule = makeSchedule(plan, int(processes.size()), pool.count, run, 2);
    if (pipe2(shared.wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::fprintf(stderr, "afterglow-render: cannot make a pipe for the writers\n");
        stopRenderProcesses(processes, false);
        return false;
    }
    // A byte each, not a bit: each writer sets its own.
    std::vector<char> written(plan.spans.size(), 0);
    std::vector<std::thread> writers;
    for (size_t s = 0; s < plan.spans.size(); ++s)
        writers.emplace_back([&, s] { written[s] = writeSpan(shared, pool, plan.spans[s], sink); });
    dispatch(shared, processes);
    if (shared.failedProcess >= 0)
        stopAll(shared);
    for (std::thread& writer : writers)
        writer.join();
    close(shared.wake[0]);
    close(shared.wake[1]);
    bool ok = true;
    for (char span : written)
        ok = ok && span;
    if (shared.failedProcess >= 0)
        std::fprintf(stderr, "\nafterglow-render: %s\n",
                     renderProcessFailure(processes, shared.failedProcess).c_str());
    bool stopped = stopRenderProcesses(processes, ok);
    return ok && stopped;
}
