// afterglow-pack: builds, lists, extracts and checks afterglow's data packs with the demo's own reader.
#include "commands.h"
#include "platform/signals.h"

// A const at namespace scope is private to its file by default; extern makes this name visible to
// the program's other files. main hands the same string to the signal handling and to the tool's
// description.
extern const char* const toolName = "afterglow-pack";

// This text is separate from the command table in main, so a command added, renamed or dropped
// there needs the same change here. The exit statuses listed are a promise to scripts: 1 means the
// work failed, 2 that the command line was wrong.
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
    "Every command reads data packs and plain archives alike, and refuses any other file at once. Options\n"
    "may stand anywhere on the line; 'afterglow-pack COMMAND --help' describes a command, 'afterglow-pack\n"
    "--version' prints the version. Exit status: 0 on success, 1 on a failure (a file that cannot be read\n"
    "or written, a damaged pack), 2 for a wrong command line.\n";

// The seed rule follows from how a pack is recognised. openPackFile reads the seed from the first
// four bytes, lowest first, so the default 0x1F2E3D4C stands there as 4C 3D 2E 1F. The marker's
// next three bytes are never scrambled, so a seed spelling "Rar!" would complete the plain marker,
// and isPlainArchive would take the scrambled pack for a plain archive.
static const char buildHelp[] =
    "usage: afterglow-pack build OUT FILE... [--seed N] [--store | --solid] [--plain] [--force]\n"
    "\n"
    "Writes the data pack OUT with one entry per FILE, in the order given, each named by the file's base\n"
    "name as it is spelled. The demo finds entries by name with the letters a-z folded to upper case, so\n"
    "two files whose names differ only in case are refused, and so are names longer than 259 bytes.\n"
    "OUT is written under a temporary name beside it and renamed at the end, so a failure or an interrupt\n"
    "leaves an old OUT as it was; a replaced OUT keeps its permissions. An OUT that is also one of the\n"
    "FILEs is refused, and so is an existing OUT that is not a data pack or an archive, or is a link. A\n"
    "pack that would fail 'verify --demo' is written all the same, with one warning line on standard error\n"
    "that names its first problem.\n"
    "\n"
    "  --seed N   scramble with the seed N (32 bits, decimal or 0x hex) instead of the default 0x1F2E3D4C,\n"
    "             which makes the same files give the same pack. Seeds whose bytes read \"RE~^\" or\n"
    "             \"Rar!\" are refused. The seed also starts the demo's random choices.\n"
    "  --store    store every entry as it is, without compressing it\n"
    "  --solid    compress the entries as one solid stream\n"
    "  --plain    write the plain archive, not scrambled into a data pack\n"
    "  --force    replace OUT even when it is not a data pack or an archive, or is a link (which gives OUT\n"
    "             a file of its own); -y is the same\n";

// A damaged pack still gives useful output: with the third entry's block broken, two entries are
// listed. Only the exit status and the line on standard error tell that apart from a whole pack of
// two entries.
static const char listHelp[] =
    "usage: afterglow-pack list PACK\n"
    "\n"
    "Prints one line per entry, in archive order: name, method (stored or compressed), packed size,\n"
    "unpacked size and CRC-32; then a line with the totals. Only the entries the demo's reader can\n"
    "reach are listed. When the walk stops early, at a damaged block or where the file is cut short, the\n"
    "entries before it are listed and the reason follows on standard error, with exit status 1.\n";

// Because names are folded and the first match wins, photos.jpg finds PHOTOS.JPG, and a later
// entry with the same folded name cannot be extracted by name.
static const char extractHelp[] =
    "usage: afterglow-pack extract PACK NAME [-o FILE [--force]]\n"
    "\n"
    "Writes the entry NAME, found as the demo finds it (letters a-z folded to upper case, the first of\n"
    "equal names), to standard output or to FILE. Fails when nothing can be extracted; an entry that\n"
    "yields fewer bytes than its header gives is written as far as it goes, to standard output or a new\n"
    "FILE (an existing one is left as it was), and the command fails. FILE is written under a temporary\n"
    "name beside it and renamed at the end; it may not be PACK itself, nor end in another format's\n"
    "extension than the entry's. An existing FILE is replaced only with --force, or when you say so on a\n"
    "terminal, and never when it holds something else than the entry (a JPEG entry over an MP3).\n"
    "\n"
    "  -o, --output FILE   write to FILE instead of standard output\n"
    "  -y, --force         replace an existing FILE of the entry's kind\n";

// The sizes and limits are written out as text, so a change to a check has to be repeated here.
// The picture figures multiply out to whole heights: 25 strips of 54 rows are 1350 rows, and 22
// tiles of 76 are 1672.
static const char verifyHelp[] =
    "usage: afterglow-pack verify PACK [--demo]\n"
    "\n"
    "Extracts every entry with the demo's own reader and compares its size and CRC-32 with its header;\n"
    "checks the block headers' CRCs and that the walk reaches the end of the archive. Prints one line per\n"
    "problem and fails if there is any, else prints a summary.\n"
    "\n"
    "  --demo   also check that the pack can run the demo and the game: every entry they load is there and\n"
    "           fits its buffer, every picture decodes whole with the demo's decoder (one cut short or\n"
    "           damaged inside, which the start-up shows its \"Error!\" box for, fails), WORDS.JPG is 512\n"
    "           wide with 25 strips of 54 rows and PHOTOS.JPG 77 wide with 22 tiles of 76, the meshes load,\n"
    "           MUSIC.MP3 plays at least 3100 clock units and MUSIC1.MP3 more than 3200, and each mode's\n"
    "           start-up fits its arena (23,000,000 bytes for the demo, 15,000,000 for the game). Prints\n"
    "           each figure, marked ok or FAIL, and where a start-up would stop, the message it stops with.\n";

int main(int argc, char** argv)
{
    // This comes before the command runs, so that an interrupt at any point of its work is already
    // covered.
    endOnSignals(toolName);  // an interrupted build leaves no temporary file and the old pack whole
    // The two numbers after a command's name bound its plain arguments: build takes OUT and at
    // least one FILE, with -1 for no upper bound, while extract takes exactly PACK and NAME. After
    // the handler come the option pairs that exclude each other, then those where the first needs
    // the second, each with the reason to show. The empty braces in extract hold the place of the
    // excluding pairs; without them its --force rule would be read as forbidding --force together
    // with --output.
    const ToolSpec tool = {toolName, toolHelp, {
        {"build", 2, -1,
         {{.name = "--seed", .valueName = "N", .form = ValueForm::bits, .high = 32}, {.name = "--store"},
          {.name = "--solid"}, {.name = "--plain"}, forceOption},
         buildHelp, buildCommand,
         {{"--store", "--solid", "--solid compresses the entries as one stream, --store leaves them as they are"}}},
        {"list", 1, 1, {}, listHelp, listCommand},
        {"extract", 2, 2,
         {{.name = "--output", .shortName = "-o", .valueName = "FILE", .form = ValueForm::text}, forceOption},
         extractHelp, extractCommand, {}, {{"--force", "--output", "standard output is never replaced"}}},
        {"verify", 1, 1, {{.name = "--demo"}}, verifyHelp, verifyCommand},
    }};
    // The result becomes the process's exit status, which the help text documents as 0, 1 or 2.
    return runCommandLine(tool, argc, argv);
}
