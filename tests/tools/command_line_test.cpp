// The command-line parser every program shares: which values each form takes, how a line splits into
// command, operands and options, and a program's own words for its refusals. The programs' own tables
// (test_*_tool.py, test_afterglow.py) check their lines through the programs.
#include "program/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the last accepted line parsed to, for the tests to look into after runWith returns.
Invocation lastRun;

// Returns 0, so that an accepted line is told apart from a refused one, for which the tests expect
// 2.
int remember(const Invocation& invocation)
{
    lastRun = invocation;
    return 0;
}

// Runs the line through a tool of one command whose only option is option; the exit status.
int runWith(const OptionSpec& option, std::vector<std::string> words)
{
    // The command has no name, so a line begins directly with its operands and options; the
    // maximum of -1 leaves the number of operands open.
    const ToolSpec tool = {"tool", "usage: tool\n", {{nullptr, 0, -1, {option}, "usage: tool\n", remember}}};
    std::vector<char*> argv = {const_cast<char*>("tool")};
    // Taken by reference: argv points into the strings of words, which live until this function
    // returns, while a copy would be gone after each turn.
    for (std::string& word : words)
        argv.push_back(word.data());
    // Emptied first, so that a refused line cannot leave an earlier line's values to be read.
    lastRun = {};
    return runCommandLine(tool, int(argv.size()), argv.data());
}

// Runs each value in both spellings, "--n 100" and "--n=100", which must agree. Every form has
// values just inside and just outside its limits.
TEST(CommandLine, EachFormTakesItsValuesAndNoOthers)
{
    // Both limits belong to the range: -5 and 100 pass, -6 and 101 do not.
    const OptionSpec whole = {.name = "--n", .valueName = "N", .form = ValueForm::whole, .low = -5, .high = 100};
    // aboveLow leaves the lower limit itself out, so 0 is refused and 0.001 taken, while the upper
    // limit 10 still passes.
    const OptionSpec number = {.name = "--x", .valueName = "X", .form = ValueForm::number, .high = 10, .aboveLow = true};
    // The limits hold for each side by itself: 1x8192 passes, and 0x480 fails on its width.
    const OptionSpec size = {.name = "--size", .valueName = "WxH", .form = ValueForm::size, .low = 1, .high = 8192};
    // Here high is a width in bits, not a largest value: 32 admits 4294967295 and refuses
    // 4294967296.
    const OptionSpec bits = {.name = "--seed", .valueName = "N", .form = ValueForm::bits, .high = 32};
    const OptionSpec text = {.name = "--name", .valueName = "NAME", .form = ValueForm::text};
    struct Case {
        // A reference, so the option specs above have to outlive the table.
        const OptionSpec& option;
        const char* value;
        bool taken;
    };
    const Case cases[] = {
        {whole, "100", true},           {whole, "-5", true},         {whole, "101", false},
        {whole, "-6", false},           {whole, "7.0", false},       {whole, "+7", false},
        {whole, " 7", false},           {whole, "7x", false},        {whole, "", false},
        {whole, "99999999999999999999", false},
        {number, "10", true},           {number, "0.001", true},     {number, ".5", true},
        {number, "1e1", true},          {number, "0", false},        {number, "10.01", false},
        {number, "abc", false},         {number, "nan", false},      {number, "inf", false},
        {number, "0x1p2", false},       {number, "1,5", false},
        {size, "640x480", true},        {size, "1x8192", true},      {size, "0x480", false},
        {size, "640X480", false},       {size, "640x480x3", false},  {size, "x480", false},
        {size, "640x", false},          {size, "-640x480", false},   {size, "640x+480", false},
        {bits, "4294967295", true},     {bits, "0xFFFFFFFF", true},  {bits, "0x0", true},
        {bits, "4294967296", false},    {bits, "0x100000000", false}, {bits, "-1", false},
        {bits, "0x", false},            {bits, "12ab", false},
        {text, "anything at all", true}, {text, "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(runWith(c.option, {c.option.name, c.value}), c.taken ? 0 : 2)
            << c.option.name << " '" << c.value << "'";
        EXPECT_EQ(runWith(c.option, {std::string(c.option.name) + "=" + c.value}), c.taken ? 0 : 2)
            << c.option.name << "='" << c.value << "'";
    }
}

TEST(CommandLine, CheckedValuesReadBackAsGiven)
{
    const OptionSpec bits = {.name = "--seed", .valueName = "N", .form = ValueForm::bits, .high = 64};
    ASSERT_EQ(runWith(bits, {"--seed", "18446744073709551615"}), 0);
    // This is 2^64 - 1. A double has 53 bits of precision and would turn it into 2^64.
    EXPECT_EQ(bitsValue(lastRun, "--seed", 0), 18446744073709551615ull) << "no rounding through a double";
    ASSERT_EQ(runWith(bits, {"--seed=0x1F2E3D4C"}), 0);
    EXPECT_EQ(bitsValue(lastRun, "--seed", 0), 0x1F2E3D4Cu);

    const OptionSpec size = {.name = "--size", .valueName = "WxH", .form = ValueForm::size, .low = 1, .high = 8192};
    // Distinct starting values, joined into one number for the check: 1 and 2 make 12, so a change
    // to either one shows.
    int width = 1, height = 2;
    ASSERT_EQ(runWith(size, {}), 0);
    EXPECT_FALSE(sizeValue(lastRun, "--size", width, height));
    EXPECT_EQ(width * 10 + height, 12) << "left as they were";
    ASSERT_EQ(runWith(size, {"--size", "640x480", "--size", "320x240"}), 0);
    ASSERT_TRUE(sizeValue(lastRun, "--size", width, height));
    // 320 * 1000 + 240 is 320240; had the first size won, it would be 640480.
    EXPECT_EQ(width * 1000 + height, 320240) << "the last one given";
}

TEST(CommandLine, OperandsOptionsAndTheEndOfOptions)
{
    const OptionSpec output = {.name = "--output", .shortName = "-o", .valueName = "FILE", .form = ValueForm::text};
    // -o takes the lone "-" as its value. The first "--" ends the options and is itself dropped,
    // so the later -o and --help are plain operands, as is the last "-".
    ASSERT_EQ(runWith(output, {"a", "-o", "-", "b", "--", "-o", "--help", "-"}), 0);
    EXPECT_EQ(lastRun.operands, (std::vector<std::string>{"a", "b", "-o", "--help", "-"}));
    // Looked up by the long name although the line used the short one.
    EXPECT_EQ(lastRun.value("--output"), "-") << "a value may look like an option's";

    // --help anywhere before "--" wins over everything wrong on the line; after it, it is an operand.
    EXPECT_EQ(runWith(output, {"--bogus", "-o", "--help"}), 0);
    // Here -h is an operand and asks for no help, so the unknown --bogus decides the result.
    EXPECT_EQ(runWith(output, {"--bogus", "--", "-h"}), 2);
    EXPECT_EQ(runWith(output, {"-o"}), 2) << "a value is missing";
    EXPECT_EQ(runWith(output, {"--output", "x", "-q"}), 2) << "an unknown short option";
}


// A program of options only, with its own hint and words, as afterglow has them: the exit status, whether
// it ran, and what it said on standard error.
struct Said {
    int status;
    bool ran;
    std::string text;
};

Said runProgramOfOptions(std::vector<std::string> words)
{
    const ToolSpec program = {"prog", "usage: prog\n",
        {{nullptr, 0, 0,
          {{.name = "--pack", .valueName = "PACK", .form = ValueForm::text, .missing = "{option} wants a pack ({program})"},
           {.name = "--size", .valueName = "WxH", .form = ValueForm::size, .low = 1, .high = 99, .optionalValue = true},
           {.name = "--quiet"}, {.name = "--loud"}},
          "usage: prog\n", remember,
          {{"--quiet", "--loud", nullptr, "one of --quiet and --loud, {program}"}, {"--pack", "--size"}}}},
        "(see {program} --help)", true};
    std::vector<char*> argv = {const_cast<char*>("prog")};
    for (std::string& word : words)
        argv.push_back(word.data());
    lastRun = {};
    testing::internal::CaptureStderr();
    int status = runCommandLine(program, int(argv.size()), argv.data());
    bool ran = std::string(lastRun.tool) == "prog";  // remember keeps the line it ran with
    return {status, ran, testing::internal::GetCapturedStderr()};
}

TEST(CommandLine, AProgramOfOptionsOnlyRefusesInItsOwnWords)
{
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        // Any word that is not one of its options is an unknown argument, named whole.
        {{"file"}, "prog: unknown argument 'file'\n(see prog --help)\n"},
        {{"--"}, "prog: unknown argument '--'\n(see prog --help)\n"},
        {{"--quiet=yes"}, "prog: unknown argument '--quiet=yes'\n(see prog --help)\n"},
        {{"--bogus=1"}, "prog: unknown argument '--bogus=1'\n(see prog --help)\n"},
        {{"--size", "8x8"}, "prog: unknown argument '8x8'\n(see prog --help)\n"},
        // An optional value is named with its form, and checked when it is given, empty or not.
        {{"--size="}, "prog: --size=WxH takes WxH with each side from 1 to 99 pixels, such as 640x480, not ''\n"
                      "(see prog --help)\n"},
        {{"--size=100x1"}, "prog: --size=WxH takes WxH with each side from 1 to 99 pixels, such as 640x480, "
                           "not '100x1'\n(see prog --help)\n"},
        // Its own words are said whole, with the option as written and its name filled in.
        {{"--pack"}, "prog: --pack wants a pack (prog)\n"},
        {{"--pack="}, "prog: --pack= wants a pack (prog)\n"},
        {{"--pack", ""}, "prog: --pack wants a pack (prog)\n"},
        {{"--loud", "--quiet"}, "prog: one of --quiet and --loud, prog\n"},
        // A refusal in the parser's words takes the program's hint.
        {{"--pack", "p", "--size"}, "prog: --pack and --size cannot go together\n(see prog --help)\n"},
    };
    for (const auto& [words, said] : cases) {
        Said got = runProgramOfOptions(words);
        EXPECT_EQ(got.status, 2) << testing::PrintToString(words);
        EXPECT_FALSE(got.ran) << testing::PrintToString(words);
        EXPECT_EQ(got.text, said) << testing::PrintToString(words);
    }
    Said plain = runProgramOfOptions({"--size", "--size=2x3", "--quiet"});
    ASSERT_TRUE(plain.ran && plain.status == 0) << plain.text;
    EXPECT_EQ(lastRun.options.at("--size"), (std::vector<std::string>{"", "2x3"})) << "left out, then given";
}

}  // namespace
