// The command line of every program: `tool [COMMAND] OPERAND... [OPTION...]`, options anywhere on the line
// (before the command too), `--name value` or `--name=value`, `--` ending them. --help or -h anywhere prints
// the help of the command named, or of the tool; --version prints the version. Each option's value is
// checked against its form before the command runs, and a wrong line is named, with exit status 2.
//
// A program may word a refusal its own way: such words are said whole after the program's name, with
// {program} standing for that name and {option} for the option as the line wrote it ("--data=").
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

enum class ValueForm {
    flag,    // no value
    text,    // any value but an empty one
    whole,   // a decimal integer from low to high
    number,  // a finite decimal number from low (or above it, with aboveLow) to high
    size,    // WxH, each side a whole number from low to high
    bits,    // an unsigned number of `high` bits, decimal or 0x hex
    custom,  // accepted by check; described by accepts
};

struct OptionSpec {
    const char* name;                  // "--seed"
    const char* shortName = nullptr;   // "-o"
    const char* valueName = nullptr;   // "N", shown in messages; unused for a flag
    ValueForm form = ValueForm::flag;
    double low = 0, high = 0;
    bool aboveLow = false;             // number: low itself is refused
    const char* unit = nullptr;        // "frames per second", for the message of a bad value
    bool (*check)(const std::string& value) = nullptr;
    const char* accepts = nullptr;     // custom: the form in words, "clock values such as 900 or 900,1500.5"
    // The value may be left out, and is given only as --name=value (named so in messages: "--window=WxH");
    // without one the option is given with the value "".
    bool optionalValue = false;
    const char* missing = nullptr;     // a missing or empty value refused in the program's own words
};

// --force, or -y as ffmpeg spells it: an existing OUT is replaced (outputAllowed, and the pack builders' rule).
inline const OptionSpec forceOption{.name = "--force", .shortName = "-y"};

// Two options of one command: `first` and `second` cannot go together, or `first` needs `second`.
struct OptionPair {
    const char* first;
    const char* second;
    const char* why = nullptr;   // said after the refusal
    const char* says = nullptr;  // the refusal in the program's own words instead
};

struct Invocation {
    std::vector<std::string> operands;                        // after the command's name
    std::map<std::string, std::vector<std::string>> options;  // by long name, each value given; flags hold ""
    const char* tool = "";
    const char* command = nullptr;                            // null for a tool without commands
    const char* hint = nullptr;                               // the tool's, for usageError

    bool has(const char* name) const { return options.count(name) != 0; }
    const std::string& value(const char* name) const;         // the last one given; "" when none was
};

struct CommandSpec {
    const char* name;   // null: the tool has no commands, and this is the whole of its line
    int minOperands;
    int maxOperands;    // -1: no limit
    std::vector<OptionSpec> options;
    const char* help;   // the usage line first
    int (*run)(const Invocation&);
    std::vector<OptionPair> conflicts = {};
    std::vector<OptionPair> needs = {};
};

struct ToolSpec {
    const char* name;
    const char* help;   // printed for --help without a command, and after a line without one
    std::vector<CommandSpec> commands;
    // The line after a refusal in the parser's words; by default "({program} --help tells how to call it)".
    const char* hint = nullptr;
    // The line holds options only, its one command takes no operands and `--` ends nothing: any other word,
    // or a flag given a value, is refused whole as an unknown argument.
    bool optionsOnly = false;
};

// Parses the line and runs the command: its exit status, 0 after help, 2 for a wrong line.
int runCommandLine(const ToolSpec& tool, int argc, char** argv);

// The values of options that the parser has checked: the last one given, or fallback when none was.
int64_t wholeValue(const Invocation& invocation, const char* name, int64_t fallback);
double numberValue(const Invocation& invocation, const char* name, double fallback);
uint64_t bitsValue(const Invocation& invocation, const char* name, uint64_t fallback);
// False, leaving width and height, when the option was not given.
bool sizeValue(const Invocation& invocation, const char* name, int& width, int& height);

// A wrong line that only the command itself can tell: names it as the parser does, and returns 2.
int usageError(const Invocation& invocation, const std::string& message);
