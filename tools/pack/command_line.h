// A small command-line parser for tools with commands: `tool COMMAND OPERAND... [OPTION...]`, options
// anywhere on the line, `--` ends them, `--help` on the tool and on every command, `--version`.
#pragma once

#include <map>
#include <string>
#include <vector>

struct OptionSpec {
    const char* name;       // "--seed"
    const char* shortName;  // "-o", or null
    const char* valueName;  // "N", or null for a flag
};

struct Invocation {
    std::vector<std::string> operands;           // after the command's name
    std::map<std::string, std::string> options;  // by long name; flags hold ""
    bool has(const char* name) const { return options.count(name) != 0; }
};

struct CommandSpec {
    const char* name;
    int minOperands;
    int maxOperands;  // -1: no limit
    std::vector<OptionSpec> options;
    const char* help;  // the usage line first
    int (*run)(const Invocation&);
};

// Parses the line and runs the command: its exit code, 0 after help, 2 for a wrong line (with a message).
int runCommandLine(const char* tool, const char* toolHelp, const std::vector<CommandSpec>& commands, int argc,
                   char** argv);
