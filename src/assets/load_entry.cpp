// The steps that open the pack and extract entries, which both ways of running a start-up share and which
// need no GL: a program that only plays music runs them too.
#include "archive/archive.h"
#include "assets/arena.h"
#include "assets/load_ahead.h"
#include "assets/pack.h"
#include "shell/shell.h"

void openPack(const LoadStep& step)
{
    initJpegDecoder();
    initArena(step.size);
    loadPack(packFilePath(step.entry).c_str());
}

EntryBytes loadEntryStep(const LoadStep& step)
{
    if (step.kind == LoadKind::scratchEntry)
        return {scratchBuffer, extractToScratch(step.entry)};
    uint8_t* block = arenaAlloc(step.size, step.entry);
    return {block, extractEntry(step.entry, block, uint32_t(step.size))};
}
