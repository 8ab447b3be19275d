// afterglow-assets: generates the default content and imports meshes and pictures of your own.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "generate.h"
#include "importers.h"

namespace {

const char usage[] =
    "usage: afterglow-assets generate DIR [--seed N] [--preview DIR] [--quiet]\n"
    "       afterglow-assets mesh IN.obj OUT.HJB [--scale S] [--center]\n"
    "       afterglow-assets picture IN OUT.JPG [--size WxH] [--quality Q]\n"
    "\n"
    "generate  writes every entry of the demo and the game into DIR (the same seed, the same bytes)\n"
    "          --preview DIR also writes each picture there as a PNG\n"
    "mesh      converts a Wavefront OBJ to a mesh entry; faces are fanned into triangles, and a mesh\n"
    "          without texture coordinates gets a planar or spherical mapping\n"
    "          --scale S multiplies every position, --center moves the bounding box's centre to 0\n"
    "picture   turns a PNG or JPEG into a JPEG entry, scaled to --size WxH if given (quality 90)\n";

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
        } else {
            return fail(std::string("picture: unknown or incomplete option '") + argv[i] + "'");
        }
    }
    return importPicture(argv[2], argv[3], options) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        std::fputs(usage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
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
    return fail("unknown command '" + command + "' (see --help)");
}
