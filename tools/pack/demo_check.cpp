#include "demo_check.h"

#include "mp3_sizes.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <span>
#include <vector>

#include "archive/archive.h"
#include "assets/arena.h"
#include "assets/image.h"
#include "assets/load_steps.h"
#include "assets/mesh.h"
#include "assets/pack.h"
#include "clock/music.h"
#include "clock/timeline_numbers.h"
#include "demo/manifest.h"
#include "game/manifest.h"
#include "pack_file.h"
#include "platform/jpeg_decode.h"
#include "platform/mp3.h"

namespace {

// The two start-ups, each counted from its own table.
struct Mode {
    const char* name;
    const LoadStep* steps;
    int32_t stepCount;
    bool entriesAreTracks;  // the demo's entry steps are its tracks; the game's are sounds
};
const Mode modes[] = {{"demo", demoStartUpSteps.steps, demoStartUpSteps.count, true},
                      {"game", gameStartUpSteps.steps, gameStartUpSteps.count, false}};

int64_t arenaSizeOf(const char* mode)
{
    for (const Mode& m : modes)
        if (std::string(m.name) == mode)
            for (const LoadStep& step : std::span(m.steps, size_t(m.stepCount)))
                if (step.kind == LoadKind::pack)
                    return step.size;
    return 0;
}

// Puts a comma before a digit when the digits left, itself included, are a multiple of three, but
// not before the first: 1234567 becomes 1,234,567. The sign is added last so that it is not
// counted as a digit.
std::string grouped(int64_t value)
{
    std::string digits = std::to_string(value < 0 ? -value : value), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return value < 0 ? "-" + out : out;
}

struct Checker {
    VerifyReport& report;
    std::vector<DemoFigure>& figures;

    void problem(const std::string& text) { report.problems.push_back(text); }

    // Takes the first match, as the extract command does, or null when there is none. The pointer
    // is into report.entries and holds while that vector is unchanged.
    const ArchiveEntry* find(const char* name) const
    {
        for (const ArchiveEntry& entry : report.entries)
            if (!entry.nameTooLong && namesEqual(name, entry.name))
                return &entry;
        return nullptr;
    }

    // The entry's bytes as the start-up gets them, or false (with the problem added) if it cannot.
    bool extract(const char* name, uint32_t capacity, const char* mode, std::vector<uint8_t>& bytes)
    {
        const ArchiveEntry* entry = find(name);
        if (!entry) {
            problem(std::string(name) + ": missing; the " + mode + " loads it");
            return false;
        }
        // The header's size is compared before decoding, so an entry too large for the start-up's
        // buffer is reported without being extracted.
        if (entry->unpackedSize > capacity) {
            problem(std::string(name) + ": " + grouped(entry->unpackedSize) + " bytes, over the " + grouped(capacity) +
                    "-byte buffer it is extracted into");
            return false;
        }
        uint32_t extracted = 0;
        // Stricter than the extract command: a short result fails, and so does an empty entry,
        // even when its header gives 0 bytes.
        if (!extractListedEntry(report.archive, *report.decoder, *entry, name, bytes, extracted) ||
            extracted != entry->unpackedSize || extracted == 0) {
            problem(std::string(name) + ": cannot be extracted");
            return false;
        }
        return true;
    }

    struct PictureSize {
        int32_t width = 0, height = 0;
        int64_t arenaBytes = -1;   // -1: missing or not readable
    };
    std::map<std::string, PictureSize> pictures;
    std::map<std::string, double> trackSeconds;  // of the tracks that play

    // A picture's size and its pixels' arena block; each picture is read and reported once.
    PictureSize picture(const char* name, const char* mode)
    {
        auto known = pictures.find(name);
        if (known != pictures.end())
            return known->second;
        PictureSize size;
        std::vector<uint8_t> bytes;
        if (extract(name, scratchBufferSize, mode, bytes)) {
            JpegStatus status = readJpegSize(bytes.data(), bytes.size(), &size.width, &size.height);
            if (status.code != 0 || size.width <= 0 || size.height <= 0) {
                problem(std::string(name) + ": not a readable JPEG (" + status.text + ")" + errorBox(mode, status));
            } else {
                size.arenaBytes = int64_t(size.width) * size.height * 4;
                decodeWhole(name, mode, bytes, size);
            }
        }
        pictures[name] = size;
        return size;
    }

    // The whole picture through the start-up's own decoder, which the start-up shows its "Error!" box for
    // whenever it complains, also of a cut or damaged picture that it decodes past. A picture larger than
    // the start-up's arena never reaches the decoder: the start-up stops for memory first, as the arena's
    // figure tells.
    void decodeWhole(const char* name, const char* mode, const std::vector<uint8_t>& bytes, const PictureSize& size)
    {
        if (size.arenaBytes > arenaSizeOf(mode))
            return;
        std::vector<uint8_t> rgba(size_t(size.width) * size_t(size.height) * 4);
        JpegStatus status = decodeJpeg(bytes.data(), bytes.size(), rgba.data(), size.width, size.height);
        if (status.code != 0)
            problem(std::string(name) + ": the picture does not decode whole (" + status.text + ")" +
                    errorBox(mode, status));
    }

    // What the start-up shows for a decoder's failure, as the box says it.
    static std::string errorBox(const char* mode, const JpegStatus& status)
    {
        if (status.code == 0)
            return "";
        return std::string("; the ") + mode + " shows \"" + errorBoxText(jpegErrorText, status.code) +
               "\" in its \"Error!\" box";
    }


    // The mesh's blocks, counted as loadMesh takes them; false for a mesh the start-up leaves out.
    bool mesh(const char* name, ArenaCount& arena)
    {
        std::vector<uint8_t> bytes;
        if (!extract(name, scratchBufferSize, "demo", bytes))
            return false;
        std::string why = checkMeshEntry(bytes.data(), uint32_t(bytes.size()));
        if (!why.empty()) {
            problem(std::string(name) + ": " + why);
            return false;
        }
        countMesh(arena, name, bytes.data(), uint32_t(bytes.size()));
        return true;
    }

    void track(const char* name, uint32_t capacity, double units, bool strictlyAbove)
    {
        std::vector<uint8_t> bytes;
        if (!extract(name, capacity, "demo", bytes))
            return;
        Mp3Info info;
        if (!probeMp3(bytes.data(), bytes.size(), info)) {
            problem(std::string(name) + ": not a readable MP3");
            return;
        }
        double length = double(info.decodedBytes) / bytesPerClockUnit;
        if (bytesPerSecond(info.format) > 0)
            trackSeconds[name] = double(info.decodedBytes) / bytesPerSecond(info.format);
        char line[200];
        std::snprintf(line, sizeof line, "%s: %.1f clock units (%s %.0f), %d Hz, %d channels, %s of %s bytes", name, length,
                      strictlyAbove ? "more than" : "at least", units, info.format.rate, info.format.channels,
                      grouped(int64_t(bytes.size())).c_str(), grouped(capacity).c_str());
        bool passes = strictlyAbove ? length > units : length >= units;
        figures.push_back({line, passes});
        if (!passes) {
            std::snprintf(line, sizeof line, "%s: plays %.1f clock units; the timeline needs %s %.0f", name, length,
                          strictlyAbove ? "more than" : "at least", units);
            problem(line);
        }
    }

    // The figure, and where the start-up does not fit, a problem that says what takes the room (takes) and
    // what would make it fit.
    void budget(const char* mode, int64_t used, int64_t size, const std::string& parts, const std::string& takes)
    {
        figures.push_back({std::string(mode) + " arena: " + grouped(used) + " of " + grouped(size) + " bytes (" + parts + ")",
                           used <= size});
        if (used > size)
            problem(std::string(mode) + " arena: start-up needs " + grouped(used) + " bytes, " + grouped(used - size) +
                    " more than its " + grouped(size) + ": " + takes + "; it fits with " + grouped(used - size) +
                    " bytes less: " + waysToSave(used - size));
    }

    // Where the start-up would stop, with the message it stops with.
    void stop(const char* mode, const ArenaCount& arena)
    {
        if (!arena.stop.empty())
            problem(std::string(mode) + " start-up stops: " + arena.stop);
    }

    // The pack and its largest entries, by the bytes they take in it.
    std::string packTakes(int64_t packBytes) const
    {
        std::vector<const ArchiveEntry*> largest;
        for (const ArchiveEntry& entry : report.entries)
            largest.push_back(&entry);
        std::stable_sort(largest.begin(), largest.end(),
                         [](const ArchiveEntry* a, const ArchiveEntry* b) { return a->packedSize > b->packedSize; });
        std::string text = "the pack takes " + grouped(packBytes);
        for (size_t i = 0; i < largest.size() && i < 3; ++i)
            text += (i ? ", " : " (the most ") + printableName(largest[i]->name) + " " + grouped(largest[i]->packedSize);
        return text + (largest.empty() ? "" : ")");
    }

    // The largest of the pictures named, with its size, as " (the largest PIC03.JPG, 1024 x 768, with
    // 3,145,728)"; empty when none of them is readable.
    template <typename Names>
    std::string largestPicture(const Names& names)
    {
        const char* found = nullptr;
        PictureSize most;
        for (const char* name : names) {
            PictureSize size = picture(name, "demo");
            if (size.arenaBytes > most.arenaBytes) {
                most = size;
                found = name;
            }
        }
        if (!found)
            return "";
        return " (the largest " + std::string(found) + ", " + std::to_string(most.width) + " x " +
               std::to_string(most.height) + ", with " + grouped(most.arenaBytes) + ")";
    }

    // A track at a lower bit rate where one would save enough, and smaller pictures.
    std::string waysToSave(int64_t over) const
    {
        std::vector<std::string> ways;
        for (const char* name : {firstTrackEntry, secondTrackEntry}) {
            const ArchiveEntry* entry = find(name);
            auto seconds = trackSeconds.find(name);
            if (!entry || seconds == trackSeconds.end() || seconds->second <= 0)
                continue;
            double now = entry->packedSize * 8.0 / seconds->second / 1000;
            for (int rate : mp3BitRates) {
                double bytes = cbrBytes(seconds->second * 44100, rate);  // encoded again at the tracks' rate
                if (rate < now * 0.97 && bytes <= double(entry->packedSize) - double(over)) {
                    ways.push_back(std::string(name) + " at " + std::to_string(rate) + " kbit/s instead of about " +
                                   std::to_string(int(now + 0.5)) + " (about " + grouped(int64_t(bytes)) +
                                   " bytes: afterglow-assets track --bitrate " + std::to_string(rate) + ")");
                    break;
                }
            }
        }
        ways.push_back("smaller pictures (a JPEG of lower quality takes less of the pack; fewer pixels take less of "
                       "the arena)");
        std::string text;
        for (size_t i = 0; i < ways.size(); ++i)
            text += (i ? ", or " : "") + ways[i];
        return text;
    }
};


// What counting one start-up found: its arena, and what takes its room.
struct StartUpCount {
    ArenaCount arena;
    int64_t window = 0, pack = 0;                  // the pack's two blocks
    int64_t keptPictures = 0, meshes = 0, entryBlocks = 0;
    int64_t largestGivenBack = 0;                  // the pictures given back at once take only this
    std::vector<const char*> givenBack, kept;      // the pictures of each kind, in the start-up's order
    bool complete = true;                          // every picture, mesh and (in the game) sound loads
};

// Runs the mode's table against an arena that only counts, with the checks of each step's entry.
StartUpCount countStartUp(Checker& check, const Mode& mode, const Archive& pack, const std::string& packPath)
{
    StartUpCount count;
    ArenaCount& arena = count.arena;
    std::vector<int64_t> blockOf(size_t(mode.stepCount), -1);  // by picture record
    for (int32_t index = 0; index < mode.stepCount; ++index) {
        const LoadStep& step = mode.steps[index];
        switch (step.kind) {
        case LoadKind::pack:
            arena = arenaCountOf(step.size);
            countPack(arena, packPath, pack);
            count.pack = arena.lastSize;
            count.window = arena.used - count.pack;
            break;
        case LoadKind::picture: {
            Checker::PictureSize size = check.picture(step.entry, mode.name);
            bool readable = size.arenaBytes >= 0;
            count.complete = count.complete && readable;
            blockOf[size_t(step.picture)] =
                countImagePixels(arena, step.entry, readable ? size.width : 0, readable ? size.height : 0);
            if (givenBackAtOnce(mode.steps, mode.stepCount, index)) {
                count.largestGivenBack = std::max(count.largestGivenBack, arena.lastSize);
                count.givenBack.push_back(step.entry);
            } else {
                count.keptPictures += arena.lastSize;
                count.kept.push_back(step.entry);
            }
            break;
        }
        case LoadKind::giveBack:
            countGiveBack(arena, blockOf[size_t(step.picture)]);
            break;
        case LoadKind::mesh: {
            int64_t before = arena.used;
            count.complete = check.mesh(step.entry, arena) && count.complete;
            count.meshes += arena.used - before;
            break;
        }
        case LoadKind::scratchEntry:
        case LoadKind::blockEntry: {
            if (step.kind == LoadKind::blockEntry) {
                countBlock(arena, step.size, step.entry);
                count.entryBlocks += arena.lastSize;
            }
            uint32_t capacity = step.kind == LoadKind::blockEntry ? uint32_t(step.size) : scratchBufferSize;
            if (!mode.entriesAreTracks) {
                std::vector<uint8_t> bytes;
                count.complete = check.extract(step.entry, capacity, mode.name, bytes) && count.complete;
            } else if (step.target == firstTrackStep.target) {
                check.track(step.entry, capacity, partOneEnd, false);
            } else {
                check.track(step.entry, capacity, partTwoEnd, true);
            }
            break;
        }
        case LoadKind::texture:
        case LoadKind::sheet:
        case LoadKind::normals:
        case LoadKind::action:
            break;
        }
    }
    return count;
}

}  // namespace

std::vector<const char*> startUpEntries()
{
    std::vector<const char*> names;
    for (const Mode& mode : modes)
        for (const LoadStep& step : std::span(mode.steps, size_t(mode.stepCount))) {
            bool named = step.entry && step.kind != LoadKind::pack && step.kind != LoadKind::sheet;
            if (named && std::none_of(names.begin(), names.end(), [&](const char* n) { return namesEqual(n, step.entry); }))
                names.push_back(step.entry);
        }
    return names;
}

bool isSheetEntry(const std::string& name)
{
    for (const Mode& mode : modes)
        for (const LoadStep& step : std::span(mode.steps, size_t(mode.stepCount)))
            if (step.kind == LoadKind::sheet && namesEqual(name.c_str(), step.entry))
                return true;
    return false;
}

DemoVerdict verifyForDemo(const std::vector<uint8_t>& image, const std::string& packPath)
{
    OwnDecoder decoder;
    VerifyReport report{asArchive(image), decoder.state.get()};
    verifyLayout(report);
    verifyEntries(report);
    DemoVerdict verdict;
    verifyDemoNeeds(report, packPath, verdict.figures, &verdict.use);
    verdict.problems = std::move(report.problems);
    return verdict;
}

// Both marks are six characters wide, so the texts line up.
std::string figureLine(const DemoFigure& figure)
{
    return (figure.passes ? "ok    " : "FAIL  ") + figure.text;
}

void verifyDemoNeeds(VerifyReport& report, const std::string& packPath, std::vector<DemoFigure>& figures,
                     ArenaUse* use)
{
    Checker check{report, figures, {}, {}};

    // Sheets first: their sizes are what the strips and tiles are cut by.
    for (const Mode& mode : modes)
        for (const LoadStep& sheet : std::span(mode.steps, size_t(mode.stepCount))) {
            if (sheet.kind != LoadKind::sheet)
                continue;
            Checker::PictureSize size = check.picture(sheet.entry, mode.name);
            if (size.arenaBytes < 0)
                continue;
            int32_t width = size.width, height = size.height;
            Image cut{width, height, nullptr};
            bool fits = sheetHoldsTiles(&cut, sheet.tileWidth, sheet.tileHeight, sheet.tileCount);
            int32_t tall = sheet.tileHeight * sheet.tileCount;
            figures.push_back({std::string(sheet.entry) + ": " + std::to_string(width) + " x " + std::to_string(height) +
                                   " (" + std::to_string(sheet.tileWidth) + " wide, " + std::to_string(sheet.tileCount) +
                                   " tiles of " + std::to_string(sheet.tileHeight) + " rows)",
                               fits});
            if (!fits)
                check.problem(std::string(sheet.entry) + ": " + std::to_string(width) + " x " + std::to_string(height) +
                              "; it must be exactly " + std::to_string(sheet.tileWidth) + " wide and at least " +
                              std::to_string(tall) + " tall");
        }

    // The demo: part one's pictures are given back one by one, so only the largest counts; part two's
    // pictures, the meshes and the second track's buffer stay.
    StartUpCount demo = countStartUp(check, modes[0], report.archive, packPath);
    const int64_t loaded = demo.window + demo.pack;
    const int64_t kept = demo.keptPictures + demo.meshes + demo.entryBlocks;
    // Part one's pictures come and go before the rest is loaded: where one of them needs more than all
    // that stays, it is what the arena must hold beside the pack.
    std::string demoTakes = check.packTakes(demo.pack) + ", the decompressor's window " + grouped(demo.window);
    if (demo.largestGivenBack > kept)
        demoTakes += ", and part one's largest picture in pixels" + check.largestPicture(demo.givenBack);
    else
        demoTakes += ", part two's pictures " + grouped(demo.keptPictures) + " in pixels" +
                     check.largestPicture(demo.kept) + ", the meshes " + grouped(demo.meshes) +
                     " and the second track's buffer " + grouped(demo.entryBlocks);
    check.budget("demo", demo.arena.peak, demo.arena.size,
                 "pack and window " + grouped(loaded) + ", part-two pictures " + grouped(demo.keptPictures) +
                     ", meshes " + grouped(demo.meshes) + ", second track " + grouped(demo.entryBlocks) +
                     (demo.complete ? "" : "; incomplete, entries are missing or broken"),
                 demoTakes);
    check.stop("demo", demo.arena);

    // The game keeps everything it loads.
    StartUpCount game = countStartUp(check, modes[1], report.archive, packPath);
    check.budget("game", game.arena.peak, game.arena.size,
                 "pack and window " + grouped(game.window + game.pack) + ", pictures " + grouped(game.keptPictures) +
                     (game.complete ? "" : "; incomplete, entries are missing or broken"),
                 check.packTakes(game.pack) + ", the decompressor's window " + grouped(game.window) +
                     " and the game's pictures " + grouped(game.keptPictures) + " in pixels");
    check.stop("game", game.arena);
    if (use)
        *use = {demo.arena.peak, game.arena.peak};
}
