// The archive reader: entries of an archive image in memory, by name. The reader takes the image and, for
// compressed entries, a decoder state of the caller's, so any number of threads can read one image at once,
// each with a decoder of its own.
#pragma once

#include <cstdint>
#include <functional>

constexpr int32_t unpackWindowSize = 1048576;  // the decoder's window

// An archive image in memory: read, never written, and the caller's for as long as it is read.
struct Archive {
    const uint8_t* image;
    uint32_t size;
};

// The decoder's window, tables and history, carried from entry to entry of a solid archive (decoder.h).
struct DecoderState;

// Writes the entry of that name (ASCII letters folded, first match wins) to the start of destination and
// returns its size; 0 when nothing was extracted. An entry larger than capacity is refused (size 0,
// nothing written) with a message that names it. decoder is used for compressed entries only.
uint32_t extractEntry(const Archive& archive, DecoderState& decoder, const char* name, uint8_t* destination,
                      uint32_t capacity);

// The name comparison of extractEntry: equal once the letters a..z are folded to upper case.
bool namesEqual(const char* requested, const char* stored);

// One file entry as the walk of extractEntry meets it, for the tools.
struct ArchiveEntry {
    char name[260];          // the stored name (at most 259 bytes of it), zero-terminated
    bool nameTooLong;        // stored with more than 259 bytes: no request can match it
    int32_t headerPosition;  // where the entry's block starts in the image
    uint16_t headerCrc, blockFlags, headerSize;
    uint32_t packedSize, unpackedSize, fileCrc;
    uint8_t unpackVersion, method;
};

enum class WalkEnd {
    imageEnd,     // a block start at or past the end of the image
    subblock,     // a subblock, which ends every search
    brokenBlock,  // a block header whose sizes lead nowhere
    noArchive,    // too short for marker and main header, or the older layout's marker
};

struct ArchiveWalk {
    uint32_t entryCount;  // every file entry met, also those past the capacity
    WalkEnd end;
    int32_t endPosition;  // the block start at which the walk ended
    uint16_t mainHeaderCrc, mainBlockFlags, mainHeaderSize;
};

// Where the entries of a walk over the whole archive go: destination gives a buffer of at least unpackedSize
// bytes for the entry at that place in the walk (counted from 0), or null to pass it over; extracted then
// says how many bytes it yielded.
struct EntrySink {
    std::function<uint8_t*(uint32_t index, uint32_t unpackedSize)> destination;
    std::function<void(uint32_t index, uint32_t size)> extracted;
};

// Extracts every entry in one walk, each as extractEntry gives back the first entry of its name, with the
// same messages: for the tools, which check every entry of a pack in time linear in its size.
void extractEveryEntry(const Archive& archive, DecoderState& decoder, const EntrySink& sink);

// Walks the whole archive as extractEntry does and fills in up to capacity of its file entries, in order.
ArchiveWalk listEntries(const Archive& archive, ArchiveEntry* entries, uint32_t capacity);

// The demo's data pack: one process-wide archive, and a decoder whose window is window (unpackWindowSize
// bytes). loadPack names its image here; tests of the loaders name images of their own.
void usePackArchive(const Archive& archive, uint8_t* window);
Archive packArchive();  // empty until an image is named
// extractEntry on the data pack, for the start-ups and the loaders they call; one thread at a time (the
// demo's start-up loads on a thread of its own, then hands the pack to the main thread).
uint32_t extractEntry(const char* name, uint8_t* destination, uint32_t capacity);

// Why the image is no archive at all, or null when it is one: it must hold a marker block and a main
// header, and the marker block the format's bytes after the 4-byte seed (not the older layout's).
const char* archiveMarkerProblem(const Archive& archive);
