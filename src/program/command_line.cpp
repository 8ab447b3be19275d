/*
 * Turns a program's argument line into a checked call of one command, driven by the tables in a
 * ToolSpec. runCommandLine answers help and version first, then splitLine sorts the words into
 * operands and options, the command is picked, checkOptions holds the options against that
 * command's table, and the operands are counted before the command's run function gets an
 * Invocation. Options are split before the command is known, so each is looked up among all
 * commands first and in the chosen one later. A refused line is reported on stderr and returns 2.
 * The value readers at the end parse the stored text again with the same parsers.
 */
#include "program/command_line.h"

#include "program/standard_output.h"
#include "program/version.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool isHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

bool allDigits(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// A decimal int64_t with an optional minus. The digit check comes first because strtoll alone
// would take leading spaces and a plus, and would stop quietly at trailing letters. An empty text
// or a lone "-" fails it.
bool parseWhole(const std::string& text, int64_t& value)
{
    if (!allDigits(text[0] == '-' ? text.substr(1) : text))
        return false;
    // strtoll sets errno on overflow but does not clear it on success, so an older error would
    // otherwise refuse a good number.
    errno = 0;
    value = std::strtoll(text.c_str(), nullptr, 10);
    return errno == 0;
}

// Plain decimal notation, an exponent allowed; no hex, no infinity, no leading space or sign but a minus.
bool parseNumber(const std::string& text, double& value)
{
    if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string::npos || text[0] == '+')
        return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // The character filter still lets "1-2" or "1e" through; strtod stops early on those, so the
    // end must be the text's end. "1e999" becomes infinity and is refused here too.
    return *end == '\0' && std::isfinite(value);
}

// An unsigned number that fits in the given count of bits, with no sign allowed. With 8 bits,
// "0xff" passes, as 255 >> 8 is 0, and "256" fails, as 256 >> 8 is 1.
bool parseBits(const std::string& text, int bits, uint64_t& value)
{
    // A bare "0x" is too short to count as hex; it is then read as decimal and refused for its x.
    bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    std::string digits = hex ? text.substr(2) : text;
    if (digits.empty() || digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
        return false;
    errno = 0;
    value = std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
    // Shifting a 64-bit value by 64 is undefined, so the full width skips the shift; errno alone
    // catches overflow there.
    return errno == 0 && (bits >= 64 || value >> bits == 0);
}

// Both sides must be plain digits, which rules out the minus that parseWhole would take.
// "640x480x2" fails, as its second side is "480x2".
bool parseSize(const std::string& text, int64_t& width, int64_t& height)
{
    size_t x = text.find('x');
    return x != std::string::npos && allDigits(text.substr(0, x)) && allDigits(text.substr(x + 1)) &&
           parseWhole(text.substr(0, x), width) && parseWhole(text.substr(x + 1), height);
}

// Whole values print without a point or exponent, so a limit of 1000000 reads "1000000" where %g
// would give "1e+06". The bound of 1e15 keeps the cast to long long in range.
std::string numberText(double value)
{
    char text[32];
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    else
        std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The form in words, as the message of a bad value gives it.
std::string acceptedForm(const OptionSpec& option)
{
    std::string of = option.unit ? std::string(" of ") + option.unit : "";
    std::string low = numberText(option.low), high = numberText(option.high);
    switch (option.form) {
    case ValueForm::whole:
        return "a whole number" + of + " from " + low + " to " + high;
    case ValueForm::number:
        if (option.aboveLow)
            return "a number" + of + " above " + low + " up to " + high;
        return "a number" + of + " from " + low + " to " + high;
    case ValueForm::size:
        return "WxH with each side from " + low + " to " + high + " pixels, such as 640x480";
    case ValueForm::bits:
        // For this form the option's high is the count of bits, not the largest value; valueFits
        // reads it the same way.
        return "a " + high + "-bit number, decimal or 0x hex";
    case ValueForm::custom:
        return option.accepts;
    case ValueForm::flag:
    case ValueForm::text:
        break;
    }
    return "a value";
}

// Whether a value has the option's form and lies within its limits, both ends included unless
// aboveLow shuts out the low one. A custom option must bring its own check, and its accepts text
// for the message. Text only has to be non-empty.
bool valueFits(const OptionSpec& option, const std::string& value)
{
    int64_t whole = 0, width = 0, height = 0;
    double number = 0;
    uint64_t bits = 0;
    switch (option.form) {
    case ValueForm::whole:
        return parseWhole(value, whole) && whole >= option.low && whole <= option.high;
    case ValueForm::number:
        return parseNumber(value, number) && (option.aboveLow ? number > option.low : number >= option.low) &&
               number <= option.high;
    case ValueForm::size:
        return parseSize(value, width, height) && width >= option.low && width <= option.high &&
               height >= option.low && height <= option.high;
    case ValueForm::bits:
        return parseBits(value, int(option.high), bits);
    case ValueForm::custom:
        return option.check(value);
    case ValueForm::flag:
    case ValueForm::text:
        break;
    }
    return !value.empty();
}

// Finds an option by its long or short name; null when the command has none of that name.
const OptionSpec* findOption(const std::vector<OptionSpec>& options, const std::string& name)
{
    for (const OptionSpec& option : options)
        if (name == option.name || (option.shortName && name == option.shortName))
            return &option;
    return nullptr;
}

// Any command's option of that name: what the line says before the command is known.
const OptionSpec* findAnyOption(const ToolSpec& tool, const std::string& name)
{
    // The first command that has the name decides whether splitLine reads a value after it.
    // Commands that share an option name must therefore agree on its form and on whether the value
    // is optional.
    for (const CommandSpec& command : tool.commands)
        if (const OptionSpec* option = findOption(command.options, name))
            return option;
    return nullptr;
}

struct GivenOption {
    std::string name;      // the long name
    std::string value;
    std::string written;   // as the line wrote it, up to its value: "-o", "--data", "--data="
    bool valueGiven;       // after '=' or as the next word; never for a flag, nor an optional value left out
};

struct Line {
    std::vector<std::string> positional;
    std::vector<GivenOption> options;  // in order
};

// What is wrong with a line: in the parser's words, which the tool's hint follows, or said whole.
struct Wrong {
    std::string text;
    bool whole = false;
};

// A program's own words, with its name and the option as written put in.
std::string filledIn(const char* words, const std::string& who, const std::string& option = "")
{
    std::string text = words;
    // The search goes on behind the inserted value. missingValue replaces "{program}" with itself
    // to keep the mark for later, and a search from the same place would then never end.
    for (const auto& [mark, value] : {std::pair<std::string, std::string>{"{program}", who}, {"{option}", option}})
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
            text.replace(at, mark.size(), value);
    return text;
}

// The refusal of a missing or empty value. The program's name is put in where the refusal is said, by
// whoever says it.
Wrong missingValue(const OptionSpec& option, const std::string& written)
{
    if (option.missing)
        return {filledIn(option.missing, "{program}", written), true};
    return {std::string(option.name) + " needs a value " + option.valueName};
}

// "afterglow-pack build", or the tool's name alone.
std::string whoIs(const char* tool, const char* command)
{
    return std::string(tool) + (command ? std::string(" ") + command : "");
}

const char* const toolsHint = "({program} --help tells how to call it)";

int reportWrongLine(const std::string& who, const std::string& message, const char* hint = toolsHint)
{
    std::fprintf(stderr, "%s: %s\n%s\n", who.c_str(), message.c_str(), filledIn(hint, who).c_str());
    return 2;
}

// Says what is wrong on stderr and returns the status 2 for the caller to pass on. Until command
// is set, messages carry the tool's name alone.
struct Reporter {
    const ToolSpec& tool;
    const CommandSpec* command = nullptr;

    std::string who() const { return whoIs(tool.name, command ? command->name : nullptr); }
    int wrong(const std::string& message) const { return reportWrongLine(who(), message, hint()); }
    int wrong(const Wrong& what) const
    {
        if (!what.whole)
            return wrong(what.text);
        // A refusal said whole gets no hint after it. This is also where a "{program}" left
        // standing by missingValue is filled in.
        std::fprintf(stderr, "%s: %s\n", who().c_str(), filledIn(what.text.c_str(), who()).c_str());
        return 2;
    }
    const char* hint() const { return tool.hint ? tool.hint : toolsHint; }
    // The usage lines: the help up to its first empty line.
    int wrongWithUsage(const std::string& message) const
    {
        const char* help = command ? command->help : tool.help;
        const char* end = std::strstr(help, "\n\n");
        int length = end ? int(end - help) : int(std::strlen(help));
        std::fprintf(stderr, "%s: %s\n%.*s\n", who().c_str(), message.c_str(), length, help);
        return 2;
    }
};

// Splits the line into operands and options; false with what is wrong when an option is unknown or its
// value is missing.
bool splitLine(const ToolSpec& tool, int argc, char** argv, Line& line, Wrong& wrong)
{
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto unknown = [&](const std::string& name) {
            wrong = {tool.optionsOnly ? "unknown argument '" + arg + "'" : "unknown option '" + name + "'"};
            return false;
        };
        // A lone "-" is an operand, as is every word after "--". A negative number as an operand
        // needs "--" before it, or it is looked up as an option.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            if (tool.optionsOnly)
                return unknown(arg);
            line.positional.push_back(arg);
            continue;
        }
        if (arg == "--" && !tool.optionsOnly) {
            optionsEnded = true;
            continue;
        }
        std::string name = arg, value;
        size_t equals = arg.find('=');
        // Only long options take "=value"; "-o=x" is looked up under that whole name.
        bool attached = arg.compare(0, 2, "--") == 0 && equals != std::string::npos;
        if (attached) {
            value = arg.substr(equals + 1);
            name.resize(equals);
        }
        bool valueGiven = attached;
        const OptionSpec* option = findAnyOption(tool, name);
        if (!option || (tool.optionsOnly && option->form == ValueForm::flag && valueGiven))
            return unknown(name);
        // An optional value counts only when attached: in "--window 640x480" the second word stays
        // an operand. A required value is the next word whatever it looks like, so "-5" can be
        // one.
        if (option->form != ValueForm::flag && !valueGiven && !option->optionalValue) {
            if (i + 1 >= argc) {
                wrong = missingValue(*option, name);
                return false;
            }
            value = argv[++i];
            valueGiven = true;
        } else if (option->form == ValueForm::flag && valueGiven) {
            wrong = {std::string(option->name) + " takes no value"};
            return false;
        }
        // The long name is stored even for a short option, so later comparisons need only one
        // spelling; the written form is kept for messages.
        line.options.push_back({option->name, value, attached ? name + "=" : name, valueGiven});
    }
    return true;
}

// The command a line names, told without checking the rest of it: for --help and --version.
const CommandSpec* commandNamed(const ToolSpec& tool, int argc, char** argv)
{
    // A nameless command is allowed only as a tool's single one; otherwise the names are compared
    // below and must not be null.
    if (tool.commands.size() == 1 && !tool.commands[0].name)
        return &tool.commands[0];
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--")
            break;
        if (arg.size() >= 2 && arg[0] == '-') {
            const OptionSpec* option = findAnyOption(tool, arg);
            // Steps over an option's value so that it is not taken for the command, but leaves a
            // help word standing where the value should be.
            if (option && option->form != ValueForm::flag && arg.find('=') == std::string::npos && i + 1 < argc &&
                !isHelp(argv[i + 1]))
                ++i;
            continue;
        }
        for (const CommandSpec& command : tool.commands)
            if (arg == command.name)
                return &command;
        return nullptr;
    }
    return nullptr;
}

// An option as messages name it: "--window=WxH" for one whose value is optional.
std::string optionTitle(const OptionSpec& option)
{
    return option.optionalValue ? std::string(option.name) + "=" + option.valueName : option.name;
}

// Checks each option in the order of the line, then the pairs that exclude and the pairs that need
// each other. Returns 0, or the status of the first refusal.
int checkOptions(const CommandSpec& command, const Line& line, const Reporter& report)
{
    for (const GivenOption& given : line.options) {
        const OptionSpec* option = findOption(command.options, given.name);
        // The command has a name here: with a single nameless command, splitLine found the option
        // in this same table.
        if (!option)
            return report.wrong(given.name + " does not apply to " + command.name);
        // An optional value left out is not checked, but an attached empty one, as in "--window=",
        // is.
        bool checked = option->form != ValueForm::flag && (given.valueGiven || !option->optionalValue);
        if (checked && !valueFits(*option, given.value)) {
            if (option->form == ValueForm::text || (option->missing && given.value.empty()))
                return report.wrong(missingValue(*option, given.written));
            return report.wrong(optionTitle(*option) + " takes " + acceptedForm(*option) + ", not '" + given.value +
                                "'");
        }
    }
    auto given = [&](const char* name) {
        for (const GivenOption& option : line.options)
            if (option.name == name)
                return true;
        return false;
    };
    auto refuse = [&](const OptionPair& pair, const std::string& refusal) {
        if (pair.says)
            return report.wrong(Wrong{pair.says, true});
        return report.wrong(refusal + (pair.why ? std::string(": ") + pair.why : ""));
    };
    for (const OptionPair& pair : command.conflicts)
        if (given(pair.first) && given(pair.second))
            return refuse(pair, std::string(pair.first) + " and " + pair.second + " cannot go together");
    // A need goes one way: the first option calls for the second, which may stand alone.
    for (const OptionPair& pair : command.needs)
        if (given(pair.first) && !given(pair.second))
            return refuse(pair, std::string(pair.first) + " needs " + pair.second);
    return 0;
}

}  // namespace

// The last value wins when an option is repeated; the options map keeps them all in order. An
// absent option yields a reference to a static empty string, which outlives the call.
const std::string& Invocation::value(const char* name) const
{
    static const std::string none;
    auto found = options.find(name);
    return found == options.end() ? none : found->second.back();
}

int runCommandLine(const ToolSpec& tool, int argc, char** argv)
{
    checkStandardOutputAtExit(tool.name);
    Reporter report{tool};
    // Help is looked for before anything is checked, so it answers even on a faulty line, and wins
    // over --version in either order. Words after "--" are operands and do not count.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (isHelp(argv[i])) {
            const CommandSpec* command = commandNamed(tool, argc, argv);
            std::fputs(command ? command->help : tool.help, stdout);
            return 0;
        }
    }
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            printVersion(tool.name);
            return 0;
        }
    }

    Line line;
    Wrong wrong;
    if (!splitLine(tool, argc, argv, line, wrong))
        return report.wrong(wrong);
    const CommandSpec* command = nullptr;
    if (tool.commands.size() == 1 && !tool.commands[0].name) {
        command = &tool.commands[0];
    } else {
        if (line.positional.empty()) {
            std::fputs(tool.help, stderr);
            return 2;
        }
        for (const CommandSpec& candidate : tool.commands)
            if (line.positional[0] == candidate.name)
                command = &candidate;
        if (!command)
            return report.wrong("unknown command '" + line.positional[0] + "'");
        // The command's name leaves the operands, so the limits below count only what follows it.
        line.positional.erase(line.positional.begin());
    }
    report.command = command;
    if (int status = checkOptions(*command, line, report))
        return status;
    int count = int(line.positional.size());
    if (count < command->minOperands)
        return report.wrongWithUsage("too few arguments");
    // A negative maximum means no limit. With a maximum of 1 and the operands "a b", index 1 names
    // "b", the first one too many.
    if (command->maxOperands >= 0 && count > command->maxOperands)
        return report.wrongWithUsage("unexpected argument '" + line.positional[size_t(command->maxOperands)] + "'");

    Invocation invocation{line.positional, {}, tool.name, command->name, report.hint()};
    // A flag is stored with an empty value, so its presence still shows in the map.
    for (const GivenOption& given : line.options)
        invocation.options[given.name].push_back(given.value);
    return command->run(invocation);
}

int64_t wholeValue(const Invocation& invocation, const char* name, int64_t fallback)
{
    int64_t value = fallback;
    // A failed parse may have changed value, on overflow for instance, so the fallback itself is
    // returned.
    return invocation.has(name) && parseWhole(invocation.value(name), value) ? value : fallback;
}

double numberValue(const Invocation& invocation, const char* name, double fallback)
{
    double value = fallback;
    return invocation.has(name) && parseNumber(invocation.value(name), value) ? value : fallback;
}

uint64_t bitsValue(const Invocation& invocation, const char* name, uint64_t fallback)
{
    uint64_t value = fallback;
    // Reads at the full 64 bits; a narrower limit is applied by checkOptions before the command
    // runs.
    return invocation.has(name) && parseBits(invocation.value(name), 64, value) ? value : fallback;
}

// Leaves width and height untouched when it returns false, so the caller can set defaults
// beforehand. Narrowing to int relies on the limits in the option's table.
bool sizeValue(const Invocation& invocation, const char* name, int& width, int& height)
{
    int64_t w = 0, h = 0;
    if (!invocation.has(name) || !parseSize(invocation.value(name), w, h))
        return false;
    width = int(w);
    height = int(h);
    return true;
}

// For a command that finds its line wrong after the checks here have passed: same wording and the
// same status 2, for run to return.
int usageError(const Invocation& invocation, const std::string& message)
{
    return reportWrongLine(whoIs(invocation.tool, invocation.command), message,
                           invocation.hint ? invocation.hint : toolsHint);
}
