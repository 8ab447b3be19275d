// afterglow-pack: builds, lists, extracts and checks afterglow's data packs with the demo's own reader.
#include "commands.h"

extern const char* const toolName = "afterglow-pack";

static const char toolHelp[] =
    "usage: afterglow-pack COMMAND ARGUMENT... [OPTION...]\n"
    "\n"
    "Makes and reads afterglow's data packs: the one archive of all the demo's content, scrambled into\n"
    "the file 'data' that the demo reads from its working directory.\n"
    "\n"
    "commands:\n"
    "  build OUT FILE...    write a data pack of the files\n"
    "  list PACK            show the entries: name, method, packed and unpacked size, CRC-32\n"
    "  extract PACK NAME    write one entry to a file or to standard output\n"
    "  verify PACK          extract every entry and check its size and CRC-32\n"
    "\n"
    "Every command reads data packs and plain archives alike. Options may stand anywhere on the line;\n"
    "'afterglow-pack COMMAND --help' describes a command, 'afterglow-pack --version' prints the version.\n";

static const char buildHelp[] =
    "usage: afterglow-pack build OUT FILE... [--seed N] [--store] [--solid] [--plain]\n"
    "\n"
    "Writes the data pack OUT with one entry per FILE, in the order given, each named by the file's base\n"
    "name as it is spelled. The demo finds entries by name with the letters a-z folded to upper case, so\n"
    "two files whose names differ only in case are refused, and so are names longer than 259 bytes.\n"
    "\n"
    "  --seed N   scramble with the seed N (32 bits, decimal or 0x hex) instead of the default 0x1F2E3D4C,\n"
    "             which makes the same files give the same pack. Seeds whose bytes read \"RE~^\" or\n"
    "             \"Rar!\" are refused. The seed also starts the demo's random choices.\n"
    "  --store    store every entry as it is, without compressing it\n"
    "  --solid    compress the entries as one solid stream\n"
    "  --plain    write the plain archive, not scrambled into a data pack\n";

static const char listHelp[] =
    "usage: afterglow-pack list PACK\n"
    "\n"
    "Prints one line per entry, in archive order: name, method (stored or compressed), packed size,\n"
    "unpacked size and CRC-32; then a line with the totals. Only the entries the demo's reader can\n"
    "reach are listed; a damaged block that ends the walk early is reported on standard error.\n";

static const char extractHelp[] =
    "usage: afterglow-pack extract PACK NAME [-o FILE]\n"
    "\n"
    "Writes the entry NAME, found as the demo finds it (letters a-z folded to upper case, the first of\n"
    "equal names), to standard output or to FILE. Fails when nothing can be extracted.\n"
    "\n"
    "  -o, --output FILE   write to FILE instead of standard output\n";

static const char verifyHelp[] =
    "usage: afterglow-pack verify PACK [--demo]\n"
    "\n"
    "Extracts every entry with the demo's own reader and compares its size and CRC-32 with its header;\n"
    "checks the block headers' CRCs and that the walk reaches the end of the archive. Prints one line per\n"
    "problem and fails if there is any, else prints a summary.\n"
    "\n"
    "  --demo   also check that the pack can run the demo and the game: every entry they load is there and\n"
    "           fits its buffer, the pictures decode, WORDS.JPG is 512 wide with 25 strips of 54 rows and\n"
    "           PHOTOS.JPG 77 wide with 22 tiles of 76, the meshes load, MUSIC.MP3 plays at least 3100 clock\n"
    "           units and MUSIC1.MP3 more than 3200, and each mode's start-up fits its arena (23,000,000\n"
    "           bytes for the demo, 15,000,000 for the game). Prints each figure.\n";

int main(int argc, char** argv)
{
    const std::vector<CommandSpec> commands = {
        {"build", 2, -1, {{"--seed", nullptr, "N"}, {"--store", nullptr, nullptr}, {"--solid", nullptr, nullptr},
                          {"--plain", nullptr, nullptr}}, buildHelp, buildCommand},
        {"list", 1, 1, {}, listHelp, listCommand},
        {"extract", 2, 2, {{"--output", "-o", "FILE"}}, extractHelp, extractCommand},
        {"verify", 1, 1, {{"--demo", nullptr, nullptr}}, verifyHelp, verifyCommand},
    };
    return runCommandLine(toolName, toolHelp, commands, argc, argv);
}
