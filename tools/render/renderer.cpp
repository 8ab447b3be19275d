#include "renderer.h"

#include "clock/clock.h"
#include "clock/timeline_numbers.h"
#include "demo/demo.h"
#include "demo/timeline.h"
#include "png_file.h"
#include "render/picture.h"
#include "seams.h"
#include "shell/signals.h"
#include "shell/offscreen_gl.h"
#include "video_pipe.h"
#include "virtual_audio.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

// The rate the clock units were made for (44.1 kHz, stereo, 16 bits), for a track that does not decode.
constexpr double fallbackBytesPerSecond = 176400;
constexpr const char* trackNames[2] = {firstTrackEntry, secondTrackEntry};

int64_t framesOfPart(int part, const PartClock& clock)
{
    int64_t k = 0;
    if (part == 1)
        while (clock.at(k) < partOneEnd)
            ++k;
    else
        while (clock.at(k) <= partTwoEnd)
            ++k;
    return k + 1;
}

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

struct Progress {
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now(), shown = started;
    int64_t frames = 0;
    bool terminal = isatty(2);

    double seconds() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    void show(const char* what, int64_t done, int64_t total)
    {
        auto now = std::chrono::steady_clock::now();
        int percent = int(100 * done / total);
        // A terminal gets a line rewritten four times a second, a log one line per tenth of the way.
        bool due = terminal ? now - shown > std::chrono::milliseconds(250)
                            : done * 10 / total != (done - 1) * 10 / total;
        if (!due && done != total)
            return;
        shown = now;
        double elapsed = seconds();
        std::fprintf(stderr, "%s%s: frame %lld of %lld (%3d%%), %.0f frames per second%s", terminal ? "\r" : "",
                     what, (long long)done, (long long)total, percent, elapsed > 0 ? frames / elapsed : 0.0,
                     terminal && done != total ? "" : "\n");
    }
};

static Progress progress;
static OffscreenContext offscreen;

static void drawFrame(float time)
{
    demoTime.store(time, std::memory_order_relaxed);
    clearPictureBars();
    renderFrame();
    ++progress.frames;
}

static bool writeStill(const RenderOptions& options, const fs::path& folder, const StillTime& time)
{
    std::string error;
    fs::path file = folder / ("part" + std::to_string(options.part) + "-" + time.text + ".png");
    if (!writePng(file.string(), offscreen.width, offscreen.height, readOffscreenPixels(offscreen), error)) {
        std::fprintf(stderr, "afterglow-render: %s\n", error.c_str());
        return false;
    }
    std::printf("%s\n", file.c_str());
    return true;
}

// Plays the part from its start at the frame rate up to each time, and draws that frame at exactly it.
static bool renderStills(const RenderOptions& options, const fs::path& folder)
{
    if (options.part == 2)
        drawFrame(partOneEnd);  // part one's last, black frame: the next one switches to part two
    PartClock clock = clockOfPart(options.part, options.fps);
    reportTrack(options.part, clock);
    int64_t k = 0;
    for (const StillTime& time : options.times) {
        // Part one's frames stop short of its end, which only the still itself may reach.
        float limit = options.part == 1 && time.value > partOneEnd ? partOneEnd : float(time.value);
        while (clock.at(k) < limit)
            drawFrame(clock.at(k++));
        drawFrame(float(time.value));
        ++k;
        if (!writeStill(options, folder, time))
            return false;
    }
    return true;
}

static bool writeTrackFile(int part, const fs::path& file)
{
    const VirtualTrack* track = virtualTrack(part - 1);
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(track->bytes), track->size);
    return bool(out.flush());
}

static bool renderVideo(const RenderOptions& options, const fs::path& output)
{
    PartClock clocks[2] = {clockOfPart(1, options.fps), clockOfPart(2, options.fps)};
    int64_t frames[2] = {framesOfPart(1, clocks[0]), framesOfPart(2, clocks[1])};
    std::vector<SoundSegment> sound;
    for (int part = 1; part <= 2; ++part) {
        reportTrack(part, clocks[part - 1]);
        SoundSegment segment{"", double(frames[part - 1]) / options.fps};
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
    // ffmpeg writes beside the output under a name of its own, with the output's extension for the format,
    // and the file takes the output's name only once it is complete.
    std::string partial = (output.parent_path() / (output.stem().string() + ".partial-XXXXXX")).string() +
                          output.extension().string();
    int fd = -1;
    if (!makeTemporaryFile(partial, int(output.extension().string().size()), fd)) {
        std::fprintf(stderr, "afterglow-render: cannot write in %s: %s\n", output.parent_path().c_str(),
                     std::strerror(errno));
        return false;
    }
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);  // mkstemps makes the file private; the video gets an ordinary file's rights
    close(fd);
    std::string error;
    VideoPipe video;
    bool started = startVideo(video, partial, offscreen.width, offscreen.height, options.fps, sound, error);
    bool ok = started;
    int64_t total = frames[0] + frames[1], done = 0;
    for (int part = 1; part <= 2 && ok; ++part)
        for (int64_t k = 0; k < frames[part - 1] && ok; ++k) {
            drawFrame(clocks[part - 1].at(k));
            ok = writeVideoFrame(video, readOffscreenPixels(offscreen), error);
            progress.show(part == 1 ? "part 1" : "part 2", ++done, total);
        }
    if (started)
        ok = finishVideo(video, error) && ok;
    if (ok && std::rename(partial.c_str(), output.c_str()) != 0) {
        error = std::string("cannot rename the finished video to it: ") + std::strerror(errno);
        ok = false;
    }
    if (!ok) {
        std::fprintf(stderr, "\nafterglow-render: %s: %s\n", output.c_str(), error.c_str());
        unlink(partial.c_str());
    }
    forgetTemporary(partial);
    if (!ok)
        return false;
    std::printf("%s: %lld frames, %.1f s\n", output.c_str(), (long long)total, double(total) / options.fps);
    return true;
}

// The pack that the demo's start-up opens, through packFilePath.
static bool choosePack(const fs::path& pack)
{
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

// A private folder for the tracks that go into the video.
static bool makeWorkspace()
{
    std::error_code failure;
    std::string pattern = (fs::temp_directory_path(failure) / "afterglow-render-XXXXXX").string();
    if (failure || !makeTemporaryFolder(pattern)) {
        std::fprintf(stderr, "afterglow-render: cannot make a working folder in %s\n", pattern.c_str());
        return false;
    }
    workspaceDir = pattern;
    return true;
}

int runRenderer(const RenderOptions& options)
{
    fs::path output = fs::absolute(options.video.empty() ? options.outputDir : options.video);
    if (!options.video.empty() && !fs::is_directory(output.parent_path())) {
        std::fprintf(stderr, "afterglow-render: %s: no such folder\n", output.parent_path().c_str());
        return 1;
    }
    if (options.video.empty()) {
        std::error_code failure;
        fs::create_directories(output, failure);
        if (failure) {
            std::fprintf(stderr, "afterglow-render: %s: %s\n", output.c_str(), failure.message().c_str());
            return 1;
        }
    }
    std::string error;
    if (!createOffscreenContext(offscreen, options.width, options.height, error)) {
        std::fprintf(stderr, "afterglow-render: no offscreen OpenGL context: %s\n", error.c_str());
        return 1;
    }
    // The same framing as the program's window: at other proportions than 4:3, black bars beside or above.
    setPictureDrawable(options.width, options.height);
    clearPictureBars();
    if (!choosePack(options.data) || (!options.video.empty() && !makeWorkspace())) {
        removeWorkspace();
        return 1;
    }
    initDemo();
    progress = Progress{};
    bool ok = options.video.empty() ? renderStills(options, output) : renderVideo(options, output);
    double seconds = progress.seconds();
    removeWorkspace();
    destroyOffscreenContext(offscreen);
    if (!ok)
        return 1;
    std::fprintf(stderr, "afterglow-render: %lld frames at %dx%d in %.2f s: %.0f frames per second\n",
                 (long long)progress.frames, options.width, options.height, seconds,
                 seconds > 0 ? progress.frames / seconds : 0.0);
    return 0;
}
