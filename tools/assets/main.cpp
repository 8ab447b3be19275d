// afterglow-assets: generates the default content, imports meshes, pictures and music of your own, and
// packs a folder of them into a data pack.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "generate.h"
#include "icons.h"
#include "importers.h"
#include "pack_folder.h"
#include "shell/version.h"

// The console shell's messages, from the pack checks, carry the tool's name.
extern const char* const toolName = "afterglow-assets";

namespace {

const char usage[] =
    "usage: afterglow-assets generate DIR [--seed N] [--preview DIR] [--quiet]\n"
    "       afterglow-assets mesh IN OUT.HJB [--center] [--scale S | --fit SIZE] [--max-faces N]\n"
    "       afterglow-assets picture IN OUT.JPG [--size WxH] [--quality Q] [--crop]\n"
    "       afterglow-assets track IN OUT.MP3 --part 1|2 [--start S]\n"
    "       afterglow-assets sound IN OUT.WAV\n"
    "       afterglow-assets pack DIR OUT [--base DIR] [--store]\n"
    "       afterglow-assets icons DIR\n"
    "\n"
    "generate  writes every entry of the demo and the game into DIR (the same seed, the same bytes)\n"
    "          --preview DIR also writes each picture there as a PNG\n"
    "mesh      converts a model (glTF/GLB, OBJ, FBX, STL, PLY, 3DS, Collada and every other format the\n"
    "          Open Asset Import Library reads) to a mesh entry: its meshes merged under their node\n"
    "          transforms, in triangles, with the first set of texture coordinates, or a planar or\n"
    "          spherical mapping where it has none. A model over 3000 vertices or triangles is simplified\n"
    "          to the most that fit, keeping its outline and its texture seams\n"
    "          --center moves the bounding box's centre to 0, --scale S multiplies every position,\n"
    "          --fit SIZE scales it to SIZE across (the scenes show about 100), --max-faces N simplifies\n"
    "          to at most N triangles\n"
    "picture   turns a PNG, JPEG, WebP, TIFF, BMP or GIF (its first frame) into a JPEG entry, scaled to\n"
    "          --size WxH if given (quality 90); --crop keeps the picture's aspect by cutting its edges\n"
    "track     turns a WAV, FLAC, Ogg Vorbis, Opus or MP3 file into a part's track: 44.1 kHz stereo,\n"
    "          faded out at the part's end or padded with silence, at the highest bit rate that fits the\n"
    "          part's buffer. Part one (MUSIC.MP3) ends at 62.04 s and changes scene at 18.01 s and\n"
    "          44.63 s, in 3,000,000 bytes; part two (MUSIC1.MP3) ends at 64.04 s, in 1,600,000 bytes\n"
    "          --start S begins S seconds into the file\n"
    "sound     turns any of those audio files into a game sound: 16-bit mono at 22,050 Hz, at most 10 s\n"
    "pack      writes the data pack OUT of the default content with every file of DIR that is named\n"
    "          after an entry (SHIP.glb, music1.flac, PIC03.png) converted into its place: pictures to\n"
    "          the entry's size, meshes centred and scaled to the size of the one they replace, tracks\n"
    "          to their part; then checks it as 'afterglow-pack verify --demo' does and says what it\n"
    "          replaced. --base DIR starts from the content in DIR instead of generating it, --store\n"
    "          leaves the entries uncompressed\n"
    "icons     writes the programs' icons, made from the title lettering, in the layout of an icon theme:\n"
    "          DIR/NxN/apps/afterglow.png and afterglow-game.png for N from 16 to 256\n"
    "\n"
    "--version prints the version.\n";

bool parseNumber(const char* text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0';
}

int fail(const std::string& message)
{
    std::fprintf(stderr, "afterglow-assets: %s\n", message.c_str());
    return 2;
}

int runGenerate(int argc, char** argv)
{
    if (argc < 3)
        return fail("generate needs a folder (see --help)");
    ContentOptions options;
    bool quiet = false;
    for (int i = 3; i < argc; ++i) {
        double value = 0;
        if (!std::strcmp(argv[i], "--seed") && i + 1 < argc && parseNumber(argv[i + 1], value) && value >= 0 &&
            value == double(uint64_t(value))) {
            options.seed = uint64_t(value);
            ++i;
        } else if (!std::strcmp(argv[i], "--preview") && i + 1 < argc) {
            options.previewDir = argv[++i];
        } else if (!std::strcmp(argv[i], "--quiet")) {
            quiet = true;
        } else {
            return fail(std::string("generate: unknown or incomplete option '") + argv[i] + "'");
        }
    }
    return generateContent(argv[2], options, quiet) ? 0 : 1;
}

int runMesh(int argc, char** argv)
{
    if (argc < 4)
        return fail("mesh needs an input and an output file (see --help)");
    MeshImportOptions options;
    for (int i = 4; i < argc; ++i) {
        double value = 0;
        if (!std::strcmp(argv[i], "--scale") && i + 1 < argc && parseNumber(argv[i + 1], value) && value > 0) {
            options.scale = float(value);
            ++i;
        } else if (!std::strcmp(argv[i], "--fit") && i + 1 < argc && parseNumber(argv[i + 1], value) && value > 0) {
            options.fit = float(value);
            ++i;
        } else if (!std::strcmp(argv[i], "--max-faces") && i + 1 < argc && parseNumber(argv[i + 1], value) &&
                   value >= 1 && value <= normalCapacity && value == double(int(value))) {
            options.maxFaces = int(value);
            ++i;
        } else if (!std::strcmp(argv[i], "--center")) {
            options.centre = true;
        } else {
            return fail(std::string("mesh: unknown or incomplete option '") + argv[i] + "'");
        }
    }
    if (options.fit > 0 && options.scale != 1)
        return fail("mesh: --fit and --scale both set the size; give one");
    return importMesh(argv[2], argv[3], options) ? 0 : 1;
}

int runTrack(int argc, char** argv)
{
    if (argc < 4)
        return fail("track needs an input and an output file (see --help)");
    TrackImportOptions options;
    for (int i = 4; i < argc; ++i) {
        double value = 0;
        if (!std::strcmp(argv[i], "--part") && i + 1 < argc && (!std::strcmp(argv[i + 1], "1") || !std::strcmp(argv[i + 1], "2"))) {
            options.part = argv[++i][0] - '0';
        } else if (!std::strcmp(argv[i], "--start") && i + 1 < argc && parseNumber(argv[i + 1], value) && value >= 0 &&
                   value < 1e6) {
            options.start = value;
            ++i;
        } else {
            return fail(std::string("track: unknown or incomplete option '") + argv[i] + "'");
        }
    }
    if (options.part == 0)
        return fail("track: say which part the track is for with --part 1 or --part 2");
    return importTrack(argv[2], argv[3], options) ? 0 : 1;
}

int runPack(int argc, char** argv)
{
    if (argc < 4)
        return fail("pack needs a folder and an output file (see --help)");
    PackFolderOptions options;
    for (int i = 4; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--base") && i + 1 < argc)
            options.base = argv[++i];
        else if (!std::strcmp(argv[i], "--store"))
            options.store = true;
        else
            return fail(std::string("pack: unknown or incomplete option '") + argv[i] + "'");
    }
    return packFolder(argv[2], argv[3], options) ? 0 : 1;
}

int runPicture(int argc, char** argv)
{
    if (argc < 4)
        return fail("picture needs an input and an output file (see --help)");
    PictureImportOptions options;
    for (int i = 4; i < argc; ++i) {
        double value = 0;
        if (!std::strcmp(argv[i], "--size") && i + 1 < argc &&
            std::sscanf(argv[i + 1], "%dx%d", &options.width, &options.height) == 2 && options.width > 0 &&
            options.height > 0 && options.width <= 8192 && options.height <= 8192) {
            ++i;
        } else if (!std::strcmp(argv[i], "--quality") && i + 1 < argc && parseNumber(argv[i + 1], value) &&
                   value >= 1 && value <= 100) {
            options.quality = int(value);
            ++i;
        } else if (!std::strcmp(argv[i], "--crop")) {
            options.crop = true;
        } else {
            return fail(std::string("picture: unknown or incomplete option '") + argv[i] + "'");
        }
    }
    return importPicture(argv[2], argv[3], options) ? 0 : 1;
}

int runIcons(int argc, char** argv)
{
    if (argc != 3)
        return fail("icons needs a folder and nothing else (see --help)");
    std::string error;
    if (!writeIcons(argv[2], error)) {
        std::fprintf(stderr, "afterglow-assets: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        std::fputs(usage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    if (!std::strcmp(argv[1], "--version")) {
        printVersion("afterglow-assets");
        return 0;
    }
    std::string command = argv[1];
    if (command == "generate")
        return runGenerate(argc, argv);
    if (command == "mesh")
        return runMesh(argc, argv);
    if (command == "picture")
        return runPicture(argc, argv);
    if (command == "track")
        return runTrack(argc, argv);
    if (command == "sound") {
        if (argc != 4)
            return fail("sound needs an input and an output file and nothing else (see --help)");
        return importSample(argv[2], argv[3]) ? 0 : 1;
    }
    if (command == "pack")
        return runPack(argc, argv);
    if (command == "icons")
        return runIcons(argc, argv);
    return fail("unknown command '" + command + "' (see --help)");
}
