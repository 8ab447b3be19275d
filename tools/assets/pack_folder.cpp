#include "pack_folder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <map>
#include <optional>
#include <sys/stat.h>

#include "archive/archive.h"
#include "assets/pack.h"
#include "clock/timeline_numbers.h"
#include "demo/manifest.h"
#include "demo_check.h"
#include "game/manifest.h"
#include "generate.h"
#include "importers.h"
#include "mp3_sizes.h"
#include "pack_file.h"
#include "platform/jpeg_decode.h"
#include "shell/file_io.h"
#include "shell/file_kind.h"
#include "shell/regular_file.h"
#include "verify.h"
#include "writer.h"

namespace {

// Returns false so that a caller can print the reason and fail in one statement, or put it last in
// a condition as packFolder does when reading a conversion back.
bool refuse(const std::string& why)
{
    std::fprintf(stderr, "afterglow-assets: %s\n", why.c_str());
    return false;
}

// Cuts at the last dot, so "a.b.jpg" gives "a.b". Without a dot rfind returns npos and the whole
// name is the stem.
std::string stemOf(const std::string& name) { return name.substr(0, name.rfind('.')); }

std::string joined(const std::string& folder, const std::string& name)
{
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The regular files of a folder (links followed), sorted by name, hidden ones only when asked for. Folders
// inside are passed over; anything else that stands there (a pipe, a device, a link to nothing) is left out
// with a line that says so. False with the message when the folder cannot be read.
bool listFiles(const std::string& dir, bool hidden, std::vector<std::string>& names)
{
    DIR* folder = opendir(dir.c_str());
    if (!folder)
        return refuse("cannot read the folder '" + dir + "': " + std::strerror(errno));
    for (;;) {
        errno = 0;  // readdir tells an error from the end only by errno
        const dirent* item = readdir(folder);
        if (!item)
            break;
        std::string name = item->d_name;
        if (name == "." || name == ".." || (!hidden && name[0] == '.'))
            continue;
        struct stat info;
        if (fstatat(dirfd(folder), name.c_str(), &info, 0) != 0)
            std::printf("%s: left out: %s\n", joined(dir, name).c_str(), std::strerror(errno));
        else if (S_ISREG(info.st_mode))
            names.push_back(name);
        else if (!S_ISDIR(info.st_mode))
            std::printf("%s: left out, it is %s\n", joined(dir, name).c_str(), fileTypeName(info.st_mode));
    }
    int reason = errno;
    closedir(folder);
    if (reason != 0)
        return refuse("cannot read the folder '" + dir + "': " + std::strerror(reason));
    std::sort(names.begin(), names.end());
    return true;
}

// What each kind of entry holds, by its extension.
FileKind kindOfEntry(const std::string& name)
{
    std::string ext = upperCase(name.substr(name.rfind('.') + 1));
    if (ext == "JPG")
        return FileKind::picture;
    if (ext == "HJB")
        return FileKind::model;
    if (ext == "MP3" || ext == "WAV")
        return FileKind::audio;
    if (ext == "MID")
        return FileKind::song;
    return FileKind::unknown;
}

const char* kindName(FileKind kind)
{
    switch (kind) {
    case FileKind::picture:
        return "a picture";
    case FileKind::model:
        return "a mesh";
    case FileKind::audio:
        return "audio";
    case FileKind::song:
        return "a MIDI song";
    case FileKind::video:
    case FileKind::unknown:
        break;
    }
    return "something else";
}


// The largest extent of a mesh entry, to scale a replacement to the size the scenes frame.
float meshExtent(const std::vector<uint8_t>& entry)
{
    int32_t count = 0;
    if (entry.size() < 4)
        return 100;
    std::memcpy(&count, entry.data(), 4);
    // The entry must hold the 4-byte count and 12 bytes, three floats, for each point: 10 points
    // need 124 bytes. Anything else gets the extent 100 instead of a read past the end, and a
    // count of 0 never reaches the bounds below, which it would leave unset.
    if (count <= 0 || entry.size() < 4 + 12 * size_t(count))
        return 100;
    float lo[3], hi[3];
    for (size_t i = 0; i < size_t(count); ++i)
        for (int c = 0; c < 3; ++c) {
            float v;
            std::memcpy(&v, entry.data() + 4 + 12 * i + 4 * size_t(c), 4);
            // The first point sets both bounds, so they need no starting value.
            lo[c] = i ? std::min(lo[c], v) : v;
            hi[c] = i ? std::max(hi[c], v) : v;
        }
    // The longest side of the bounding box: 2 x 5 x 3 gives 5.
    return std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
}

struct Replacement {
    size_t entry;       // index into the content
    std::string path;   // the user's file
    FileKind kind;      // what it holds
};

// The part a track entry plays in: 1 or 2; 0 for any other entry.
int trackPart(const std::string& name)
{
    if (upperCase(name) == upperCase(firstTrackEntry))
        return 1;
    return upperCase(name) == upperCase(secondTrackEntry) ? 2 : 0;
}

// Converts the user's file into the entry's form, in its place among the content, with the importer that
// fits the entry; what the importers print names the entry. A track takes at most room bytes where it can.
bool convert(ContentEntry& entry, const std::string& path, FileKind kind, std::optional<int64_t> room = {})
{
    // A track takes some seconds to encode: the line shows which file is under way.
    std::printf("%s: converting %s\n", entry.name.c_str(), path.c_str());
    std::fflush(stdout);
    const std::string& out = entry.name;
    std::string ext = upperCase(entry.name.substr(entry.name.rfind('.') + 1));
    if (kind == FileKind::picture) {
        PictureImportOptions options;
        if (readJpegSize(entry.bytes.data(), entry.bytes.size(), &options.width, &options.height).code != 0)
            return refuse(entry.name + ": the default entry is not a readable picture");
        // The sheets are cut into strips and tiles by position, so they are scaled whole; other pictures keep
        // their aspect and lose their edges instead.
        options.shape = isSheetEntry(entry.name) ? PictureShape::stretch : PictureShape::crop;
        return importPicture(path, out, options, &entry.bytes);
    }
    if (kind == FileKind::model) {
        MeshImportOptions options;
        options.centre = true;
        options.fit = meshExtent(entry.bytes);
        return importMesh(path, out, options, &entry.bytes);
    }
    if (ext == "MP3" && trackPart(entry.name)) {
        TrackImportOptions options;
        options.part = trackPart(entry.name);
        options.room = room;
        return importTrack(path, out, options, &entry.bytes);
    }
    if (ext == "WAV")
        return importSample(path, out, &entry.bytes);
    std::string error;
    return readWholeFile(path, entry.bytes, error) || refuse(error);
}

bool loadBase(const PackFolderOptions& options, std::vector<ContentEntry>& content)
{
    if (options.base.empty()) {
        std::printf("generating the default content\n");
        std::fflush(stdout);
        content = makeContent(ContentOptions{}, true);
        return true;
    }
    std::vector<std::string> names;
    if (!listFiles(options.base, true, names))
        return false;
    for (const std::string& name : names) {
        ContentEntry entry{name, {}};
        std::string error;
        if (!readWholeFile(joined(options.base, name), entry.bytes, error))
            return refuse(error);
        content.push_back(std::move(entry));
    }
    return true;
}

// Picks the files of the folder that are named after an entry, each for the entry of its kind.
bool matchFiles(const std::string& dir, const std::vector<ContentEntry>& content, std::vector<Replacement>& matched)
{
    std::vector<std::string> names;
    if (!listFiles(dir, false, names))
        return false;
    std::map<size_t, std::string> taken;
    for (const std::string& name : names) {
        std::string path = joined(dir, name);
        std::vector<size_t> sameStem;
        for (size_t i = 0; i < content.size(); ++i)
            if (upperCase(stemOf(content[i].name)) == upperCase(stemOf(name)))
                sameStem.push_back(i);
        if (sameStem.empty()) {
            std::printf("%s: left out, no entry is named %s\n", path.c_str(), stemOf(name).c_str());
            continue;
        }
        std::vector<uint8_t> bytes;
        std::string error;
        if (!readWholeFile(path, bytes, error))
            return refuse(error);
        FileFormat format = sniffFormat(bytes.data(), bytes.size());
        FileKind kind = format.kind != FileKind::unknown ? format.kind : kindOfExtension(name);
        size_t chosen = SIZE_MAX;
        std::string choices;
        for (size_t i : sameStem) {
            if (kindOfEntry(content[i].name) == kind)
                chosen = i;
            choices += (choices.empty() ? "" : " or ") + content[i].name + " (" + kindName(kindOfEntry(content[i].name)) + ")";
        }
        if (chosen == SIZE_MAX)
            return refuse(path + ": " + describedFormat(format) +
                          " of " + sizeText(bytes.size()) + ", but " + stemOf(name) + " is " + choices);
        if (taken.count(chosen))
            return refuse(path + " and " + taken[chosen] + " are both for " + content[chosen].name + "; keep one");
        taken[chosen] = path;
        matched.push_back({chosen, path, kind});
    }
    return true;
}

// The bytes that the entries left empty may take together in the pack of entries, every other one packed
// as it is: what the fuller of the two start-ups' arenas has free, less the rounding of the pack's block.
int64_t roomInPack(const std::vector<PackEntry>& entries, const std::vector<EncodedEntry>& packed)
{
    ArenaUse use = verifyForDemo(writePackedArchive(entries, packed, false), "").use;
    return std::min<int64_t>(demoArenaSize - use.demo, interactiveArenaSize - use.game) - 3;
}

// The bytes a track of the part takes at a rate, or as it is.
int64_t trackTakes(int part, int kbps, int64_t asItIs)
{
    return asItIs >= 0 ? asItIs : trackBytesAt(part, std::min(kbps, highestTrackRate(part, INT64_MAX)));
}

// How much of the room each of the tracks the user gives may take: one alone takes all of it; with both,
// part one's room is what part two's leaves, and part two's is chosen so that both can have the same rate
// (part two's buffer holds less, so it may get the lower one).
std::vector<int64_t> splitRoom(const std::vector<int>& parts, const std::vector<int64_t>& asItIs, int64_t room)
{
    if (parts.size() < 2)
        return {room};
    size_t one = parts[0] == 1 ? 0 : 1, two = 1 - one;
    int shared = std::end(mp3BitRates)[-1];
    for (int rate : mp3BitRates)
        if (trackTakes(1, rate, asItIs[one]) + trackTakes(2, rate, asItIs[two]) <= room) {
            shared = rate;
            break;
        }
    std::vector<int64_t> rooms(2);
    rooms[two] = room - trackTakes(1, shared, asItIs[one]);
    rooms[one] = room;  // less what part two's track takes, once it is made
    return rooms;
}

// The pack's bytes checked as the demo would load them, before anything is written.
bool checkPack(const std::vector<uint8_t>& pack, const std::string& outPath)
{
    std::vector<uint8_t> image = pack;
    descramblePack(image.data(), uint32_t(image.size()));
    DemoVerdict verdict = verifyForDemo(image, outPath);
    for (const DemoFigure& figure : verdict.figures)
        std::printf("%s: %s\n", outPath.c_str(), figureLine(figure).c_str());
    for (const std::string& problem : verdict.problems)
        std::fprintf(stderr, "afterglow-assets: %s: %s\n", outPath.c_str(), problem.c_str());
    if (!verdict.problems.empty())
        return refuse(outPath + ": not written; the pack would not run the demo (" + std::to_string(verdict.problems.size()) +
                      (verdict.problems.size() == 1 ? " problem)" : " problems)"));
    return true;
}

// A folder the command reads: "" when it is one, else why not.
std::string folderProblem(const std::string& dir)
{
    struct stat info;
    if (stat(dir.c_str(), &info) != 0)
        return errno == ENOENT ? "there is no folder '" + dir + "'"
                               : "cannot read the folder '" + dir + "': " + std::strerror(errno);
    if (!S_ISDIR(info.st_mode))
        return "'" + dir + "' is not a folder";
    return "";
}

}  // namespace

bool packFolder(const std::string& dir, const std::string& outPath, const PackFolderOptions& options)
{
    // Everything the command line tells is checked before the content is made, which takes a while; OUT
    // again once the files it is made of are known.
    if (sameFile(dir, outPath))
        return refuse("'" + outPath + "' is the folder of your files itself; name the pack to write, such as " +
                      joined(outPath, "data"));
    for (const std::string& folder : {dir, options.base})
        if (std::string problem = folder.empty() ? "" : folderProblem(folder); !problem.empty())
            return refuse(problem);
    std::string problem = packOutputProblem(outPath, {}, options.force);
    if (!problem.empty())
        return refuse(problem);
    std::vector<ContentEntry> content;
    std::vector<Replacement> matched;
    if (!loadBase(options, content) || !matchFiles(dir, content, matched))
        return false;
    std::vector<std::string> inputs;
    for (const Replacement& r : matched)
        inputs.push_back(r.path);
    if (!options.base.empty())
        for (const ContentEntry& entry : content)
            inputs.push_back(joined(options.base, entry.name));
    problem = packOutputProblem(outPath, inputs, options.force);
    if (!problem.empty())
        return refuse(problem);

    // Each conversion goes into its entry in memory: nothing is written until the pack is. Everything but
    // the tracks first: the tracks' bit rates are chosen from the room the rest leaves.
    std::vector<size_t> tracks;  // into matched, part two's first
    for (size_t i = 0; i < matched.size(); ++i) {
        ContentEntry& entry = content[matched[i].entry];
        if (matched[i].kind == FileKind::audio && trackPart(entry.name)) {
            tracks.insert(trackPart(entry.name) == 2 ? tracks.begin() : tracks.end(), i);
            entry.bytes.clear();
            continue;
        }
        if (!convert(entry, matched[i].path, matched[i].kind))
            return refuse(outPath + ": not written");
    }
    std::vector<PackEntry> entries;
    std::vector<std::vector<uint8_t>> contents;
    for (ContentEntry& entry : content) {
        entries.push_back({entry.name, std::move(entry.bytes)});
        contents.push_back(entries.back().content);
    }
    EncodeOptions encoding;
    encoding.store = options.store;
    std::vector<EncodedEntry> packed = encodeEntries(contents, encoding);
    if (!tracks.empty()) {
        std::vector<int> parts;
        std::vector<int64_t> asItIs;
        for (size_t i : tracks) {
            parts.push_back(trackPart(content[matched[i].entry].name));
            asItIs.push_back(trackAsItIs(matched[i].path, parts.back()));
        }
        int64_t room = roomInPack(entries, packed);
        std::vector<int64_t> rooms = splitRoom(parts, asItIs, room);
        int64_t taken = 0;
        for (size_t k = 0; k < tracks.size(); ++k) {
            const Replacement& track = matched[tracks[k]];
            if (!convert(content[track.entry], track.path, track.kind, std::min(rooms[k], room - taken)))
                return refuse(outPath + ": not written");
            entries[track.entry].content = std::move(content[track.entry].bytes);
            taken += int64_t(entries[track.entry].content.size());
            packed[track.entry] = encodeEntries({entries[track.entry].content}, encoding)[0];
        }
    }

    std::vector<uint8_t> pack = writePackedArchive(entries, packed, false);
    if (pack.empty() || pack.size() > INT32_MAX)
        return refuse(outPath + ": the entries do not fit in an archive");
    scrambleArchive(pack, defaultPackSeed);
    if (!checkPack(pack, outPath))
        return false;
    std::string error;
    if (!writeWholeFile(outPath, pack, error))
        return refuse(error);
    std::printf("%s: data pack, %zu entries, %zu bytes; the demo and the game have all they load\n", outPath.c_str(),
                entries.size(), pack.size());
    if (matched.empty())
        std::printf("%s: nothing in %s is named after an entry, so this is the default content\n", outPath.c_str(),
                    dir.c_str());
    for (size_t i = 0; i < matched.size(); ++i)
        std::printf("%s: %s replaced by %s\n", outPath.c_str(), entries[matched[i].entry].name.c_str(),
                    matched[i].path.c_str());
    return true;
}
