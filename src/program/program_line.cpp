/*
 * Describes the command line to the shared parser and turns a parsed line into ProgramOptions.
 * programLine gathers the help text, the options, the pairs that exclude each other and the
 * function to run; programOptionsOf then reads the Invocation that comes of such a line. Both ends
 * rely on parseWindowSize, first as the check on a --window value and later to fetch its numbers,
 * so a size is judged and read by one rule.
 */
#include "program/program_line.h"

#include <cstdlib>
#include <cstring>

static const char* const displayUsage =
    "The picture is 640x480. Without options it plays full screen at the display's own resolution, without\n"
    "changing the display's mode: the picture is scaled to the largest 4:3 rectangle that fits, with black\n"
    "bars beside or above it.\n"
    "\n"
    "  --mode-switch    switch the display to 640x480, as the demo first did, and give the desktop its mode\n"
    "                   back at the end; where the display has no 640x480 mode (Wayland), plays as without\n"
    "                   options\n"
    "  --window[=WxH]   play in an ordinary resizable window, WxH large (default: the largest multiple of\n"
    "                   320x240 that fits in about 80% of the desktop, 960x720 on 1920x1080), the picture\n"
    "                   scaled to fit it; a window larger than the desktop is made smaller to fit it\n"
    "  --no-vsync       draw as fast as possible instead of in step with the display, for benchmarks\n"
    "\n"
    "Alt+Enter or F11 switches between full screen and a window, which comes back where it was. Frames are\n"
    "shown in step with the display (adaptive vsync where the driver has it). The demo keeps time by its\n"
    "music and the game by the clock, 60 steps a second, so both play at the same speed at any frame rate.\n";

static std::string programHelp(const char* program, const std::string& installedPack)
{
    std::string help = std::string("usage: ") + program +
                       " [--data PACK | --installed-pack] [--window[=WxH] | --mode-switch] [--no-vsync]\n\n";
    // Only the exact name afterglow-game gets the game's paragraph; any other name, or the same
    // one with a folder in front, gets the demo's.
    if (!std::strcmp(program, "afterglow-game"))
        help += "Runs the afterglow monster gallery, a mouse shooting game: click just below a monster\n"
                "to shoot it. Escape quits. Its sound library afterglow-sfx.so lies in the program's\n"
                "own folder; without it the demo plays instead.\n\n";
    else
        help += "Plays the demo with its music and quits by itself when it ends; Escape quits earlier.\n"
                "With the sound library afterglow-sfx.so in the program's own folder, as afterglow-game\n"
                "has it, runs the game instead.\n\n";
    help += "The data pack is the file 'data' in the working directory, or where there is no such file\n"
            "(none, or a folder of that name) the pack installed with the program (" + installedPack + ").\n\n"
            "  --data PACK       play the data pack PACK instead\n"
            "  --installed-pack  play the installed pack, whatever the working directory holds\n"
            "  --version         print the version and exit\n\n";
    return help + displayUsage;
}

// WxH with each side a decimal number, the width from 160 and the height from 120, both up to 16384.
static bool parseWindowSize(const char* text, int32_t& width, int32_t& height)
{
    char* end = nullptr;
    long w = std::strtol(text, &end, 10);
    // For "1280x960" strtol stops at the x with w = 1280. end == text means no digits were found,
    // as in "x960"; a capital X is refused too.
    if (end == text || *end != 'x')
        return false;
    const char* second = end + 1;
    long h = std::strtol(second, &end, 10);
    // "1280x" leaves end at second, and "1280x960a" leaves it on the a. A number too large for a
    // long comes back as the largest long, which the range test refuses, so the narrowing below
    // loses nothing.
    if (end == second || *end || w < 160 || w > 16384 || h < 120 || h > 16384)
        return false;
    // Written only once both sides have passed, so a refused text leaves the caller's size as it
    // was.
    width = int32_t(w);
    height = int32_t(h);
    return true;
}

// Gives the parser a yes or no in the form its check takes; the numbers are dropped here and
// parsed again in programOptionsOf.
static bool windowSizeFits(const std::string& value)
{
    int32_t width = 0, height = 0;
    return parseWindowSize(value.c_str(), width, height);
}

ToolSpec programLine(const char* program, const std::string& installedPack, int (*run)(const Invocation&))
{
    // The returned spec holds bare pointers into this string, so it must outlive the call. A
    // second call rewrites it, and the pointers are taken only after the assignment.
    static std::string help;
    help = programHelp(program, installedPack);
    std::vector<OptionSpec> options = {
        {.name = "--data", .valueName = "PACK", .form = ValueForm::text,
         .missing = "a pack must follow '{option}' (see {program} --help)"},
        {.name = "--installed-pack"},
        {.name = "--window", .valueName = "WxH", .form = ValueForm::custom, .check = windowSizeFits,
         .accepts = "a size such as 1280x960, from 160x120 to 16384x16384", .optionalValue = true},
        {.name = "--mode-switch"},
        {.name = "--no-vsync"},
    };
    std::vector<OptionPair> conflicts = {
        {"--data", "--installed-pack", nullptr,
         "--data and --installed-pack each name the pack; give one (see {program} --help)"},
        {"--window", "--mode-switch", nullptr,
         "--window and --mode-switch do not go together\n({program} --help lists the options)"},
    };
    return {program, help.c_str(), {{nullptr, 0, 0, options, help.c_str(), run, conflicts}},
            "({program} --help lists the options)", true};
}

// Expects a line already checked against programLine's rules: the result of parseWindowSize is not
// looked at below, and if both display options were present, --window would win by coming second.
ProgramOptions programOptionsOf(const Invocation& line)
{
    ProgramOptions options;
    options.pack = line.value("--data");
    options.installedPack = line.has("--installed-pack");
    DisplayOptions& display = options.display;
    if (line.has("--mode-switch"))
        display.kind = DisplayKind::modeSwitch;
    // The has() test also guards at(), which throws for an option that is not there. For
    // "--window=800x600 --window=1280x960" the loop ends with 1280x960.
    if (line.has("--window")) {
        display.kind = DisplayKind::window;
        // The last size given; --window alone keeps it.
        for (const std::string& size : line.options.at("--window"))
            if (!size.empty())
                parseWindowSize(size.c_str(), display.windowWidth, display.windowHeight);
    }
    display.vsync = !line.has("--no-vsync");
    return options;
}
