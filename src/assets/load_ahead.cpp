// A start-up's steps ahead of the window: while the main thread makes the window and its context, one
// thread, the loader, does the steps' loads in the table's order (the pack, each picture's entry, header and
// block of the arena, the meshes and their normals, the entries' bytes), so that the arena and the random
// numbers come out as they do in order, and a few more decode the pictures and, where they can have a GL
// context of their own, build their textures' mipmap levels. The main thread then takes each step in the
// table's order, showing its messages there, and only stores the textures.
#include "assets/load_ahead.h"

#include "assets/arena.h"
#include "assets/mesh.h"
#include "shell/shell.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <malloc.h>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// One step done ahead: its messages, held until the main thread takes it.
struct Step {
    HeldMessages held;
    bool done = false;
};

// What a picture step did ahead.
struct Picture {
    std::vector<uint8_t> bytes;       // the entry, until it is decoded
    bool decodable = false;
    bool decoded = false;             // under the lock
    Image image{};
    uint8_t* block = nullptr;         // its block of the arena
    bool givenBackAtOnce = false;     // then its pixels are ownPixels, and its give-back is done
    bool giveBackDone = false;
    std::vector<uint8_t> ownPixels;
    int32_t use = -1;                 // the texture or sheet step made of it, -1 for none
    bool levelsBuilt = false;
    std::vector<TextureLevels> levels;  // one per texture made of the picture: a sheet's one per tile
};

constexpr size_t gluReadsPast = 64;

bool ahead = false;
StartUp table{};
std::mutex lock;
std::condition_variable changed;
std::vector<Step> steps;            // by step index, as are the two below
std::vector<Picture> pictures;      // of the picture steps
std::vector<EntryBytes> entries;    // of the entry steps
std::vector<int32_t> pictureSteps;  // the picture steps, in order
std::vector<int32_t> filledOnLoader, filledOnMain;  // by record: the picture step that filled it last
std::deque<int32_t> decodeQueue;    // picture steps whose entry and block are ready
size_t nextToBuild = 0;             // into pictureSteps: the next a building thread takes
bool loaderDone = false;
// Mesa makes contexts on several threads at once far more slowly than one after another.
std::mutex contextMaking;
bool stopped = false;               // a fatal error stopped the loads ahead; under the lock
std::thread loader;
std::vector<std::thread> workers;   // decoding and building threads
thread_local Step* heldStep = nullptr;  // the step whose messages this thread holds

void finish(Step& step)
{
    {
        std::lock_guard<std::mutex> hold(lock);
        step.done = true;
    }
    changed.notify_all();
}

// A fatal error stops the thread that meets it, as it would stop the start-up: its step is done, and the
// main thread ends the program once it takes that step. No load after it is ever done, so a wait for all
// of them ends too.
void stopAtFatal()
{
    {
        std::lock_guard<std::mutex> hold(lock);
        heldStep->done = true;
        stopped = true;
    }
    changed.notify_all();
}

// The calling thread's messages from here on belong to step.
void holdFor(Step& step)
{
    heldStep = &step;
    step.held.onFatal = stopAtFatal;
    holdMessages(&step.held);
}

template <typename Load>
void loadStep(Step& step, Load load)
{
    holdFor(step);
    load();
    holdMessages(nullptr);
    finish(step);
}

// Everything of loadImage but the decode, which a decoding thread does.
void readPicture(int32_t index)
{
    const LoadStep& step = table.steps[index];
    Picture& picture = pictures[index];
    holdFor(steps[index]);
    uint32_t size = extractToScratch(step.entry);
    picture.bytes.assign(scratchBuffer, scratchBuffer + size);
    int32_t width = 0, height = 0;
    picture.decodable = readImageHeader(step.entry, scratchBuffer, size, &width, &height);
    picture.block = allocateImagePixels(step.entry, width, height);
    picture.image = Image{width, height, picture.block};
    // Given back at once, the block would be decoded into by the next picture before this one's texture
    // is made: the pixels stay outside the arena, which is left as the start-up leaves it. GLU reads up to
    // a pixel past a picture it scales, which the arena has room for after every block; so has this.
    if (givenBackAtOnce(table.steps, table.stepCount, index)) {
        arenaUndoLast(picture.block);
        picture.givenBackAtOnce = true;
        picture.ownPixels.resize(size_t(width) * height * 4 + gluReadsPast);
        picture.image.pixels = picture.ownPixels.data();
    }
    filledOnLoader[step.picture] = index;
    holdMessages(nullptr);
    {
        std::lock_guard<std::mutex> hold(lock);
        decodeQueue.push_back(index);
    }
    changed.notify_all();
}

// A give-back that readPicture did not do at once is done here, in order, as the start-up does it.
void giveBackAhead(int32_t index)
{
    Picture& picture = pictures[filledOnLoader[table.steps[index].picture]];
    if (picture.givenBackAtOnce && !picture.giveBackDone) {
        picture.giveBackDone = true;
        finish(steps[index]);
        return;
    }
    loadStep(steps[index], [&] { arenaUndoLast(picture.block); });
}

void loadAhead()
{
    for (int32_t index = 0; index < table.stepCount; ++index) {
        const LoadStep& step = table.steps[index];
        switch (step.kind) {
        case LoadKind::pack:
            loadStep(steps[index], [&] { openPack(step); });
            break;
        case LoadKind::picture:
            readPicture(index);
            break;
        case LoadKind::giveBack:
            giveBackAhead(index);
            break;
        case LoadKind::mesh:
            loadStep(steps[index], [&] { loadMesh(step.entry, step.target); });
            break;
        case LoadKind::normals:
            loadStep(steps[index], [&] { computeVertexNormals(step.target); });
            break;
        case LoadKind::scratchEntry:
        case LoadKind::blockEntry:
            loadStep(steps[index], [&] { entries[index] = loadEntryStep(step); });
            break;
        case LoadKind::texture:
        case LoadKind::sheet:
        case LoadKind::action:
            break;  // the main thread's alone
        }
    }
    {
        std::lock_guard<std::mutex> hold(lock);
        loaderDone = true;
    }
    changed.notify_all();
}

void buildLevels(int32_t index)
{
    Picture& picture = pictures[index];
    if (picture.use >= 0) {
        const LoadStep& use = table.steps[picture.use];
        if (use.kind == LoadKind::texture) {
            picture.levels.push_back(buildTextureLevels(&picture.image));
        } else if (sheetHoldsTiles(&picture.image, use.tileWidth, use.tileHeight, use.tileCount)) {
            Image tile{use.tileWidth, use.tileHeight, picture.image.pixels};
            for (int32_t k = 0; k < use.tileCount; ++k) {
                picture.levels.push_back(buildTextureLevels(&tile));
                tile.pixels += size_t(use.tileWidth) * use.tileHeight * 4;
            }
        }
    }
    picture.levelsBuilt = true;
}

void decodeAhead()
{
    for (;;) {
        int32_t index;
        {
            std::unique_lock<std::mutex> hold(lock);
            changed.wait(hold, [] { return !decodeQueue.empty() || loaderDone; });
            if (decodeQueue.empty())
                break;
            index = decodeQueue.front();
            decodeQueue.pop_front();
        }
        Picture& picture = pictures[index];
        // After the loader's messages for the picture, as loadImage reports its decode last.
        holdFor(steps[index]);
        if (picture.decodable)
            decodeImage(table.steps[index].entry, picture.bytes.data(), uint32_t(picture.bytes.size()),
                        &picture.image);
        holdMessages(nullptr);
        picture.bytes = {};
        {
            std::lock_guard<std::mutex> hold(lock);
            picture.decoded = true;
        }
        changed.notify_all();
    }
}

// Takes the decoded pictures in the table's order, builds their textures' levels where it has a context,
// and hands each to the main thread.
void buildAhead()
{
    bool ownContext;
    {
        std::lock_guard<std::mutex> one(contextMaking);
        ownContext = makeThreadGlContext();
    }
    for (;;) {
        int32_t index;
        {
            std::unique_lock<std::mutex> hold(lock);
            if (nextToBuild == pictureSteps.size())
                break;
            index = pictureSteps[nextToBuild++];
            changed.wait(hold, [index] { return pictures[index].decoded; });
        }
        if (ownContext)
            buildLevels(index);
        finish(steps[index]);
    }
    if (ownContext)
        releaseThreadGlContext();
}

// Waits for the step, then shows its messages; a fatal error among them ends the program here.
void take(Step& step)
{
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return step.done; });
    }
    showHeldMessages(step.held);
}

// What the main thread does with an entry's bytes (a stream made of a track) must not meet the loader
// still in the arena or the buffer: it waits for the loader to be done. A loader stopped by a fatal error
// is out of them for good.
void takeEntry(Step& step)
{
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [] { return loaderDone || stopped; });
    }
    showHeldMessages(step.held);
}

// The texture or sheet step made of the picture step, up to the next picture into the same record.
int32_t useOf(int32_t index)
{
    int32_t record = table.steps[index].picture;
    for (int32_t i = index + 1; i < table.stepCount; ++i) {
        const LoadStep& step = table.steps[i];
        if (readsPicture(step) && step.picture == record && step.kind != LoadKind::giveBack)
            return i;
        if (step.kind == LoadKind::picture && step.picture == record)
            break;
    }
    return -1;
}

}  // namespace

void startLoadsAhead(const StartUp& startUp)
{
    table = startUp;
    ahead = true;
    int32_t records = 0;
    steps = std::vector<Step>(size_t(table.stepCount));
    pictures = std::vector<Picture>(size_t(table.stepCount));
    entries = std::vector<EntryBytes>(size_t(table.stepCount), EntryBytes{nullptr, 0});
    for (int32_t index = 0; index < table.stepCount; ++index) {
        const LoadStep& step = table.steps[index];
        if (step.kind == LoadKind::picture) {
            records = std::max(records, step.picture + 1);
            pictureSteps.push_back(index);
            pictures[size_t(index)].use = useOf(index);
        }
    }
    filledOnLoader.assign(size_t(records), -1);
    filledOnMain.assign(size_t(records), -1);
    loader = std::thread(loadAhead);
    // Two threads decode, two build levels, where the cores allow; more only crowd each other.
    int each = std::thread::hardware_concurrency() >= 4 ? 2 : 1;
    for (int k = 0; k < each; ++k) {
        workers.emplace_back(decodeAhead);
        workers.emplace_back(buildAhead);
    }
}

bool loadsAhead()
{
    return ahead;
}

EntryBytes takeAhead(const StartUp& startUp, int32_t index)
{
    const LoadStep& step = startUp.steps[index];
    Image* record = readsPicture(step) || step.kind == LoadKind::picture ? startUp.pictures[step.picture] : nullptr;
    Picture* filled = readsPicture(step) ? &pictures[size_t(filledOnMain[step.picture])] : nullptr;
    switch (step.kind) {
    case LoadKind::pack:
    case LoadKind::mesh:
    case LoadKind::normals:
        take(steps[index]);
        break;
    case LoadKind::picture:
        take(steps[index]);
        *record = pictures[index].image;
        filledOnMain[step.picture] = index;
        break;
    case LoadKind::texture:
        if (filled->levelsBuilt && !filled->levels.empty()) {
            *startUp.textures[step.target] = createTextureFromLevels(filled->levels.front());
            filled->levels = {};  // GL has them now
        } else {
            *startUp.textures[step.target] = createTexture(record);
        }
        break;
    case LoadKind::sheet: {
        bool built = filled->levelsBuilt && !filled->levels.empty();
        sliceSheet(record, step.entry, step.tileWidth, step.tileHeight, step.tileCount, startUp.textures[step.target],
                   built ? filled->levels.data() : nullptr);
        filled->levels = {};
        break;
    }
    case LoadKind::giveBack:
        take(steps[index]);
        filled->ownPixels = {};
        filled->levels = {};
        break;
    case LoadKind::scratchEntry:
    case LoadKind::blockEntry:
        takeEntry(steps[index]);
        return entries[index];
    case LoadKind::action:
        break;
    }
    return {nullptr, 0};
}

void endLoads()
{
    if (!ahead)
        return;
    loader.join();
    for (std::thread& worker : workers)
        worker.join();
    workers.clear();
    for (Picture& picture : pictures) {
        picture.ownPixels = {};
        picture.levels = {};
    }
    // The pixels and levels came from the threads' own heaps, which keep what is freed; the start-up goes
    // on without it.
    malloc_trim(0);
}
