#include "options.h"

#include "clock/timeline_numbers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

const char* const renderUsage =
    "usage: afterglow-render [--data PACK] [--fps N] [--size WxH] [--jobs N] --at T[,T...] [--part 1|2] -o DIR\n"
    "       afterglow-render [--data PACK] [--fps N] [--size WxH] [--jobs N] [--preset P] --video OUT.mp4\n"
    "\n"
    "Plays the demo offscreen on a virtual clock, so that every run gives the same frames, and writes\n"
    "pictures or a video of it. No display or sound card is needed.\n"
    "\n"
    "  --data PACK     the data pack to play (default: data in the working directory)\n"
    "  --fps N         frames per second of the virtual clock (default 30); the frame-counted motion\n"
    "                  (the floating word, the picture cycles) evolves as it would at that rate\n"
    "  --size WxH      frame size (default 640x480); the picture is scaled to the largest 4:3\n"
    "                  rectangle that fits, with black bars beside or above it, as afterglow shows it\n"
    "                  full screen\n"
    "  --at T,...      write the frames at these clock values of the part (50 units to the second for a\n"
    "                  44.1 kHz stereo track) as DIR/part<P>-<T>.png; the part is played from its start\n"
    "                  up to each T, and the frame is drawn at exactly T\n"
    "  --part 1|2      the part that --at counts in (default 1)\n"
    "  -o DIR          folder for the pictures; made if missing\n"
    "  --video OUT     the whole demo, both parts with their music, as a video through ffmpeg\n"
    "  --preset P      the H.264 encoder's speed, from ultrafast through veryfast and fast (the default)\n"
    "                  to veryslow: the encoder takes most of a capture's time, and a faster preset makes\n"
    "                  a somewhat larger file of the same quality\n"
    "  --jobs N        processes drawing frames side by side (default: one for every two cores, the\n"
    "                  rest left to the video encoder); each plays the demo from its start and skips\n"
    "                  ahead to its frames, which come out the same as when one process draws them all.\n"
    "                  --jobs 1 draws every frame in order in one process\n"
    "  --version       print the version and exit\n";

// x264's presets, fastest first.
static const char* const encoderPresets[] = {"ultrafast", "superfast", "veryfast", "faster", "fast",
                                             "medium",    "slow",      "slower",   "veryslow"};

static bool parseInt(const char* text, int low, int high, int& value)
{
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (end == text || *end || v < low || v > high)
        return false;
    value = int(v);
    return true;
}

// A plain decimal number: digits, optionally a point and more digits. It also names a file, so nothing
// else (no sign, exponent or path character) is accepted.
static bool parseTime(const std::string& text, double& value)
{
    size_t point = text.find('.');
    std::string whole = text.substr(0, point), fraction = point == std::string::npos ? "" : text.substr(point + 1);
    auto digits = [](const std::string& s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (whole.empty() || !digits(whole) || !digits(fraction) || (point != std::string::npos && fraction.empty()))
        return false;
    value = std::strtod(text.c_str(), nullptr);
    return true;
}

static bool parseTimes(const char* list, std::vector<StillTime>& times)
{
    std::string all = list;
    size_t start = 0;
    for (;;) {
        size_t comma = all.find(',', start);
        StillTime time{all.substr(start, comma == std::string::npos ? std::string::npos : comma - start), 0};
        if (!parseTime(time.text, time.value))
            return false;
        times.push_back(time);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    std::stable_sort(times.begin(), times.end(),
                     [](const StillTime& a, const StillTime& b) { return a.value < b.value; });
    // Each frame is drawn once; two names for one clock value would be two different frames.
    return std::adjacent_find(times.begin(), times.end(), [](const StillTime& a, const StillTime& b) {
               return a.value == b.value;
           }) == times.end();
}

ParseResult parseRenderOptions(int argc, char** argv, RenderOptions& options, std::string& message)
{
    bool partGiven = false, presetGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h")
            return ParseResult::help;
        if (arg == "--version")
            return ParseResult::version;
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool takesValue = arg == "--data" || arg == "--fps" || arg == "--size" || arg == "--at" ||
                          arg == "--part" || arg == "-o" || arg == "--video" || arg == "--jobs" ||
                          arg == "--preset";
        if (!takesValue) {
            message = "unknown argument '" + arg + "'";
            return ParseResult::error;
        }
        if (!value) {
            message = arg + " needs a value";
            return ParseResult::error;
        }
        ++i;
        if (arg == "--data") {
            options.data = value;
        } else if (arg == "--fps") {
            if (!parseInt(value, 1, 1000, options.fps)) {
                message = "--fps takes a whole number of frames per second from 1 to 1000, not '" +
                          std::string(value) + "'";
                return ParseResult::error;
            }
        } else if (arg == "--size") {
            const char* x = std::strchr(value, 'x');
            std::string w = x ? std::string(value, x) : "";
            if (!x || !parseInt(w.c_str(), 16, 8192, options.width) || !parseInt(x + 1, 16, 8192, options.height)) {
                message = "--size takes WxH with each side from 16 to 8192 pixels, such as 1280x960, not '" +
                          std::string(value) + "'";
                return ParseResult::error;
            }
        } else if (arg == "--at") {
            if (!parseTimes(value, options.times)) {
                message = "--at takes different clock values such as 900 or 900,1500.5 (plain decimal numbers), "
                          "not '" + std::string(value) + "'";
                return ParseResult::error;
            }
        } else if (arg == "--part") {
            if (!parseInt(value, 1, 2, options.part)) {
                message = "--part is 1 or 2, not '" + std::string(value) + "'";
                return ParseResult::error;
            }
            partGiven = true;
        } else if (arg == "--jobs") {
            if (!parseInt(value, 1, 256, options.jobs)) {
                message = "--jobs takes a number of processes from 1 to 256, not '" + std::string(value) + "'";
                return ParseResult::error;
            }
        } else if (arg == "--preset") {
            if (std::none_of(std::begin(encoderPresets), std::end(encoderPresets),
                             [&](const char* preset) { return std::strcmp(preset, value) == 0; })) {
                message = "--preset is one of ultrafast, superfast, veryfast, faster, fast, medium, slow, slower "
                          "and veryslow, not '" + std::string(value) + "'";
                return ParseResult::error;
            }
            options.preset = value;
            presetGiven = true;
        } else if (arg == "-o") {
            options.outputDir = value;
        } else {
            options.video = value;
        }
    }
    bool stills = !options.times.empty();
    if (stills == !options.video.empty()) {
        message = "give either --at with -o, or --video";
        return ParseResult::error;
    }
    if (stills && options.outputDir.empty()) {
        message = "--at needs -o DIR, the folder for the pictures";
        return ParseResult::error;
    }
    if (stills && presetGiven) {
        message = "--preset goes with --video";
        return ParseResult::error;
    }
    if (!stills && (partGiven || !options.outputDir.empty())) {
        message = "--part and -o go with --at; --video writes the whole demo";
        return ParseResult::error;
    }
    if (!stills && (options.width % 2 || options.height % 2)) {
        message = "a video needs an even width and height";
        return ParseResult::error;
    }
    if (stills && options.part == 1) {
        // Part one ends on its first frame at partOneEnd or later; only one such frame exists.
        long late = std::count_if(options.times.begin(), options.times.end(),
                                  [](const StillTime& t) { return t.value >= partOneEnd; });
        if (late > 1) {
            std::string end = std::to_string(int(partOneEnd));
            message = "part one ends at " + end + ": only one --at value can be " + end + " or later";
            return ParseResult::error;
        }
    }
    return ParseResult::run;
}
