// A start-up as one table of load steps: what each step loads, into which record or slot, and in which
// order. The same table is run in order (the tests, the offline renderer, the game), ahead of the window
// on threads of its own (the real program's demo), or counted without being run against an arena that
// only counts (afterglow-pack verify --demo), so the three cannot disagree about the order, the arena or
// where a start-up stops. Each step shows the messages of the load it names, which name its entry.
#pragma once

#include "assets/image.h"

#include <cstdint>

enum class LoadKind : uint8_t {
    pack,          // initJpegDecoder, initArena of size bytes, loadPack of the pack file the entry names
    picture,       // loadImage of the entry into the start-up's picture record
    texture,       // the texture place gets createTexture of the picture record
    sheet,         // sliceSheet of the picture record into count names from the texture place on
    giveBack,      // arenaUndoLast of the picture record's pixels
    mesh,          // loadMesh of the entry into mesh slot target
    normals,       // computeVertexNormals of mesh slot target
    scratchEntry,  // the entry extracted into scratchBuffer, for the start-up's own code (target says how)
    blockEntry,    // the entry extracted into an arena block of size bytes of its own, likewise
    action,        // no load: the start-up's own code does its step target there, on the main thread
};

struct LoadStep {
    LoadKind kind;
    const char* entry = nullptr;  // the entry loaded, which the step's messages name
    int32_t picture = 0;          // picture, texture, sheet, giveBack: the start-up's picture record
    int32_t target = 0;           // texture place, mesh slot, or what the start-up's own code does
    int32_t size = 0;             // pack: the arena's bytes; blockEntry: the block's
    int32_t tileWidth = 0, tileHeight = 0, tileCount = 0;  // sheet
};

constexpr LoadStep packStep(int32_t arenaSize)
{
    // The start-ups name the pack as Windows would open it.
    return {.kind = LoadKind::pack, .entry = "data.", .size = arenaSize};
}
constexpr LoadStep pictureStep(const char* entry, int32_t picture)
{
    return {.kind = LoadKind::picture, .entry = entry, .picture = picture};
}
constexpr LoadStep textureStep(int32_t picture, int32_t place)
{
    return {.kind = LoadKind::texture, .picture = picture, .target = place};
}
// The sheet's entry names it in the message that refuses a sheet of the wrong size.
constexpr LoadStep sheetStep(const char* entry, int32_t picture, int32_t firstPlace, int32_t tileWidth,
                             int32_t tileHeight, int32_t tileCount)
{
    return {.kind = LoadKind::sheet, .entry = entry, .picture = picture, .target = firstPlace,
            .tileWidth = tileWidth, .tileHeight = tileHeight, .tileCount = tileCount};
}
constexpr LoadStep giveBackStep(int32_t picture)
{
    return {.kind = LoadKind::giveBack, .picture = picture};
}
constexpr LoadStep meshStep(const char* entry, int32_t slot)
{
    return {.kind = LoadKind::mesh, .entry = entry, .target = slot};
}
constexpr LoadStep normalsStep(int32_t slot)
{
    return {.kind = LoadKind::normals, .target = slot};
}
constexpr LoadStep scratchEntryStep(const char* entry, int32_t use)
{
    return {.kind = LoadKind::scratchEntry, .entry = entry, .target = use};
}
constexpr LoadStep blockEntryStep(const char* entry, int32_t blockSize, int32_t use)
{
    return {.kind = LoadKind::blockEntry, .entry = entry, .target = use, .size = blockSize};
}
constexpr LoadStep actionStep(int32_t action)
{
    return {.kind = LoadKind::action, .target = action};
}

constexpr bool isEntryStep(const LoadStep& step)
{
    return step.kind == LoadKind::scratchEntry || step.kind == LoadKind::blockEntry;
}
// Whether the step works on a picture record that a picture step filled.
constexpr bool readsPicture(const LoadStep& step)
{
    return step.kind == LoadKind::texture || step.kind == LoadKind::sheet || step.kind == LoadKind::giveBack;
}
// Whether the step takes a block of the arena, which is what makes the order of steps matter to it.
constexpr bool takesArenaBlock(const LoadStep& step)
{
    return step.kind == LoadKind::pack || step.kind == LoadKind::picture || step.kind == LoadKind::mesh ||
           step.kind == LoadKind::blockEntry;
}

// A start-up's table, built step by step where it is declared.
template <int32_t capacity>
struct LoadTable {
    LoadStep steps[capacity]{};
    int32_t count = 0;
    constexpr void add(const LoadStep& step) { steps[count++] = step; }
    constexpr const LoadStep* begin() const { return steps; }
    constexpr const LoadStep* end() const { return steps + count; }
};

// Whether the picture of step index is given back before any other block is taken: the threads loading
// ahead then give its block back at once and keep its pixels elsewhere until the texture is made.
constexpr bool givenBackAtOnce(const LoadStep* steps, int32_t count, int32_t index)
{
    for (int32_t i = index + 1; i < count; ++i) {
        if (steps[i].kind == LoadKind::giveBack)
            return steps[i].picture == steps[index].picture;
        if (takesArenaBlock(steps[i]))
            return false;
    }
    return false;
}

// Whether every texture, sheet and give-back of a table reads a picture record that a picture step filled
// before it and that was not given back since, within pictureRecords records.
template <int32_t capacity>
constexpr bool wellFormed(const LoadTable<capacity>& table, int32_t pictureRecords)
{
    enum { unfilled, filled, givenBack };
    int32_t state[64] = {};
    if (pictureRecords > 64)
        return false;
    for (const LoadStep& step : table) {
        bool reads = readsPicture(step);
        if ((reads || step.kind == LoadKind::picture) && (step.picture < 0 || step.picture >= pictureRecords))
            return false;
        if (reads && state[step.picture] != filled)
            return false;
        if (step.kind == LoadKind::picture)
            state[step.picture] = filled;
        if (step.kind == LoadKind::giveBack)
            state[step.picture] = givenBack;
    }
    return true;
}

// Whether a well-formed table can be run ahead: the loader goes on extracting while the main thread takes
// the steps, so nothing may be extracted into scratchBuffer after an entry that is handed over there.
template <int32_t capacity>
constexpr bool runsAhead(const LoadTable<capacity>& table, int32_t pictureRecords)
{
    bool scratchHeld = false;
    for (const LoadStep& step : table) {
        bool extracts = step.kind == LoadKind::picture || step.kind == LoadKind::mesh ||
                        step.kind == LoadKind::scratchEntry;
        if (extracts && scratchHeld)
            return false;
        scratchHeld = scratchHeld || step.kind == LoadKind::scratchEntry;
    }
    return wellFormed(table, pictureRecords);
}

// Where a start-up's steps put what they load.
struct StartUp {
    const LoadStep* steps;
    int32_t stepCount;
    Image* const* pictures;      // by LoadStep::picture
    uint32_t* const* textures;   // by the target of texture and sheet steps: a name, or a sheet's first
};

// What an entry step extracted.
struct EntryBytes {
    const uint8_t* bytes;
    uint32_t size;
};

// Step index of the start-up, on the main thread, in the table's order: run here, or where
// startLoadsAhead runs the start-up, taken from its threads with the step's messages shown here, where
// the step shows them when it runs here. An entry step gives the bytes it extracted; an action does
// nothing here, the start-up's own code does it.
EntryBytes loadStep(const StartUp& startUp, int32_t index);
// One entry step run here, as loadStep runs it.
EntryBytes loadEntryStep(const LoadStep& step);

// Starts the loads of the start-up that need neither the GL context nor the main thread on threads of
// their own, in its order, so that the arena and the random numbers come out as they do in order, and
// builds its textures' mipmap levels where the platform gives those threads a GL context. Their messages
// are held for loadStep. Before any loadStep; for a table that runsAhead.
void startLoadsAhead(const StartUp& startUp);
bool loadsAhead();  // startLoadsAhead runs the start-up
void endLoads();    // once every step is taken: the threads end and give their memory back
