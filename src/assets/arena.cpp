#include "assets/arena.h"

#include "archive/archive.h"
#include "shell/shell.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

uint8_t* scratchBuffer = nullptr;

static uint8_t* arenaBlock = nullptr;  // the arena and scratchBuffer, reserved together
static ArenaCount arena;
static const char* scratchHolder = nullptr;  // what plays from scratchBuffer, if anything

// Block sizes are rounded up to this, so that meshes and pixels laid out after an odd-sized block (the data
// pack) can be read as 32-bit values without misaligned access.
constexpr int32_t arenaAlignment = 4;

static int64_t roundToAlignment(int64_t size)
{
    return (size + arenaAlignment - 1) / arenaAlignment * arenaAlignment;
}

ArenaCount arenaCountOf(int32_t size)
{
    ArenaCount count;
    count.size = roundToAlignment(size < 0 ? 0 : size);
    return count;
}

std::string arenaRefusal(const ArenaCount& count, int64_t size, const char* what)
{
    if (size >= 0 && roundToAlignment(size) <= count.size - count.used)
        return "";
    char text[400];
    std::snprintf(text, sizeof text, "out of memory: %s needs %" PRId64 " bytes, the arena has %" PRId64 " of %" PRId64
                  " left", what, size, count.size - count.used, count.size);
    return text;
}

int64_t countBlock(ArenaCount& count, int64_t size, const char* what)
{
    countStop(count, arenaRefusal(count, size, what));
    int64_t at = count.used;
    count.lastSize = roundToAlignment(std::max<int64_t>(size, 0));
    count.lastAt = at;
    count.used += count.lastSize;
    count.peak = std::max(count.peak, count.used);
    return at;
}

bool countGiveBack(ArenaCount& count, int64_t at)
{
    if (count.lastAt < 0 || at != count.lastAt)
        return false;
    count.used -= count.lastSize;
    count.lastAt = -1;
    return true;
}

void countStop(ArenaCount& count, const std::string& why)
{
    if (count.stop.empty())
        count.stop = why;
}

void initArena(int32_t size)
{
    // A second call (tests do this) replaces the first arena, whose blocks must no longer be in use; one of
    // the same size starts over in the block there is, which a test that starts over for every input would
    // otherwise have to map afresh every time.
    ArenaCount fresh = arenaCountOf(size);
    if (!arenaBlock || arena.size != fresh.size) {
        std::free(arenaBlock);
        arenaBlock = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(fresh.size + scratchBufferSize)));
        if (!arenaBlock) {
            char text[160];
            std::snprintf(text, sizeof text, "cannot reserve the memory arena of %" PRId64 " bytes",
                          fresh.size + scratchBufferSize);
            fatalError(text);
        }
        scratchBuffer = arenaBlock + fresh.size;
    }
    arena = fresh;
    scratchHolder = nullptr;
}

uint8_t* arenaAlloc(int32_t size, const char* what)
{
    std::string refusal = arenaRefusal(arena, size, what);
    if (!refusal.empty())
        fatalError(refusal.c_str());
    return arenaBlock + countBlock(arena, size, what);
}

void arenaUndoLast(const uint8_t* block)
{
    // Told by address, as a block may come from anywhere.
    int64_t at = int64_t(reinterpret_cast<uintptr_t>(block) - reinterpret_cast<uintptr_t>(arenaBlock));
    if (block == nullptr || !countGiveBack(arena, at))
        showMessage(programName, "a block given back to the memory arena is not its latest one; it stays taken");
}

int64_t arenaFree()
{
    return arena.size - arena.used;
}

uint32_t extractToScratch(const char* name)
{
    if (scratchHolder) {
        char text[400];
        std::snprintf(text, sizeof text, "the entry '%s' is not extracted: %s plays from the buffer it would go to",
                      name, scratchHolder);
        showMessage(programName, text);
        return 0;
    }
    return extractEntry(name, scratchBuffer, scratchBufferSize);
}

void holdScratchBuffer(const char* holder)
{
    scratchHolder = holder;
}

void releaseScratchBuffer()
{
    scratchHolder = nullptr;
}
