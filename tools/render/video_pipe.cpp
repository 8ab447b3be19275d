#include "video_pipe.h"

#include "platform/signals.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// The sound graph: each segment resampled to one format, cut to its part's length and padded with silence
// where the track is shorter, then the segments one after the other.
static std::string soundGraph(const std::vector<SoundSegment>& sound)
{
    std::string graph, joined;
    int input = 0;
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

// Starts ffmpeg with these arguments after its own, with frames from a pipe when input is asked for, and
// registers it to end on a signal.
static bool spawnFfmpeg(std::vector<std::string> args, int* input, pid_t& pid, std::string& error)
{
    args.insert(args.begin(), {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"});
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    int fds[2] = {-1, -1};
    // Close-on-exec, so that no other child holds the frames' pipe open and keeps ffmpeg from its end.
    if (input && pipe2(fds, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe for ffmpeg: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input) {
        posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
    }
    // ffmpeg gets a process group of its own, so that Ctrl+C in the terminal reaches only the renderer,
    // which ends it and removes its partial file; and the signals the renderer blocks, unblocked.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    int failed = 0;
    pid = startKilledOnSignal([&] {
        pid_t started = 0;
        failed = posix_spawnp(&started, "ffmpeg", &actions, &attributes, argv.data(), environ);
        return failed ? -1 : started;
    });
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (input)
        close(fds[0]);
    if (pid <= 0) {
        if (input)
            close(fds[1]);
        // No more than the sound's and two segments' run at once here; one more would outlive a signal.
        error = failed ? std::string("cannot start ffmpeg: ") + std::strerror(failed) +
                             " (is the ffmpeg package installed?)"
                       : "too many encoders at once";
        return false;
    }
    if (input) {
        // A bigger pipe lets a frame go through in fewer turns between the renderer and ffmpeg; the size
        // stays as it was where the system refuses.
        fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
        *input = fds[1];
    }
    return true;
}

// Ends an ffmpeg and whatever it started: each has a process group of its own.
static void endFfmpeg(pid_t pid)
{
    kill(-pid, SIGKILL);
}

// Waits for an ffmpeg to end; an empty string when it succeeded, else what became of it. What it started
// and left running ends with it; until the ffmpeg is reaped its group's number cannot go to another.
static std::string waitForFfmpeg(pid_t pid)
{
    siginfo_t ended;
    int waited;
    while ((waited = waitid(P_PID, id_t(pid), &ended, WEXITED | WNOWAIT)) < 0 && errno == EINTR) {
    }
    if (waited == 0)
        endFfmpeg(pid);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    spareOnSignal(pid);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return "";
    return WIFEXITED(status) ? "ffmpeg failed with exit code " + std::to_string(WEXITSTATUS(status))
                             : "ffmpeg was ended by a signal";
}

bool startVideo(VideoPipe& video, const std::string& output, const std::vector<std::string>& segmentFiles,
                const std::string& segmentList, const std::string& sound, int width, int height, int fps,
                const std::string& preset, const std::vector<SoundSegment>& soundSegments, std::string& error)
{
    video = {};
    video.output = output;
    video.sound = sound;
    video.segmentList = segmentList;
    // "file:" keeps ffmpeg from reading a name as an option or another protocol.
    std::vector<std::string> soundArgs;
    for (const SoundSegment& segment : soundSegments)
        if (!segment.file.empty())
            soundArgs.insert(soundArgs.end(), {"-i", "file:" + segment.file});
    soundArgs.insert(soundArgs.end(), {"-filter_complex", soundGraph(soundSegments), "-map", "[sound]", "-c:a", "aac",
                                       "-b:a", "192k", "file:" + video.sound});
    if (!spawnFfmpeg(soundArgs, nullptr, video.soundPid, error))
        return false;
    for (const std::string& file : segmentFiles) {
        FrameEncoder encoder;
        encoder.file = file;
        std::vector<std::string> frameArgs = {"-f", "rawvideo", "-pix_fmt", "yuv420p",
                                              "-video_size", std::to_string(width) + "x" + std::to_string(height),
                                              "-framerate", std::to_string(fps), "-i", "pipe:0",
                                              "-c:v", "libx264", "-preset", preset, "-crf", "18",
                                              "file:" + file};
        if (!spawnFfmpeg(frameArgs, &encoder.input, encoder.pid, error)) {
            finishVideo(video, false, error);
            return false;
        }
        video.segments.push_back(encoder);
    }
    return true;
}

bool listablePath(const std::string& path)
{
    return path.find_first_of("\n\r") == std::string::npos;
}

bool writeVideoFrame(VideoPipe& video, size_t segment, const uint8_t* frame, size_t bytes, std::string& error)
{
    int input = video.segments[segment].input;
    while (bytes > 0) {
        ssize_t written = write(input, frame, bytes);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            error = "ffmpeg stopped taking frames";
            return false;
        }
        frame += written;
        bytes -= size_t(written);
    }
    return true;
}

void endVideoSegment(VideoPipe& video, size_t segment)
{
    FrameEncoder& encoder = video.segments[segment];
    if (encoder.input >= 0)
        close(encoder.input);
    encoder.input = -1;
}

// An ffmpeg that ended well has written its file; false with the error where the file is empty. (The file
// itself is not named: it is a temporary one, gone once the run has failed.)
static bool wroteFile(const std::string& file, const char* what, std::string& error)
{
    struct stat info;
    if (stat(file.c_str(), &info) == 0 && info.st_size > 0)
        return true;
    error = std::string("ffmpeg ended well but wrote nothing of ") + what;
    return false;
}

// The concat demuxer's list of the segments, each named in quotes, in which a quote is written '\''.
static bool writeSegmentList(const VideoPipe& video, std::string& error)
{
    std::string text = "ffconcat version 1.0\n";
    for (const FrameEncoder& encoder : video.segments) {
        std::string quoted;
        for (char c : "file:" + encoder.file)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        text += "file '" + quoted + "'\n";
    }
    FILE* list = std::fopen(video.segmentList.c_str(), "w");
    bool written = list && std::fwrite(text.data(), 1, text.size(), list) == text.size();
    if (list && std::fclose(list) != 0)
        written = false;
    if (!written)
        error = "cannot write the list of the video's segments " + video.segmentList + ": " + std::strerror(errno);
    return written;
}

bool finishVideo(VideoPipe& video, bool complete, std::string& error)
{
    for (size_t segment = 0; segment < video.segments.size(); ++segment)
        endVideoSegment(video, segment);
    if (!complete) {
        for (const FrameEncoder& encoder : video.segments)
            if (encoder.pid > 0)
                endFfmpeg(encoder.pid);
        if (video.soundPid > 0)
            endFfmpeg(video.soundPid);
    }
    std::string frames;
    for (FrameEncoder& encoder : video.segments) {
        std::string ended = waitForFfmpeg(encoder.pid);
        if (frames.empty())
            frames = ended;
        encoder.pid = -1;
    }
    std::string sound = video.soundPid > 0 ? waitForFfmpeg(video.soundPid) : "";
    video.soundPid = -1;
    if (!complete)
        return false;
    if (!frames.empty() || !sound.empty()) {
        error = !frames.empty() ? frames + " encoding the frames" : sound + " encoding the sound";
        return false;
    }
    for (const FrameEncoder& encoder : video.segments)
        if (!wroteFile(encoder.file, "the frames", error))
            return false;
    if (!wroteFile(video.sound, "the sound", error))
        return false;
    // The streams are copied as they are, the segments one after the other; the index goes first so that a
    // player can start before the whole file has arrived.
    std::vector<std::string> frameInput = {"-i", "file:" + video.segments[0].file};
    if (video.segments.size() > 1) {
        if (!writeSegmentList(video, error))
            return false;
        frameInput = {"-f", "concat", "-safe", "0", "-i", "file:" + video.segmentList};
    }
    std::vector<std::string> args = frameInput;
    args.insert(args.end(), {"-i", "file:" + video.sound, "-map", "0:v", "-map", "1:a", "-c", "copy", "-movflags",
                             "+faststart", "file:" + video.output});
    pid_t join;
    if (!spawnFfmpeg(args, nullptr, join, error))
        return false;
    std::string joined = waitForFfmpeg(join);
    if (!joined.empty()) {
        error = joined + " joining the frames and the sound";
        return false;
    }
    return wroteFile(video.output, "the video", error);
}
