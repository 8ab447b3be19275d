/*
 * Turns argv into operands and options, picks the command named by the first operand and calls its
 * run function with the rest. Parsing comes first and knows only the options of all commands
 * pooled together; whether the chosen command takes them, and how many operands it allows, is
 * checked afterwards. No command runs until the whole line has passed, so a wrong line ends with 2
 * before anything is done.
 */
#include "command_line.h"

#include "shell/version.h"

#include <cstdio>
#include <cstring>

struct ParsedLine {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;
    bool help = false;
    bool version = false;
};

// Searches the options of every command, since the command's name may come after its options on
// the line. The first match decides whether a value follows, so commands that share an option name
// must agree on that.
static const OptionSpec* findOption(const std::vector<CommandSpec>& commands, const std::string& name)
{
    for (const CommandSpec& command : commands)
        for (const OptionSpec& option : command.options)
            if (name == option.name || (option.shortName && name == option.shortName))
                return &option;
    return nullptr;
}

static bool parseLine(const char* tool, const std::vector<CommandSpec>& commands, int argc, char** argv,
                      ParsedLine& line)
{
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // A lone "-" is shorter than two characters and so counts as an operand.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            line.positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            line.help = true;
            continue;
        }
        if (arg == "--version") {
            line.version = true;
            continue;
        }
        std::string value;
        bool valueGiven = false;
        size_t equals = arg.find('=');
        // Only long options are split at "=": --seed=5 gives --seed and 5, while -o=x is looked up
        // whole.
        if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            value = arg.substr(equals + 1);
            arg.resize(equals);
            valueGiven = true;
        }
        const OptionSpec* option = findOption(commands, arg);
        if (!option) {
            std::fprintf(stderr, "%s: unknown option '%s' (see %s --help)\n", tool, arg.c_str(), tool);
            return false;
        }
        if (option->valueName && !valueGiven) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s: %s needs a value %s\n", tool, option->name, option->valueName);
                return false;
            }
            // The next argument is the value whatever it looks like, even when it starts with a
            // dash.
            value = argv[++i];
        } else if (!option->valueName && valueGiven) {
            std::fprintf(stderr, "%s: %s takes no value\n", tool, option->name);
            return false;
        }
        // Kept under the long name even when the short one was typed; a repeated option keeps its
        // last value.
        line.options[option->name] = value;
    }
    return true;
}

static bool commandTakes(const CommandSpec& command, const std::string& name)
{
    for (const OptionSpec& option : command.options)
        if (name == option.name)
            return true;
    return false;
}

int runCommandLine(const char* tool, const char* toolHelp, const std::vector<CommandSpec>& commands, int argc,
                   char** argv)
{
    ParsedLine line;
    if (!parseLine(tool, commands, argc, argv, line))
        return 2;
    if (line.version) {
        printVersion(tool);
        return 0;
    }
    if (line.positional.empty()) {
        std::fputs(toolHelp, line.help ? stdout : stderr);
        return line.help ? 0 : 2;
    }
    const CommandSpec* command = nullptr;
    for (const CommandSpec& candidate : commands)
        if (line.positional[0] == candidate.name)
            command = &candidate;
    if (!command) {
        std::fprintf(stderr, "%s: unknown command '%s' (see %s --help)\n", tool, line.positional[0].c_str(), tool);
        return 2;
    }
    if (line.help) {
        std::fputs(command->help, stdout);
        return 0;
    }
    // parseLine accepts an option of any command, so one that belongs only to another command is
    // caught here.
    for (const auto& [name, value] : line.options) {
        if (!commandTakes(*command, name)) {
            std::fprintf(stderr, "%s %s: %s does not apply here (see %s %s --help)\n", tool, command->name,
                         name.c_str(), tool, command->name);
            return 2;
        }
    }
    Invocation invocation{{line.positional.begin() + 1, line.positional.end()}, line.options};
    int count = static_cast<int>(invocation.operands.size());
    if (count < command->minOperands || (command->maxOperands >= 0 && count > command->maxOperands)) {
        const char* usage = command->help;
        // Prints just the first line of the help, with its newline.
        std::fprintf(stderr, "%.*s", static_cast<int>(std::strcspn(usage, "\n") + 1), usage);
        return 2;
    }
    return command->run(invocation);
}
