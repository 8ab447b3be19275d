/*
 * Checks that a pack holds what the demo and the game load at start-up and that the loads fit
 * their arenas. verifyDemoNeeds drives a Checker, which looks up entries in the report, extracts
 * and measures them, and adds to the report's problems and to the caller's figures. Sizes come
 * back as arena bytes, with -1 for an entry that is missing or broken; such an entry counts as 0
 * in the sums and marks the budget as incomplete. The report needs its entries and decoder before
 * this runs.
 */
#include "demo_check.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <vector>

#include "archive/archive.h"
#include "assets/arena.h"
#include "assets/jpeg_decode.h"
#include "assets/mesh.h"
#include "clock/mp3.h"
#include "clock/music.h"
#include "clock/timeline_numbers.h"
#include "demo/manifest.h"
#include "game/manifest.h"

namespace {

// Pictures as the start-ups load them: the loading picture and part one's are given back one by one.
std::vector<const char*> partOnePictures()
{
    std::vector<const char*> names = {loadingPictureEntry};
    names.insert(names.end(), std::begin(partOneTextureEntries), std::end(partOneTextureEntries));
    return names;
}

// The words picture is also among the sheets, so it is asked for twice; the cache in Checker keeps
// it from being read or reported again.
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

// A picture cut into equal pieces stacked downwards. The width must match exactly, but spare rows
// at the bottom are allowed: 10 tiles of 16 rows need a height of 160 or more.
struct Sheet {
    const char* name;
    const char* mode;  // the start-up that slices it
    int32_t width, tileHeight, tiles;
};
const Sheet sheets[] = {{wordsEntry, "demo", wordStripWidth, wordStripHeight, wordStripCount},
                        {photosEntry, "game", photoTileWidth, photoTileHeight, photoTileCount}};

// For example 5 gives 8 / 4 * 4 = 8, while 8 gives 11 / 4 * 4 = 8 and stays as it is.
int64_t aligned(int64_t size) { return (size + 3) / 4 * 4; }   // the arena rounds every block to 4 bytes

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

// Borrows the report and the figures from the caller and adds to both; only the picture cache is
// its own.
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
    // By name, failures included.
    std::map<std::string, PictureSize> pictures;

    // A picture's size and its pixels' arena block; each picture is read and reported once.
    PictureSize picture(const char* name, const char* mode)
    {
        // A picture that failed is found here with arenaBytes still -1, so asking again returns
        // the failure without a second problem. The mode named in the message is that of the first
        // request.
        auto known = pictures.find(name);
        if (known != pictures.end())
            return known->second;
        PictureSize size;
        std::vector<uint8_t> bytes;
        if (extract(name, scratchBufferSize, mode, bytes)) {
            JpegStatus status = readJpegSize(bytes.data(), bytes.size(), &size.width, &size.height);
            // A pixel takes 4 bytes, so 640 x 480 needs 1,228,800. The product is taken in 64
            // bits, since 30000 x 30000 pixels would already overflow 32.
            if (status.code != 0 || size.width <= 0 || size.height <= 0)
                problem(std::string(name) + ": not a readable JPEG (" + status.text + ")");
            else
                size.arenaBytes = aligned(int64_t(size.width) * size.height * 4);
        }
        pictures[name] = size;
        return size;
    }

    // Returns the arena bytes of the mesh's vertices and faces, or -1 after adding the problem.
    int64_t mesh(const char* name)
    {
        std::vector<uint8_t> bytes;
        if (!extract(name, scratchBufferSize, "demo", bytes))
            return -1;
        // Has to pass before the counts below are read, because the vertex count decides where the
        // face count is looked for.
        std::string why = checkMeshEntry(bytes.data(), uint32_t(bytes.size()));
        if (!why.empty()) {
            problem(std::string(name) + ": " + why);
            return -1;
        }
        int32_t vertices = 0, faces = 0;
        // The vertex count comes first, then 12 bytes a vertex, then the face count. With 100
        // vertices the face count is at 4 + 1200 = 1204, and 50 faces make 1200 + 1800 = 3000
        // arena bytes. Copying bytes avoids a misaligned read.
        std::copy_n(bytes.data(), 4, reinterpret_cast<uint8_t*>(&vertices));
        std::copy_n(bytes.data() + 4 + 12 * int64_t(vertices), 4, reinterpret_cast<uint8_t*>(&faces));
        return aligned(12 * int64_t(vertices)) + aligned(36 * int64_t(faces));
    }

    // Checks that a track plays long enough for its part of the timeline. A track that cannot be
    // extracted or read adds a problem but no figure.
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
        char line[200];
        std::snprintf(line, sizeof line, "%s: %.1f clock units (%s %.0f), %d Hz, %d channels, %s of %s bytes", name, length,
                      strictlyAbove ? "more than" : "at least", units, info.format.rate, info.format.channels,
                      grouped(int64_t(bytes.size())).c_str(), grouped(capacity).c_str());
        // Compared unrounded, while the messages show one decimal: against 900, a length of 900.04
        // passes as more than 900 though it prints as 900.0. Exactly 900 passes only when
        // strictlyAbove is false.
        bool passes = strictlyAbove ? length > units : length >= units;
        figures.push_back({line, passes});
        if (!passes) {
            std::snprintf(line, sizeof line, "%s: plays %.1f clock units; the timeline needs %s %.0f", name, length,
                          strictlyAbove ? "more than" : "at least", units);
            problem(line);
        }
    }

    // Using the arena to its last byte still passes; 1,050 bytes of 1,000 is reported as 50 too
    // many.
    void budget(const char* mode, int64_t used, int64_t size, const std::string& parts)
    {
        figures.push_back({std::string(mode) + " arena: " + grouped(used) + " of " + grouped(size) + " bytes (" + parts + ")",
                           used <= size});
        if (used > size)
            problem(std::string(mode) + " arena: start-up needs " + grouped(used) + " bytes, " + grouped(used - size) +
                    " more than its " + grouped(size));
    }
};

}  // namespace

// Both marks are six characters wide, so the texts line up.
std::string figureLine(const DemoFigure& figure)
{
    return (figure.passes ? "ok    " : "FAIL  ") + figure.text;
}

void verifyDemoNeeds(VerifyReport& report, uint32_t packSize, std::vector<DemoFigure>& figures)
{
    Checker check{report, figures, {}};
    // Counted in both budgets. Each block is rounded by itself, as the arena does it, not their
    // sum.
    const int64_t loaded = aligned(unpackWindowSize) + aligned(packSize);
    bool complete = true;

    // Sheets first: their sizes are what the strips and tiles are cut by.
    for (const Sheet& sheet : sheets) {
        Checker::PictureSize size = check.picture(sheet.name, sheet.mode);
        // The problem was added by picture, and without a size there is nothing to compare.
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
        // A failed picture's -1 cannot win here, since the maximum starts at 0.
        largestPartOne = std::max(largestPartOne, bytes);
    }
    for (const char* name : partTwoPictures()) {
        int64_t bytes = check.picture(name, "demo").arenaBytes;
        complete = complete && bytes >= 0;
        // Raised to 0 so that a failed picture does not take a byte off the sum.
        partTwo += std::max<int64_t>(bytes, 0);
    }
    for (const char* name : meshEntries) {
        int64_t bytes = check.mesh(name);
        complete = complete && bytes >= 0;
        meshes += std::max<int64_t>(bytes, 0);
    }
    // The first track goes through the scratch buffer and is left out of the arena sum. The second
    // has a buffer of its own, counted below at full capacity whatever the track's size.
    check.track(firstTrackEntry, scratchBufferSize, partOneEnd, false);
    check.track(secondTrackEntry, secondTrackCapacity, partTwoEnd, true);
    const int64_t kept = partTwo + meshes + aligned(secondTrackCapacity);
    // The part-one pictures are gone before the kept blocks arrive, so the peak takes the larger
    // of the two, not their sum: 10 MB loaded, 3 MB for the largest picture and 8 MB kept need 18
    // MB, not 21.
    check.budget("demo", loaded + std::max(largestPartOne, kept), demoArenaSize,
                 "pack and window " + grouped(loaded) + ", part-two pictures " + grouped(partTwo) + ", meshes " +
                     grouped(meshes) + ", second track " + grouped(secondTrackCapacity) +
                     (complete ? "" : "; incomplete, entries are missing or broken"));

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
        // The call stands before the && so that sounds after a failed one are still checked. Their
        // bytes are dropped, and they add nothing to the arena sum.
        gameComplete = check.extract(name, scratchBufferSize, "game", bytes) && gameComplete;
    }
    check.budget("game", loaded + gamePixels, interactiveArenaSize,
                 "pack and window " + grouped(loaded) + ", pictures " + grouped(gamePixels) +
                     (gameComplete ? "" : "; incomplete, entries are missing or broken"));
}
