#include "video_pipe.h"

#include "shell/signals.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// The sound graph: each segment resampled to one format, cut to its part's length and padded with silence
// where the track is shorter, then the segments one after the other.
static std::string soundGraph(const std::vector<SoundSegment>& sound)
{
    std::string graph, joined;
    int input = 1;
    char text[256];
    for (size_t i = 0; i < sound.size(); ++i) {
        if (sound[i].file.empty())
            std::snprintf(text, sizeof text, "anullsrc=r=44100:cl=stereo:d=%.6f[s%zu];", sound[i].seconds, i);
        else
            std::snprintf(text, sizeof text,
                          "[%d:a]aresample=44100,aformat=sample_fmts=fltp:channel_layouts=stereo,"
                          "atrim=0:%.6f,apad=whole_dur=%.6f[s%zu];",
                          input++, sound[i].seconds, sound[i].seconds, i);
        graph += text;
        joined += "[s" + std::to_string(i) + "]";
    }
    return graph + joined + "concat=n=" + std::to_string(sound.size()) + ":v=0:a=1[sound]";
}

bool startVideo(VideoPipe& video, const std::string& output, int width, int height, int fps, const std::string& preset,
                const std::vector<SoundSegment>& sound, std::string& error)
{
    // A write to a pipe whose reader has gone must fail with EPIPE rather than end the renderer.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                                     "-f", "rawvideo", "-pix_fmt", "rgba",
                                     "-video_size", std::to_string(width) + "x" + std::to_string(height),
                                     "-framerate", std::to_string(fps), "-i", "pipe:0"};
    for (const SoundSegment& segment : sound)
        if (!segment.file.empty())
            args.insert(args.end(), {"-i", "file:" + segment.file});
    // "file:" keeps ffmpeg from reading a name as an option or another protocol.
    args.insert(args.end(), {"-filter_complex", soundGraph(sound), "-map", "0:v", "-map", "[sound]", "-c:v",
                             "libx264", "-preset", preset, "-pix_fmt", "yuv420p", "-crf", "18", "-c:a", "aac", "-b:a", "192k",
                             "-movflags", "+faststart", "file:" + output});
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    int fds[2];
    if (pipe(fds) != 0) {
        error = std::string("cannot make a pipe for ffmpeg: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    // ffmpeg gets a process group of its own, so that Ctrl+C in the terminal reaches only the renderer,
    // which ends it and removes its partial file; and the signals the renderer blocks, unblocked.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    pid_t pid;
    int failed = posix_spawnp(&pid, "ffmpeg", &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (failed) {
        close(fds[1]);
        error = std::string("cannot start ffmpeg: ") + std::strerror(failed) + " (is the ffmpeg package installed?)";
        return false;
    }
    // A bigger pipe lets a frame go through in fewer turns between the renderer and ffmpeg; the size stays as
    // it was where the system refuses.
    fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
    video = {pid, fds[1]};
    killOnSignal(pid);
    return true;
}

bool writeVideoFrame(VideoPipe& video, const uint8_t* pixels, int width, int height, std::string& error)
{
    // The rows are gathered in reverse order by the write itself, so the frame is never copied to be turned.
    size_t rowBytes = size_t(width) * 4;
    std::vector<iovec> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[size_t(y)] = {const_cast<uint8_t*>(pixels) + size_t(height - 1 - y) * rowBytes, rowBytes};
    size_t next = 0;
    while (next < rows.size()) {
        int batch = int(std::min(rows.size() - next, size_t(IOV_MAX)));
        ssize_t written = writev(video.input, &rows[next], batch);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            error = "ffmpeg stopped taking frames";
            return false;
        }
        // Past the rows written whole; a row written in part goes on from where the write stopped.
        for (size_t left = size_t(written); left > 0;) {
            size_t step = std::min(left, rows[next].iov_len);
            rows[next].iov_base = static_cast<uint8_t*>(rows[next].iov_base) + step;
            rows[next].iov_len -= step;
            left -= step;
            if (rows[next].iov_len == 0)
                ++next;
        }
    }
    return true;
}

bool finishVideo(VideoPipe& video, std::string& error)
{
    if (video.input >= 0)
        close(video.input);
    video.input = -1;
    int status = 0;
    while (waitpid(video.pid, &status, 0) < 0 && errno == EINTR) {
    }
    killOnSignal(0);
    video.pid = -1;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    error = WIFEXITED(status) ? "ffmpeg failed with exit code " + std::to_string(WEXITSTATUS(status))
                              : "ffmpeg was ended by a signal";
    return false;
}
