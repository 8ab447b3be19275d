#include "renderer.h"

#include "captured_frame.h"
#include "clock/clock.h"
#include "clock/timeline_numbers.h"
#include "demo/demo.h"
#include "frame_plan.h"
#include "frame_budget.h"
#include "frame_ring.h"
#include "frame_share.h"
#include "output_place.h"
#include "platform/offscreen_gl.h"
#include "platform/signals.h"
#include "png_file.h"
#include "progress.h"
#include "render/picture.h"
#include "render_processes.h"
#include "seams.h"
#include "side_by_side.h"
#include "shell/file_io.h"
#include "shell/file_kind.h"
#include "shell/output_rule.h"
#include "shell/pack_search.h"
#include "video_pipe.h"
#include "virtual_audio.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sched.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

// The rate the clock units were made for (44.1 kHz, stereo, 16 bits), for a track that does not decode.
constexpr double fallbackBytesPerSecond = 176400;
constexpr const char* trackNames[2] = {firstTrackEntry, secondTrackEntry};

static PartClock clockOfPart(int part, int fps)
{
    const VirtualTrack* track = virtualTrack(part - 1);
    double bytes = track && track->playable ? bytesPerSecond(track->info.format) : fallbackBytesPerSecond;
    return {bytes / bytesPerClockUnit, fps};
}

// Says once what the virtual clock does where the real program would not play the same.
static void reportTrack(int part, const PartClock& clock)
{
    const VirtualTrack* track = virtualTrack(part - 1);
    const char* name = trackNames[part - 1];
    if (!track || !track->playable) {
        std::fprintf(stderr,
                     "afterglow-render: %s is not a playable MP3; part %d is timed as a 44.1 kHz stereo track "
                     "and stays silent\n",
                     name, part);
        return;
    }
    double partSeconds = double(framesOfPart(part, clock)) / clock.fps;
    double trackSeconds = double(track->info.decodedBytes) / bytesPerSecond(track->info.format);
    if (trackSeconds < partSeconds)
        std::fprintf(stderr,
                     "afterglow-render: %s lasts %.1f s, shorter than part %d (%.1f s): the program would stand "
                     "still at its end; the frames go on, over silence\n",
                     name, trackSeconds, part, partSeconds);
}

// Where the still at options.times[i] is written.
static std::string stillPath(const RenderOptions& options, size_t i)
{
    return (fs::path(options.output) / ("part" + std::to_string(options.part) + "-" + options.times[i].text + ".png"))
        .string();
}

// The frames of the run, made alike by the renderer and by every process that draws for it. A video's parts
// are encoded side by side, each into a file beside the output, unless that file's name could not be
// listed for the join.
static FramePlan planOfRun(const RenderOptions& options)
{
    if (options.video.empty())
        return stillsPlan(options.times, options.part, clockOfPart(options.part, options.fps));
    PartClock clocks[2] = {clockOfPart(1, options.fps), clockOfPart(2, options.fps)};
    return videoPlan(clocks, listablePath(options.output));
}

static int machineCores()
{
    cpu_set_t cores;
    return sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 1;
}

// The processes that draw side by side: four for every five cores by default, since the video's encoders,
// one per part, take the rest and share the cores with them; never more than there are stills. None when
// one process is to draw every frame in order.
static int processCount(const RenderOptions& options)
{
    int jobs = options.jobs == 0 ? std::max(1, machineCores() * 4 / 5) : options.jobs;
    if (jobs == 1)
        return 0;
    return options.video.empty() ? std::min(jobs, int(options.times.size())) : jobs;
}

// The capture as a whole fits the memory available, or it is refused with the figure it would take.
static bool fitMemory(const RenderOptions& options, const BudgetShare& share, const BudgetAsk& ask)
{
    uint64_t available = availableMemory();
    CaptureMemory memory = captureMemory(options.width, options.height, share.processes + 1, ask.encoders,
                                         encoderThreads(machineCores(), options.height), ask.queueFrames);
    uint64_t frames = ask.encoders * ask.queueFrames * ask.frameBytes + uint64_t(share.slots) * ask.frameBytes;
    uint64_t total = memory.drawing + memory.encoders + frames;
    if (available == 0 || total <= available)
        return true;
    std::fprintf(stderr,
                 "afterglow-render: %s at %dx%d would take about %s of memory (drawing %s, the encoders %s, the "
                 "frames in flight %s), more than the %s available; give a smaller --size%s\n",
                 options.video.empty() ? "stills" : "a video", options.width, options.height,
                 memoryText(total).c_str(), memoryText(memory.drawing).c_str(), memoryText(memory.encoders).c_str(),
                 memoryText(frames).c_str(), memoryText(available).c_str(), options.memory ? " or --memory" : "");
    return false;
}

// The frames in flight fit the budget, or the capture is refused before anything is drawn, with the figure
// it would need.
static bool fitBudget(const RenderOptions& options, RenderStart& start)
{
    bool video = !options.video.empty();
    int encoders = video ? (listablePath(options.output) ? 2 : 1) : 0;
    BudgetAsk ask{capturedFrameBytes(options), encoders, encoderQueueFrames(machineCores(), options.height, options.preset),
                  processCount(options), video ? 32 : 1,
                  options.memory ? options.memory : defaultBudget(availableMemory())};
    start.budget = shareBudget(ask);
    if (start.budget.fits) {
        int wanted = std::max(ask.processes, 1), drawing = std::max(start.budget.processes, 1);
        if (drawing < wanted)
            std::fprintf(stderr,
                         "afterglow-render: the frames of %d of the %d processes that would draw side by side fit "
                         "in %s, %s\n",
                         drawing, wanted, memoryText(ask.budget).c_str(),
                         options.memory ? "the budget --memory gives" : "the default memory budget (--memory sets another)");
        return fitMemory(options, start.budget, ask);
    }
    std::string held = video ? std::to_string(encoders * ask.queueFrames) + " held by the encoders and 3 drawn"
                             : "3 drawn and written";
    std::fprintf(stderr,
                 "afterglow-render: %s at %dx%d %s at least %s for %s frames (%s, of %s each), more than the "
                 "%s that %s; give a larger --memory or a smaller --size\n",
                 video ? "a video" : "stills", options.width, options.height, video ? "needs" : "need",
                 memoryText(start.budget.least).c_str(), video ? "its" : "their",
                 held.c_str(), memoryText(ask.frameBytes).c_str(), memoryText(ask.budget).c_str(),
                 options.memory ? "--memory allows" : "the memory budget allows by default");
    return false;
}

// The frames in order from the ring, each to the sink; false when either side stopped first.
static bool takeFrames(FrameRing& ring, size_t count, const FrameSink& sink)
{
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* frame = slotToTake(ring);
        if (!frame || !sink(i, frame))
            return false;
        giveSlotBack(ring);
    }
    return true;
}

// One process draws every frame in order; a thread writes each captured frame while the next is drawn.
static bool drawInOrder(const RenderOptions& options, const FramePlan& plan, int slots, const FrameSink& sink)
{
    FrameRing ring;
    FrameReader reader;
    std::string error;
    if (!makeFrameReader(reader, options, error)) {
        std::fprintf(stderr, "afterglow-render: %s\n", error.c_str());
        return false;
    }
    if (!makeFrameRing(ring, slots, capturedFrameBytes(options), false)) {
        std::fprintf(stderr, "afterglow-render: cannot reserve memory for frames\n");
        freeFrameReader(reader);
        return false;
    }
    bool taken = false;
    std::thread writer([&] {
        taken = takeFrames(ring, plan.captured.size(), sink);
        closeConsumerSide(ring);
    });
    Player player;
    for (int64_t index : plan.captured) {
        playTo(player, plan, index, false);
        uint8_t* slot = slotToFill(ring);
        if (!slot)
            break;  // the writer has stopped and said why
        readCapturedFrame(reader, slot);
        if (!slotFilled(ring))
            break;
    }
    closeProducerSide(ring);
    writer.join();
    freeFrameRing(ring);
    freeFrameReader(reader);
    return taken;
}

struct Run {
    const RenderOptions& options;
    FramePlan plan;
    RenderStart& start;
};

static bool drawRun(Run& run, const FrameSink& sink)
{
    RenderStart& start = run.start;
    return start.processes.empty() ? drawInOrder(run.options, run.plan, start.budget.slots, sink)
                                   : drawSideBySide(start.processes, start.pool, start.budget.run, run.plan, sink);
}

static bool renderStills(Run& run)
{
    reportTrack(run.options.part, clockOfPart(run.options.part, run.options.fps));
    return drawRun(run, [&](size_t i, const uint8_t* pixels) {
        const RenderOptions& options = run.options;
        std::string error, file = stillPath(options, i);
        if (!writePng(file, options.width, options.height, pixels, error)) {
            std::fprintf(stderr, "afterglow-render: %s\n", error.c_str());
            return false;
        }
        std::printf("%s\n", file.c_str());
        return true;
    });
}

static bool writeTrackFile(int part, const fs::path& file)
{
    const VirtualTrack* track = virtualTrack(part - 1);
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(track->bytes), track->size);
    return bool(out.flush());
}

// A new file beside output named <stem>.<tag>-XXXXXX<extension>, with an ordinary file's rights, which a
// signal removes; empty where it cannot be made. The stem is shortened, at the start of a character, where
// the name would be longer than a folder's entry can be, so that any name the output can have will do.
static bool temporaryBeside(const fs::path& output, const char* tag, const std::string& extension, std::string& path)
{
    std::string stem = output.stem().string(), suffix = std::string(".") + tag + "-XXXXXX" + extension;
    if (stem.size() + suffix.size() > NAME_MAX) {
        size_t cut = NAME_MAX > suffix.size() ? NAME_MAX - suffix.size() : 0;
        while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80)
            --cut;
        stem.resize(cut);
    }
    path = (output.parent_path() / (stem + suffix)).string();
    int fd = -1;
    if (!makeTemporaryFile(path, int(extension.size()), fd)) {
        path.clear();
        return false;
    }
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);  // mkstemps makes the file private; the video gets an ordinary file's rights
    close(fd);
    return true;
}

static void removeTemporary(const std::string& path)
{
    if (path.empty())
        return;
    unlink(path.c_str());
    forgetTemporary(path);
}

static bool renderVideo(Run& run, const fs::path& output, Progress& progress)
{
    const RenderOptions& options = run.options;
    PartClock clocks[2] = {clockOfPart(1, options.fps), clockOfPart(2, options.fps)};
    int64_t partOneFrames = framesOfPart(1, clocks[0]);
    std::vector<SoundSegment> sound;
    for (int part = 1; part <= 2; ++part) {
        reportTrack(part, clocks[part - 1]);
        SoundSegment segment{"", double(framesOfPart(part, clocks[part - 1])) / options.fps};
        const VirtualTrack* track = virtualTrack(part - 1);
        if (track && track->playable) {
            segment.file = (fs::path(workspaceDir) / ("part" + std::to_string(part) + ".mp3")).string();
            if (!writeTrackFile(part, segment.file)) {
                std::fprintf(stderr, "afterglow-render: cannot write %s\n", segment.file.c_str());
                return false;
            }
        }
        sound.push_back(segment);
    }
    // ffmpeg writes beside the output under names of its own, with the extensions that give the formats,
    // and the file takes the output's name only once it is complete.
    const FramePlan& plan = run.plan;
    std::string partial, soundFile;
    std::vector<std::string> segments(plan.spans.size());
    bool made = temporaryBeside(output, "partial", output.extension().string(), partial) &&
                temporaryBeside(output, "sound", ".m4a", soundFile);
    for (std::string& segment : segments)
        made = made && temporaryBeside(output, "frames", ".mp4", segment);
    auto removeAll = [&] {
        removeTemporary(soundFile);
        for (const std::string& segment : segments)
            removeTemporary(segment);
    };
    if (!made) {
        std::fprintf(stderr, "afterglow-render: cannot make the video's files beside %s: %s\n", output.c_str(),
                     std::strerror(errno));
        removeAll();
        removeTemporary(partial);
        return false;
    }
    std::string error;
    VideoPipe video;
    bool started = startVideo(video, partial, segments, (fs::path(workspaceDir) / "segments.txt").string(), soundFile,
                              options.width, options.height, options.fps, options.preset, sound, error);
    int64_t total = int64_t(plan.captured.size());
    size_t frameBytes = capturedFrameBytes(options);
    // The progress line, the error and which frame each span's writer is at, shared by the writers.
    std::mutex shared;
    int64_t written = 0;
    std::vector<int64_t> at(plan.spans.size(), -1);  // -1: not begun, or done
    auto partOf = [&](int64_t i) { return i < partOneFrames ? 1 : 2; };
    bool ok = started && drawRun(run, [&](size_t i, const uint8_t* pixels) {
        size_t segment = spanOfFrame(plan.spans, i);
        std::string failure;
        bool wrote = writeVideoFrame(video, segment, pixels, frameBytes, failure);
        bool last = i + 1 == plan.spans[segment].end;
        if (wrote && last)
            endVideoSegment(video, segment);
        std::lock_guard<std::mutex> lock(shared);
        if (!wrote) {
            if (error.empty())
                error = failure;
            return false;
        }
        at[segment] = last ? -1 : int64_t(i);
        int parts = partOf(int64_t(i));
        for (int64_t frame : at)
            if (frame >= 0)
                parts |= partOf(frame);
        showProgress(progress, parts == 3 ? "parts 1 and 2" : parts == 1 ? "part 1" : "part 2", ++written, total);
        return true;
    });
    if (started)
        ok = finishVideo(video, ok, error) && ok;
    if (ok && std::rename(partial.c_str(), output.c_str()) != 0) {
        error = std::string("cannot rename the finished video to it: ") + std::strerror(errno);
        ok = false;
    }
    if (!ok) {
        // A drawing process that stopped has said so already.
        if (!error.empty())
            std::fprintf(stderr, "\nafterglow-render: %s: %s\n", output.c_str(), error.c_str());
        unlink(partial.c_str());
    }
    removeAll();
    forgetTemporary(partial);
    if (!ok)
        return false;
    std::printf("%s: %lld frames, %.1f s\n", output.c_str(), (long long)total, double(total) / options.fps);
    return true;
}

// The pack that the demo's start-up opens, through packFilePath: the one named, else the one searchPack
// takes, as the program would: data in the working directory when it is a regular file, else the installed
// one.
static bool choosePack(const RenderOptions& options)
{
    fs::path pack = options.data;
    if (!options.dataNamed) {
        PackSearch found = searchPack(options.data, installedPackPath(AFTERGLOW_INSTALLED_PACK), packBesideProgram());
        if (found.path.empty()) {
            std::fprintf(stderr, "afterglow-render: %s\n", found.missing.c_str());
            return false;
        }
        if (!found.passedOver.empty())
            std::fprintf(stderr, "afterglow-render: %s\n", found.passedOver.c_str());
        pack = found.path;
    }
    struct stat info;
    bool found = stat(pack.c_str(), &info) == 0;
    if (!found || !S_ISREG(info.st_mode)) {
        std::fprintf(stderr, "afterglow-render: cannot play the data pack '%s': %s\n", pack.c_str(),
                     found ? "it is not a regular file" : std::strerror(errno));
        return false;
    }
    playedPack = pack.string();
    return true;
}

// A private folder for the tracks that go into the video, in the folder for temporary files: TMPDIR's,
// else /tmp.
static bool makeWorkspace()
{
    const char* named = std::getenv("TMPDIR");
    std::string folder = named && *named ? named : "/tmp", pattern = folder + "/afterglow-render-XXXXXX";
    if (!makeTemporaryFolder(pattern)) {
        std::fprintf(stderr, "afterglow-render: cannot make a working folder in %s%s: %s\n", folder.c_str(),
                     named && *named ? " (the folder TMPDIR names)" : "", std::strerror(errno));
        return false;
    }
    workspaceDir = pattern;
    return true;
}

// What --video writes: a video in a container that holds H.264 with AAC.
static MadeFile videoMade()
{
    return {"a video", videoExtensions, [](const std::vector<uint8_t>& head, uint64_t) {
                return sniffFormat(head.data(), head.size()).kind == FileKind::video;
            }};
}

static int refused(const std::string& reason)
{
    std::fprintf(stderr, "afterglow-render: %s\n", reason.c_str());
    return 1;
}

// Whether the run may write where it was told: the video's name and place, no still over the pack, and the
// stills' folder, made here where it is missing. Nonzero: the exit code, with the reason said.
static int checkOutput(RenderOptions& options)
{
    bool video = !options.video.empty();
    std::string error;
    if (!absolutePath(video ? options.video : options.outputDir, options.output, error))
        return refused(error);
    if (!choosePack(options))
        return 1;
    // The pack first, by any path to it: whatever else is wrong with its name, that is what matters.
    auto isPack = [](const std::string& path) {
        return sameFile(playedPack, path) ? path + ": it is the input file itself; it is left as it was" : "";
    };
    if (video) {
        std::string problem = isPack(options.video);
        if (problem.empty())
            problem = videoNameProblem(options.video);
        if (!problem.empty())
            return refused(problem);
        return outputAllowed("afterglow-render", playedPack, options.video, videoMade(), options.force) ? 0 : 1;
    }
    for (size_t i = 0; i < options.times.size(); ++i)
        if (std::string problem = isPack(stillPath(options, i)); !problem.empty())
            return refused(problem);
    if (!makeFolders(options.output, madeFolders, error)) {
        removeEmptyMadeFolders();
        return refused(error);
    }
    return 0;
}

int startRenderer(RenderOptions& options, RenderStart& start)
{
    if (int code = checkOutput(options))
        return code;
    // A write to a pipe whose reader has gone must fail with EPIPE rather than end the renderer.
    std::signal(SIGPIPE, SIG_IGN);
    if (!fitBudget(options, start)) {
        removeEmptyMadeFolders();
        return 1;
    }
    startProgress(start.progress);
    int count = start.budget.processes;
    if (count == 0)
        return 0;
    std::string error;
    if (!makeFramePool(start.pool, start.budget.slots, capturedFrameBytes(options))) {
        removeEmptyMadeFolders();
        return refused("cannot reserve " + memoryText(uint64_t(start.budget.slots) * capturedFrameBytes(options)) +
                       " of shared memory for frames");
    }
    if (!startRenderProcesses(start.processes, count, start.pool, options, planOfRun, error)) {
        freeFramePool(start.pool);
        removeEmptyMadeFolders();
        return refused(error);
    }
    return 0;
}

int runRenderer(const RenderOptions& options, RenderStart& start)
{
    std::vector<RenderProcess>& processes = start.processes;
    auto failed = [&] {
        stopRenderProcesses(processes, false);
        freeFramePool(start.pool);
        removeWorkspace();
        removeEmptyMadeFolders();
        return 1;
    };
    if (!options.video.empty() && !makeWorkspace())
        return failed();
    std::string error;
    OffscreenContext offscreen;
    // Where processes draw, this one only loads the demo, for its messages: a frame buffer of the capture's
    // size would be memory for nothing.
    bool draws = processes.empty();
    if (!createOffscreenContext(offscreen, draws ? options.width : 16, draws ? options.height : 16, error)) {
        std::fprintf(stderr, "afterglow-render: no offscreen OpenGL context: %s\n", error.c_str());
        return failed();
    }
    // The same framing as the program's window: at other proportions than 4:3, black bars beside or above.
    setPictureDrawable(options.width, options.height);
    clearPictureBars();
    // This process's start-up shows the messages about the pack, once.
    initDemo();
    Run run{options, planOfRun(options), start};
    bool ok = options.video.empty() ? renderStills(run) : renderVideo(run, options.output, start.progress);
    stopRenderProcesses(processes, false);
    freeFramePool(start.pool);
    double seconds = progressSeconds(start.progress);
    removeWorkspace();
    destroyOffscreenContext(offscreen);
    if (!ok)
        return failed();
    size_t frames = run.plan.times.size();
    std::fprintf(stderr, "afterglow-render: %zu frames at %dx%d in %.2f s: %.0f frames per second\n", frames,
                 options.width, options.height, seconds, seconds > 0 ? frames / seconds : 0.0);
    return 0;
}
