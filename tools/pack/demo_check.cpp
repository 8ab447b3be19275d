#include "demo_check.h"

#include "mp3_sizes.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <vector>

#include "archive/archive.h"
#include "assets/arena.h"
#include "assets/image.h"
#include "assets/mesh.h"
#include "clock/music.h"
#include "clock/timeline_numbers.h"
#include "demo/manifest.h"
#include "game/manifest.h"
#include "pack_file.h"
#include "platform/jpeg_decode.h"
#include "platform/mp3.h"

namespace {

// Pictures as the start-ups load them: the loading picture and part one's are given back one by one.
std::vector<const char*> partOnePictures()
{
    std::vector<const char*> names = {loadingPictureEntry};
    names.insert(names.end(), std::begin(partOneTextureEntries), std::end(partOneTextureEntries));
    return names;
}

std::vector<const char*> partTwoPictures()
{
    std::vector<const char*> names = {wordsEntry};
    names.insert(names.end(), std::begin(pictureEntries), std::end(pictureEntries));
    names.push_back(screenEntry);
    return names;
}

const char* const gamePictures[] = {greetsEntry, monstersEntry, photosEntry, mouseEntry};

std::vector<const char*> gameSounds()
{
    std::vector<const char*> names(std::begin(inSampleEntries), std::end(inSampleEntries));
    names.push_back(shootSampleEntry);
    names.insert(names.end(), std::begin(dieSampleEntries), std::end(dieSampleEntries));
    names.push_back(songEntry);
    return names;
}

struct Sheet {
    const char* name;
    const char* mode;  // the start-up that slices it
    int32_t width, tileHeight, tiles;
};
const Sheet sheets[] = {{wordsEntry, "demo", wordStripWidth, wordStripHeight, wordStripCount},
                        {photosEntry, "game", photoTileWidth, photoTileHeight, photoTileCount}};

int64_t aligned(int64_t size) { return (size + 3) / 4 * 4; }   // the arena rounds every block to 4 bytes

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
        if (entry->unpackedSize > capacity) {
            problem(std::string(name) + ": " + grouped(entry->unpackedSize) + " bytes, over the " + grouped(capacity) +
                    "-byte buffer it is extracted into");
            return false;
        }
        uint32_t extracted = 0;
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
                size.arenaBytes = aligned(int64_t(size.width) * size.height * 4);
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

    static int64_t arenaSizeOf(const char* mode)
    {
        return std::string(mode) == "game" ? interactiveArenaSize : demoArenaSize;
    }

    int64_t mesh(const char* name)
    {
        std::vector<uint8_t> bytes;
        if (!extract(name, scratchBufferSize, "demo", bytes))
            return -1;
        std::string why = checkMeshEntry(bytes.data(), uint32_t(bytes.size()));
        if (!why.empty()) {
            problem(std::string(name) + ": " + why);
            return -1;
        }
        int32_t vertices = 0, faces = 0;
        std::copy_n(bytes.data(), 4, reinterpret_cast<uint8_t*>(&vertices));
        std::copy_n(bytes.data() + 4 + 12 * int64_t(vertices), 4, reinterpret_cast<uint8_t*>(&faces));
        return aligned(12 * int64_t(vertices)) + aligned(36 * int64_t(faces));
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

}  // namespace

DemoVerdict verifyForDemo(const std::vector<uint8_t>& image)
{
    OwnDecoder decoder;
    VerifyReport report{asArchive(image), decoder.state.get()};
    verifyLayout(report);
    verifyEntries(report);
    DemoVerdict verdict;
    verifyDemoNeeds(report, uint32_t(image.size()), verdict.figures, &verdict.use);
    verdict.problems = std::move(report.problems);
    return verdict;
}

std::string figureLine(const DemoFigure& figure)
{
    return (figure.passes ? "ok    " : "FAIL  ") + figure.text;
}

void verifyDemoNeeds(VerifyReport& report, uint32_t packSize, std::vector<DemoFigure>& figures, ArenaUse* use)
{
    Checker check{report, figures, {}, {}};
    const int64_t loaded = aligned(unpackWindowSize) + aligned(packSize);
    bool complete = true;

    // Sheets first: their sizes are what the strips and tiles are cut by.
    for (const Sheet& sheet : sheets) {
        Checker::PictureSize size = check.picture(sheet.name, sheet.mode);
        if (size.arenaBytes < 0)
            continue;
        int32_t width = size.width, height = size.height;
        bool fits = width == sheet.width && height >= sheet.tileHeight * sheet.tiles;
        figures.push_back({std::string(sheet.name) + ": " + std::to_string(width) + " x " + std::to_string(height) +
                               " (" + std::to_string(sheet.width) + " wide, " + std::to_string(sheet.tiles) +
                               " tiles of " + std::to_string(sheet.tileHeight) + " rows)",
                           fits});
        if (!fits)
            check.problem(std::string(sheet.name) + ": " + std::to_string(width) + " x " + std::to_string(height) +
                          "; it must be exactly " + std::to_string(sheet.width) + " wide and at least " +
                          std::to_string(sheet.tileHeight * sheet.tiles) + " tall");
    }

    // The demo: part one's pictures are given back one by one, so only the largest counts; part two's
    // pictures, the meshes and the second track's buffer stay.
    int64_t largestPartOne = 0, partTwo = 0, meshes = 0;
    for (const char* name : partOnePictures()) {
        int64_t bytes = check.picture(name, "demo").arenaBytes;
        complete = complete && bytes >= 0;
        largestPartOne = std::max(largestPartOne, bytes);
    }
    for (const char* name : partTwoPictures()) {
        int64_t bytes = check.picture(name, "demo").arenaBytes;
        complete = complete && bytes >= 0;
        partTwo += std::max<int64_t>(bytes, 0);
    }
    for (const char* name : meshEntries) {
        int64_t bytes = check.mesh(name);
        complete = complete && bytes >= 0;
        meshes += std::max<int64_t>(bytes, 0);
    }
    check.track(firstTrackEntry, scratchBufferSize, partOneEnd, false);
    check.track(secondTrackEntry, secondTrackCapacity, partTwoEnd, true);
    const int64_t kept = partTwo + meshes + aligned(secondTrackCapacity);
    const int64_t packBytes = aligned(packSize), window = aligned(unpackWindowSize);
    // Part one's pictures come and go before the rest is loaded: where one of them needs more than all
    // that stays, it is what the arena must hold beside the pack.
    std::string demoTakes = check.packTakes(packBytes) + ", the decompressor's window " + grouped(window);
    if (largestPartOne > kept)
        demoTakes += ", and part one's largest picture in pixels" + check.largestPicture(partOnePictures());
    else
        demoTakes += ", part two's pictures " + grouped(partTwo) + " in pixels" + check.largestPicture(partTwoPictures()) +
                     ", the meshes " + grouped(meshes) + " and the second track's buffer " + grouped(secondTrackCapacity);
    const int64_t demoUse = loaded + std::max(largestPartOne, kept);
    check.budget("demo", demoUse, demoArenaSize,
                 "pack and window " + grouped(loaded) + ", part-two pictures " + grouped(partTwo) + ", meshes " +
                     grouped(meshes) + ", second track " + grouped(secondTrackCapacity) +
                     (complete ? "" : "; incomplete, entries are missing or broken"),
                 demoTakes);

    // The game keeps everything it loads.
    int64_t gamePixels = 0;
    bool gameComplete = true;
    for (const char* name : gamePictures) {
        int64_t bytes = check.picture(name, "game").arenaBytes;
        gameComplete = gameComplete && bytes >= 0;
        gamePixels += std::max<int64_t>(bytes, 0);
    }
    for (const char* name : gameSounds()) {
        std::vector<uint8_t> bytes;
        gameComplete = check.extract(name, scratchBufferSize, "game", bytes) && gameComplete;
    }
    const int64_t gameUse = loaded + gamePixels;
    check.budget("game", gameUse, interactiveArenaSize,
                 "pack and window " + grouped(loaded) + ", pictures " + grouped(gamePixels) +
                     (gameComplete ? "" : "; incomplete, entries are missing or broken"),
                 check.packTakes(packBytes) + ", the decompressor's window " + grouped(window) + " and the game's pictures " +
                     grouped(gamePixels) + " in pixels");
    if (use)
        *use = {demoUse, gameUse};
}
