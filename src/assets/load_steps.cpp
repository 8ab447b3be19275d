// A start-up's steps run in order on the main thread, or taken from the threads that run them ahead.
#include "assets/load_steps.h"

#include "assets/arena.h"
#include "assets/load_ahead.h"
#include "assets/mesh.h"

// Runs one step at once on the calling thread, while loadStep picks between this and taking the
// result from the loading threads. Steps pass pictures on through the shared records, so a picture
// step must run before the texture, sheet or give-back that reads its record.
static EntryBytes runHere(const StartUp& startUp, const LoadStep& step)
{
    // Stays null for steps that neither fill nor read a record; their cases below don't touch it.
    Image* picture = readsPicture(step) || step.kind == LoadKind::picture ? startUp.pictures[step.picture] : nullptr;
    switch (step.kind) {
    case LoadKind::pack:
        openPack(step);
        break;
    case LoadKind::picture:
        loadImage(step.entry, picture);
        break;
    case LoadKind::texture:
        *startUp.textures[step.target] = createTexture(picture);
        break;
    case LoadKind::sheet:
        sliceSheet(picture, step.entry, step.tileWidth, step.tileHeight, step.tileCount, startUp.textures[step.target]);
        break;
    // Works only while these pixels are the arena's latest block; after another allocation they
    // stay taken, with a message.
    case LoadKind::giveBack:
        arenaUndoLast(picture->pixels);
        break;
    case LoadKind::mesh:
        loadMesh(step.entry, step.target);
        break;
    case LoadKind::normals:
        computeVertexNormals(step.target);
        break;
    case LoadKind::scratchEntry:
    case LoadKind::blockEntry:
        return loadEntryStep(step);
    case LoadKind::action:
        break;
    }
    // Only the two entry steps have bytes to hand back.
    return {nullptr, 0};
}

EntryBytes loadStep(const StartUp& startUp, int32_t index)
{
    if (loadsAhead())
        return takeAhead(startUp, index);
    return runHere(startUp, startUp.steps[index]);
}
