#include "assets/arena.h"

#include "archive/archive.h"
#include "shell/shell.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

uint8_t* scratchBuffer = nullptr;

static uint8_t* arenaBlock = nullptr;  // the arena and scratchBuffer, reserved together
static uint8_t* arenaNext = nullptr;
static uint8_t* arenaEnd = nullptr;
static int32_t arenaLastSize = 0;
static const uint8_t* arenaLastBlock = nullptr;  // null once given back
static const char* scratchHolder = nullptr;      // what plays from scratchBuffer, if anything

// Block sizes are rounded up to this, so that meshes and pixels laid out after an odd-sized block (the data
// pack) can be read as 32-bit values without misaligned access.
constexpr int32_t arenaAlignment = 4;

static int64_t roundToAlignment(int64_t size)
{
    return (size + arenaAlignment - 1) / arenaAlignment * arenaAlignment;
}

void initArena(int32_t size)
{
    // A second call (tests do this) replaces the first arena, whose blocks must no longer be in use; one of
    // the same size starts over in the block there is, which a test that starts over for every input would
    // otherwise have to map afresh every time.
    int64_t arenaBytes = roundToAlignment(size < 0 ? 0 : size);
    if (!arenaBlock || arenaEnd - arenaBlock != arenaBytes) {
        std::free(arenaBlock);
        arenaBlock = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(arenaBytes + scratchBufferSize)));
        if (!arenaBlock) {
            char text[160];
            std::snprintf(text, sizeof text, "cannot reserve the memory arena of %" PRId64 " bytes",
                          arenaBytes + scratchBufferSize);
            fatalError(text);
        }
        arenaEnd = arenaBlock + arenaBytes;
        scratchBuffer = arenaEnd;
    }
    arenaNext = arenaBlock;
    arenaLastSize = 0;
    arenaLastBlock = nullptr;
    scratchHolder = nullptr;
}

uint8_t* arenaAlloc(int32_t size, const char* what)
{
    int64_t rounded = roundToAlignment(size);
    if (size < 0 || rounded > arenaEnd - arenaNext) {
        char text[400];
        std::snprintf(text, sizeof text, "out of memory: %s needs %" PRId32 " bytes, the arena has %" PRId64
                      " of %" PRId64 " left", what, size, arenaFree(), static_cast<int64_t>(arenaEnd - arenaBlock));
        fatalError(text);
    }
    uint8_t* block = arenaNext;
    arenaNext += rounded;
    arenaLastSize = static_cast<int32_t>(rounded);
    arenaLastBlock = block;
    return block;
}

void arenaUndoLast(const uint8_t* block)
{
    if (block == nullptr || block != arenaLastBlock) {
        showMessage(programName, "a block given back to the memory arena is not its latest one; it stays taken");
        return;
    }
    arenaNext -= arenaLastSize;
    arenaLastBlock = nullptr;
}

int64_t arenaFree()
{
    return arenaEnd - arenaNext;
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
