/*
 * Turns the command line into RenderOptions and starts the run. The table in runRenderCommandLine
 * gives each option its form and its range or check, says which options go together, and is passed
 * to runCommandLine with runWithOptions as the function to run. The checks timesFit, memoryFits
 * and presetFits judge one value's text and keep nothing, so runWithOptions reads the values again
 * into RenderOptions. It then tests what depends on several options, and only when that holds
 * calls startRenderer, endOnSignals and runRenderer in that order, handing what the first prepared
 * to the last.
 */
#include "options.h"

#include "clock/timeline_numbers.h"
#include "frame_budget.h"
#include "platform/signals.h"
#include "program/command_line.h"
#include "renderer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>

// The text repeats by hand the defaults of RenderOptions and the ends of both parts, so a change
// to those needs one here too. A const at namespace scope is private to its file unless it was
// declared extern before, as options.h does.
const char* const renderUsage =
    "usage: afterglow-render [--data PACK] [--fps N] [--size WxH] [--jobs N] [--memory M] --at T[,T...]\n"
    "                        [--part 1|2] -o DIR\n"
    "       afterglow-render [--data PACK] [--fps N] [--size WxH] [--jobs N] [--memory M] [--preset P] [-y]\n"
    "                        --video OUT.mp4\n"
    "\n"
    "Plays the demo offscreen on a virtual clock, so that every run gives the same frames, and writes\n"
    "pictures or a video of it. No display or sound card is needed.\n"
    "\n"
    "  --data PACK     the data pack to play (default: data in the working directory, else the\n"
    "                  pack installed with afterglow)\n"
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
    "  --video OUT     the whole demo, both parts with their music, as a video through ffmpeg, in the\n"
    "                  container OUT's extension names: .mp4, .m4v, .mkv, .mov or .avi; an existing\n"
    "                  OUT is replaced only with --force, or when you say so on a terminal, and never\n"
    "                  when it is no video\n"
    "  -y, --force     replace an existing video OUT\n"
    "  --preset P      the H.264 encoder's speed, one of x264's presets from ultrafast through veryfast\n"
    "                  (the default) and fast to veryslow: the encoder takes most of a capture's time;\n"
    "                  fast does twice the work of veryfast for a somewhat better picture\n"
    "  --jobs N        processes drawing frames side by side (default: four for every five cores,\n"
    "                  which the video's encoders share); each plays the demo from its start and skips\n"
    "                  ahead to its frames, which come out the same as when one process draws them all.\n"
    "                  --jobs 1 draws every frame in order in one process\n"
    "  --memory M      the memory the frames in flight may take (default: the lesser of 1 GiB and a\n"
    "                  quarter of the memory available), such as 512M or 2G: the frames drawn and not\n"
    "                  yet written, and those each encoder holds; fewer processes draw where their\n"
    "                  frames would not fit, and a size whose frames cannot fit at all is refused\n"
    "                  before anything is drawn, with the figure it needs\n"
    "  --version       print the version and exit\n"
    "\n"
    "Part one ends at 3100 and part two with its first frame past 3200; a time past the end draws the\n"
    "part's last frame, and says so. Files are written under a temporary name beside them and renamed when\n"
    "complete, never over the pack played; a video's working files go in TMPDIR (else /tmp). Exit status:\n"
    "0 on success, 1 on a failure, 2 for a wrong command line.\n";

// x264's presets, fastest first.
static const char* const encoderPresets[] = {"ultrafast", "superfast", "veryfast", "faster", "fast",
                                             "medium",    "slow",      "slower",   "veryslow"};

// A plain decimal number: digits, optionally a point and more digits. It also names a file, so nothing
// else (no sign, exponent or path character) is accepted.
static bool parseTime(const std::string& text, double& value)
{
    size_t point = text.find('.');
    std::string whole = text.substr(0, point), fraction = point == std::string::npos ? "" : text.substr(point + 1);
    auto digits = [](const std::string& s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // The digit test passes an empty string, so emptiness is tested apart: ".5" fails for its
    // whole part and "12." for its fraction, while "900" may have no fraction because it has no
    // point. In "1.2.3" the fraction is "2.3", whose point is no digit.
    if (whole.empty() || !digits(whole) || !digits(fraction) || (point != std::string::npos && fraction.empty()))
        return false;
    value = std::strtod(text.c_str(), nullptr);
    return true;
}

// Appends the list's times to those already there and then sorts and compares them all, so
// repeated --at options build one ascending set. A false result can leave times partly filled.
static bool parseTimes(const char* list, std::vector<StillTime>& times)
{
    std::string all = list;
    size_t start = 0;
    for (;;) {
        size_t comma = all.find(',', start);
        // For "900,1500.5" the first comma is at 3, which gives "900"; the next search starts at
        // 4, finds none and takes the rest. An empty list or a trailing comma gives an empty
        // piece, which parseTime refuses.
        StillTime time{all.substr(start, comma == std::string::npos ? std::string::npos : comma - start), 0};
        if (!parseTime(time.text, time.value))
            return false;
        times.push_back(time);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // Sorting brings equal values next to each other, which is all adjacent_find looks at, and
    // lets runWithOptions take the last entry as the latest time.
    std::stable_sort(times.begin(), times.end(),
                     [](const StillTime& a, const StillTime& b) { return a.value < b.value; });
    // Each frame is drawn once; two names for one clock value would be two different frames.
    return std::adjacent_find(times.begin(), times.end(), [](const StillTime& a, const StillTime& b) {
               // Values are compared, not texts, so 900 and 900.0 count as the same time.
               return a.value == b.value;
           }) == times.end();
}

// Sees one list by itself; a time repeated across two --at options is found only when
// runWithOptions gathers them.
static bool timesFit(const std::string& value)
{
    std::vector<StillTime> times;
    return parseTimes(value.c_str(), times);
}

static bool memoryFits(const std::string& value)
{
    uint64_t bytes;
    // The amount is read only after parseMemory has succeeded. The lower bound also keeps 0 free
    // to mean that --memory was not given.
    return parseMemory(value, bytes) && bytes >= mebibyte;
}

static bool presetFits(const std::string& value)
{
    // The whole name must match, in lower case, since this compares the characters exactly.
    return std::any_of(std::begin(encoderPresets), std::end(encoderPresets),
                       [&](const char* preset) { return value == preset; });
}

// The checks that reach across options, then the run.
static int runWithOptions(const Invocation& invocation)
{
    RenderOptions options;
    if (invocation.has("--data")) {
        options.data = invocation.value("--data");
        // The path alone cannot tell whether it was named, as --data data gives the same text as
        // the default.
        options.dataNamed = true;
    }
    // The value already in options goes along as the default, so the defaults are kept in
    // RenderOptions alone. The upper limits in the table, 1000 at most for these numbers, fit an
    // int.
    options.fps = int(wholeValue(invocation, "--fps", options.fps));
    sizeValue(invocation, "--size", options.width, options.height);
    options.part = int(wholeValue(invocation, "--part", options.part));
    options.outputDir = invocation.value("-o");
    options.video = invocation.value("--video");
    options.force = invocation.has("--force");
    options.jobs = int(wholeValue(invocation, "--jobs", options.jobs));
    // Read only when given, so that the default preset is not replaced by an empty one.
    if (invocation.has("--preset"))
        options.preset = invocation.value("--preset");
    // The result needs no test here because memoryFits, the option's check in the table, makes the
    // same call on the same text. Without the option, memory stays 0.
    if (invocation.has("--memory"))
        parseMemory(invocation.value("--memory"), options.memory);
    if (invocation.has("--at"))
        for (const std::string& list : invocation.options.at("--at"))
            if (!parseTimes(list.c_str(), options.times))
                return usageError(invocation, "--at takes different clock values: one frame is drawn for each");
    // parseTimes succeeds only with at least one time added, so this is true exactly when --at was
    // given. It decides which of the checks below apply.
    bool stills = !options.times.empty();
    if (!stills && options.video.empty())
        return usageError(invocation, "give either --at with -o, or --video");
    // H.264's usual 4:2:0 colour halves both dimensions, so 641x480 is refused for a video but
    // allowed for stills.
    if (!stills && (options.width % 2 || options.height % 2))
        return usageError(invocation, "a video needs an even width and height");
    // With the end at 3100, --at 3000,3100 has one late time and passes; --at 3100,3150 has two,
    // which would both have to be the single last frame.
    if (stills && options.part == 1) {
        // Part one ends on its first frame at partOneEnd or later; only one such frame exists.
        long late = std::count_if(options.times.begin(), options.times.end(),
                                  [](const StillTime& t) { return t.value >= partOneEnd; });
        // The cast drops the six decimals that to_string writes for a floating-point number, so
        // the message says 3100 and not 3100.000000.
        std::string end = std::to_string(int(partOneEnd));
        if (late > 1)
            return usageError(invocation,
                              "part one ends at " + end + ": only one --at value can be " + end + " or later");
    }
    // The times are ascending, so the last is the latest and the only one the notices below need
    // to look at. The test for stills keeps back() from being called on an empty list.
    const char* last = stills ? options.times.back().text.c_str() : "";
    // Only a time strictly past the end gets the notice, since one exactly at it is where the
    // part's last frame belongs. The notice goes to stderr and the run continues.
    if (stills && options.part == 1 && options.times.back().value > partOneEnd)
        std::fprintf(stderr, "afterglow-render: part 1 ends at %.0f, so the frame at %s is its last one, which is black\n",
                     double(partOneEnd), last);
    if (stills && options.part == 2 && options.times.back().value > partTwoEnd)
        std::fprintf(stderr,
                     "afterglow-render: part 2 ends with its first frame past %.0f; the program never shows the frame "
                     "at %s, drawn here as the part would draw it then\n",
                     double(partTwoEnd), last);
    // The processes that draw side by side are forked while this one has no other thread; then an
    // interrupted run leaves neither its working folder nor a partial video behind.
    RenderStart start;
    // A code other than 0 ends the run here and becomes the exit status, before the signal
    // handling is set up.
    if (int code = startRenderer(options, start))
        return code;
    endOnSignals("afterglow-render");
    return runRenderer(options, start);
}

int runRenderCommandLine(int argc, char** argv)
{
    // The lower limit of 1 for --fps matters because PartClock::at divides by it, and that for
    // --jobs leaves 0 to mean the count is taken from the cores. The rows at the end tie options
    // together: --at and -o need each other, --part needs --at, and --preset and --force need
    // --video. The preset names in the last .accepts text repeat encoderPresets and must change
    // with it.
    const ToolSpec tool = {"afterglow-render", renderUsage, {{nullptr, 0, 0,
        {{.name = "--data", .valueName = "PACK", .form = ValueForm::text},
         {.name = "--fps", .valueName = "N", .form = ValueForm::whole, .low = 1, .high = 1000,
          .unit = "frames per second"},
         {.name = "--size", .valueName = "WxH", .form = ValueForm::size, .low = 16, .high = 8192},
         {.name = "--at", .valueName = "T[,T...]", .form = ValueForm::custom, .check = timesFit,
          .accepts = "different clock values such as 900 or 900,1500.5 (plain decimal numbers)"},
         {.name = "--part", .valueName = "1|2", .form = ValueForm::whole, .low = 1, .high = 2},
         {.name = "-o", .valueName = "DIR", .form = ValueForm::text},
         {.name = "--video", .valueName = "OUT", .form = ValueForm::text}, forceOption,
         {.name = "--jobs", .valueName = "N", .form = ValueForm::whole, .low = 1, .high = 256,
          .unit = "processes"},
         {.name = "--memory", .valueName = "M", .form = ValueForm::custom, .check = memoryFits,
          .accepts = "an amount of memory of 1M or more, such as 512M, 1.5G or 2GiB"},
         {.name = "--preset", .valueName = "P", .form = ValueForm::custom, .check = presetFits,
          .accepts = "one of ultrafast, superfast, veryfast, faster, fast, medium, slow, slower and veryslow"}},
        renderUsage, runWithOptions,
        {{"--at", "--video", "give either --at with -o, or --video"}},
        {{"--at", "-o", "the folder for the pictures"}, {"-o", "--at", "--video writes the whole demo"},
         {"--part", "--at", "--video writes the whole demo"}, {"--preset", "--video", "it sets the encoder's speed"},
         {"--force", "--video", "only a video is replaced; the pictures of --at are written over"}}}}};
    return runCommandLine(tool, argc, argv);
}
