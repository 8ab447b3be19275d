// afterglow-assets: generates the default content, imports meshes, pictures and music of your own, and
// packs a folder of them into a data pack.
#include <cstdio>
#include <string>

#include "generate.h"
#include "icons.h"
#include "importers.h"
#include "mp3_sizes.h"
#include "pack_folder.h"
#include "platform/signals.h"
#include "program/command_line.h"
#include "shell/file_io.h"
#include "shell/output_rule.h"

// The console shell's messages, from the pack checks, carry the tool's name.
extern const char* const toolName = "afterglow-assets";

namespace {

// This list and the table in main are kept by hand, so a command added to one needs its line in
// the other. The exit statuses described here are the 0 and 1 that the run functions return, and
// usageError's for a wrong line.
const char toolHelp[] =
    "usage: afterglow-assets COMMAND ARGUMENT... [OPTION...]\n"
    "\n"
    "Makes the content of afterglow's data pack: the default entries, and entries of your own converted\n"
    "from the files modellers, painters and musicians export.\n"
    "\n"
    "commands:\n"
    "  generate DIR         write every entry of the demo and the game into DIR\n"
    "  mesh IN OUT.HJB      convert a model to a mesh entry\n"
    "  picture IN OUT.JPG   convert a picture to a JPEG entry\n"
    "  track IN OUT.MP3     convert an audio file to a part's music track\n"
    "  sound IN OUT.WAV     convert an audio file to a game sound\n"
    "  pack DIR OUT         write a data pack of the default content with DIR's files in their places\n"
    "  icons DIR            write the programs' icons\n"
    "\n"
    "Options may stand anywhere on the line; 'afterglow-assets COMMAND --help' describes a command,\n"
    "'afterglow-assets --version' prints the version. Every file is written under a temporary name beside\n"
    "it and renamed when complete, and no command writes over its input. mesh, picture, track and sound\n"
    "replace an existing OUT only with --force (-y), or when you say so on a terminal, and never a file\n"
    "that holds something else than what they write. Exit status: 0 on success, 1 on a failure (a file\n"
    "that cannot be read, converted or written, an OUT left as it was), 2 for a wrong command line.\n";

// The default seed is only quoted here; the value in force is the one ContentOptions starts with,
// which runGenerate passes on.
const char generateHelp[] =
    "usage: afterglow-assets generate DIR [--seed N] [--preview DIR] [--quiet]\n"
    "\n"
    "Writes every entry of the demo and the game into DIR, made if missing: the same seed gives the same\n"
    "bytes. Progress goes to standard output.\n"
    "\n"
    "  --seed N        the seed of the content's random choices (64 bits, decimal or 0x hex; default 1)\n"
    "  --preview DIR   also write each picture there as a PNG; made if missing\n"
    "  --quiet         print nothing but failures\n";

// The limit of 3000 and the 100 units are written out as text, while the code goes by
// normalCapacity and expectedMeshSize. A change to either constant has to be carried into this
// text.
const char meshHelp[] =
    "usage: afterglow-assets mesh IN OUT.HJB [--center] [--scale S | --fit SIZE] [--max-faces N] [--force]\n"
    "\n"
    "Converts a model (glTF/GLB, OBJ, FBX, STL, PLY, 3DS, Collada and every other format the Open Asset\n"
    "Import Library reads) to a mesh entry: its meshes merged under their node transforms, in triangles,\n"
    "with the first set of texture coordinates, or a planar or spherical mapping where it has none. A model\n"
    "over 3000 vertices or triangles is simplified to the most that fit, keeping its outline and its\n"
    "texture seams. Prints the mesh's size across and its centre; the scenes' cameras expect about 100\n"
    "units across, and a model far from that is warned about.\n"
    "\n"
    "  --center        move the bounding box's centre to 0\n"
    "  --scale S       multiply every position by S\n"
    "  --fit SIZE      scale the model to SIZE across\n"
    "  --max-faces N   simplify to at most N triangles\n"
    "  -y, --force     replace an existing mesh entry OUT\n";

// Fitting inside with black bars has no option of its own: it is what runPicture chooses when
// neither --crop nor --stretch is given. The default quality repeats the one in
// PictureImportOptions.
const char pictureHelp[] =
    "usage: afterglow-assets picture IN OUT.JPG [--size WxH [--crop | --stretch]] [--quality Q] [--force]\n"
    "\n"
    "Turns a PNG, JPEG, WebP, TIFF, BMP or GIF (its first frame) into a JPEG entry. Transparent parts are\n"
    "flattened on black. OUT may not end in another format's extension, such as .png or .mp3. Pictures are\n"
    "read up to 8192 on a side and 33,554,432 pixels; a larger JPEG, up to 16384 on a side (a phone\n"
    "camera's), is read at a reduced scale that still covers WxH. A picture cut short or with data lost\n"
    "inside is refused.\n"
    "\n"
    "  --size WxH    the entry's size: the picture is scaled to fit inside it, keeping its shape, and\n"
    "                the rest is black\n"
    "  --crop        with --size: fill WxH, cutting the picture's edges to keep its shape\n"
    "  --stretch     with --size: fill WxH, stretching the picture to it\n"
    "  --quality Q   JPEG quality from 1 to 100 (default 90)\n"
    "  -y, --force   replace an existing JPEG picture OUT\n";

// The seconds, bytes and rates are plain text that no code reads, so a change to a part's length
// or buffer must be repeated here.
const char trackHelp[] =
    "usage: afterglow-assets track IN OUT.MP3 --part 1|2 [--start S] [--bitrate KBPS] [--force]\n"
    "\n"
    "Turns a WAV, FLAC, Ogg Vorbis, Opus or MP3 file into a part's track: 44.1 kHz stereo, faded out at\n"
    "the part's end or padded with silence, at the highest bit rate that fits both the part's buffer and\n"
    "the room the default pack leaves for the track. Part one (MUSIC.MP3) ends at 62.04 s and changes\n"
    "scene at 18.01 s and 44.63 s; its buffer holds 3,000,000 bytes, and the default pack leaves about\n"
    "2,236,000 for it (256 kbit/s). Part two (MUSIC1.MP3) ends at 64.04 s, in 1,600,000 bytes (192 kbit/s).\n"
    "An MP3 of 44.1 kHz stereo that lasts the part, at most 2 s longer than the track would, and fits, is\n"
    "taken as it is.\n"
    "\n"
    "  --part 1|2       the part the track is for\n"
    "  --start S        begin S seconds into the file\n"
    "  --bitrate KBPS   encode at this constant bit rate, for a pack with more or less room than the\n"
    "                   default one\n"
    "  -y, --force      replace an existing MP3 file OUT\n";

// The 10 s are maxSampleSeconds in importers.h, repeated by hand.
const char soundHelp[] =
    "usage: afterglow-assets sound IN OUT.WAV [--force]\n"
    "\n"
    "Turns any audio file that track reads into a game sound: 16-bit mono at 22,050 Hz, at most 10 s.\n"
    "\n"
    "  -y, --force  replace an existing WAV file OUT\n";

// --force reaches further here than in the converting commands, which never replace a file that
// holds something else than what they write.
const char packHelp[] =
    "usage: afterglow-assets pack DIR OUT [--base DIR] [--store] [--force]\n"
    "\n"
    "Writes the data pack OUT of the default content with every file of DIR that is named after an entry\n"
    "(SHIP.glb, music1.flac, PIC03.png) converted into its place: pictures to the entry's size, meshes\n"
    "centred and scaled to the size of the one they replace, tracks to their part, last, at the highest bit\n"
    "rate that fits the room the rest of the pack leaves them. Then checks it as 'afterglow-pack verify\n"
    "--demo' does, and says what it replaced; a pack that does not fit is refused with what takes the room\n"
    "and what would make it fit. An existing OUT that is not a data pack or an archive is refused, and so\n"
    "is an OUT among the files it reads.\n"
    "\n"
    "  --base DIR   start from the content in DIR instead of generating it\n"
    "  --store      leave the entries uncompressed\n"
    "  --force      replace OUT even when it is not a data pack or an archive, or is a link; -y is the same\n";

const char iconsHelp[] =
    "usage: afterglow-assets icons DIR\n"
    "\n"
    "Writes the programs' icons, made from the title lettering, in the layout of an icon theme:\n"
    "DIR/NxN/apps/afterglow.png and afterglow-game.png for N from 16 to 256.\n";

// The checks of a conversion that need no work, before it: IN can be read, and OUT may be written.
bool conversionAllowed(const Invocation& invocation, const MadeFile& made)
{
    // Both operands must exist. The four commands that come here are declared with 2, 2 in main's
    // table, and a new caller has to be as well.
    const std::string &in = invocation.operands[0], &out = invocation.operands[1];
    std::string error;
    // IN is tried first, so an unreadable input is reported before OUT is looked at or anything is
    // asked about it.
    if (!readableFile(in, error)) {
        std::fprintf(stderr, "%s: %s\n", toolName, error.c_str());
        return false;
    }
    return outputAllowed(toolName, in, out, made, invocation.has("--force"));
}

int runGenerate(const Invocation& invocation)
{
    ContentOptions options;
    // The field's own start value is handed over as the fallback, which keeps the defaults in the
    // options structs. The other run functions do the same for most of their values.
    options.seed = bitsValue(invocation, "--seed", options.seed);
    options.previewDir = invocation.value("--preview");
    return generateContent(invocation.operands[0], options, invocation.has("--quiet")) ? 0 : 1;
}

int runMesh(const Invocation& invocation)
{
    // This has to come before the import, because importMesh has no such check of its own and goes
    // straight from encoding to delivery.
    if (!conversionAllowed(invocation, meshMade()))
        return 1;
    MeshImportOptions options;
    options.scale = float(numberValue(invocation, "--scale", options.scale));
    // fit stays 0 without --fit, and the table in main takes only values above 0 for it, so
    // importMesh can read 0 as not asked for. When it is above 0 the scale is ignored, which is
    // why the table refuses the two options together.
    options.fit = float(numberValue(invocation, "--fit", options.fit));
    options.maxFaces = int(wholeValue(invocation, "--max-faces", options.maxFaces));
    options.centre = invocation.has("--center");
    return importMesh(invocation.operands[0], invocation.operands[1], options) ? 0 : 1;
}

int runPicture(const Invocation& invocation)
{
    if (!conversionAllowed(invocation, pictureMade()))
        return 1;
    PictureImportOptions options;
    // Without --size both stay 0, and importPicture then keeps the picture's own size and never
    // looks at the shape.
    sizeValue(invocation, "--size", options.width, options.height);
    options.quality = int(wholeValue(invocation, "--quality", options.quality));
    // The order of the two tests decides nothing, since the table refuses --crop together with
    // --stretch.
    options.shape = invocation.has("--crop") ? PictureShape::crop
                    : invocation.has("--stretch") ? PictureShape::stretch
                                                  : PictureShape::fit;
    return importPicture(invocation.operands[0], invocation.operands[1], options) ? 0 : 1;
}

bool isMp3BitRate(const std::string& value)
{
    // The comparison is made on the text, so only the plain spelling passes: 128 is accepted,
    // while 0128, +128 and 128.0 are not. What gets through can therefore be read as a whole
    // number in runTrack.
    for (int rate : mp3BitRates)
        if (value == std::to_string(rate))
            return true;
    return false;
}

int runTrack(const Invocation& invocation)
{
    // The table can limit the value of --part but the option itself may be absent, so that is
    // tested here. It comes before the file checks, so that a wrong command line is reported as
    // one whatever state the files are in.
    if (!invocation.has("--part"))
        return usageError(invocation, "say which part the track is for with --part 1 or --part 2");
    if (!conversionAllowed(invocation, trackMade()))
        return 1;
    TrackImportOptions options;
    // The fallback of 0 is not a valid part, but it cannot reach importTrack, since a missing
    // --part has already returned above.
    options.part = int(wholeValue(invocation, "--part", 0));
    options.start = numberValue(invocation, "--start", options.start);
    // Here 0 does carry a meaning: importTrack picks the rate itself. options.room is left unset,
    // so that choice is made against the room in the default pack.
    options.bitRate = int(wholeValue(invocation, "--bitrate", 0));
    return importTrack(invocation.operands[0], invocation.operands[1], options) ? 0 : 1;
}

int runSound(const Invocation& invocation)
{
    if (!conversionAllowed(invocation, soundMade()))
        return 1;
    // There is no options struct to fill: the one option of this command, --force, has done its
    // work in conversionAllowed.
    return importSample(invocation.operands[0], invocation.operands[1]) ? 0 : 1;
}

int runPack(const Invocation& invocation)
{
    // conversionAllowed is not called, because the first operand is a folder and not a file to
    // convert. The force flag goes to packFolder instead, which has to apply its own rule to OUT.
    PackFolderOptions options;
    options.base = invocation.value("--base");
    options.store = invocation.has("--store");
    options.force = invocation.has("--force");
    return packFolder(invocation.operands[0], invocation.operands[1], options) ? 0 : 1;
}

int runIcons(const Invocation& invocation)
{
    std::string error;
    if (!writeIcons(invocation.operands[0], error)) {
        // writeIcons hands its reason back in error, where the importers print theirs themselves,
        // so the message is printed here.
        std::fprintf(stderr, "afterglow-assets: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    endOnSignals(toolName);  // an interrupted command leaves no temporary file and every old output whole
    // A row holds the command's name, its fewest and most operands, its options, its help and the
    // function that runs it. Two optional lists follow: pairs that exclude each other, then
    // options that need another one. In the picture row, --crop excludes --stretch, and each of
    // them needs --size. The run functions look options up by these names, so both spellings must
    // agree. The named fields must keep the order in which the struct declares them, or the table
    // does not compile. --scale and --fit set aboveLow because a size of 0 would collapse the
    // model, while --start leaves it out, as beginning at second 0 is ordinary. The rates in the
    // accepts text repeat mp3BitRates by hand.
    const ToolSpec tool = {toolName, toolHelp, {
        {"generate", 1, 1,
         {{.name = "--seed", .valueName = "N", .form = ValueForm::bits, .high = 64},
          {.name = "--preview", .valueName = "DIR", .form = ValueForm::text}, {.name = "--quiet"}},
         generateHelp, runGenerate},
        {"mesh", 2, 2,
         {{.name = "--center"},
          {.name = "--scale", .valueName = "S", .form = ValueForm::number, .high = 1e6, .aboveLow = true},
          {.name = "--fit", .valueName = "SIZE", .form = ValueForm::number, .high = 1e6, .aboveLow = true},
          {.name = "--max-faces", .valueName = "N", .form = ValueForm::whole, .low = 1, .high = normalCapacity},
          forceOption},
         meshHelp, runMesh, {{"--scale", "--fit", "both set the size; give one"}}},
        {"picture", 2, 2,
         {{.name = "--size", .valueName = "WxH", .form = ValueForm::size, .low = 1, .high = 8192},
          {.name = "--quality", .valueName = "Q", .form = ValueForm::whole, .low = 1, .high = 100},
          {.name = "--crop"}, {.name = "--stretch"}, forceOption},
         pictureHelp, runPicture, {{"--crop", "--stretch", "each fills WxH its own way; give one"}},
         {{"--crop", "--size", "it cuts the picture to the shape of WxH"},
          {"--stretch", "--size", "it stretches the picture to WxH"}}},
        {"track", 2, 2,
         {{.name = "--part", .valueName = "1|2", .form = ValueForm::whole, .low = 1, .high = 2},
          {.name = "--start", .valueName = "S", .form = ValueForm::number, .high = 1e6, .unit = "seconds"},
          {.name = "--bitrate", .valueName = "KBPS", .form = ValueForm::custom, .check = isMp3BitRate,
           .accepts = "a constant MP3 bit rate in kbit/s: 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256 or 320"},
          forceOption},
         trackHelp, runTrack},
        {"sound", 2, 2, {forceOption}, soundHelp, runSound},
        {"pack", 2, 2,
         {{.name = "--base", .valueName = "DIR", .form = ValueForm::text}, {.name = "--store"}, forceOption},
         packHelp, runPack},
        {"icons", 1, 1, {}, iconsHelp, runIcons},
    }};
    // The number a run function returns is meant to become the exit status, which is why each of
    // them turns its bool into 0 for success and 1 for failure.
    return runCommandLine(tool, argc, argv);
}
