// The demo's start-up ahead of the window: while the main thread makes the window and its context, one
// thread does the start-up's loads in their order (the pack, each picture's entry and header and its block
// of the arena, the meshes and their normals, the tracks' bytes), so that the arena and the random numbers
// come out as they always do, and a few more decode the pictures and, where they can have a GL context of
// their own, build their textures' mipmap levels. The main thread then takes each load in the start-up's
// order, showing its messages there, and only stores the textures.
#include "demo/demo.h"

#include "assets/arena.h"
#include "assets/mesh.h"
#include "assets/pack.h"
#include "demo/start_up.h"
#include "game/game.h"
#include "shell/shell.h"

#include <condition_variable>
#include <deque>
#include <malloc.h>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// One load done ahead: its messages, held until the main thread takes it.
struct Step {
    HeldMessages held;
    bool done = false;
};

struct Picture {
    std::vector<uint8_t> bytes;       // the entry, until it is decoded
    bool decodable = false;
    bool decoded = false;             // under the lock
    Image image{};
    std::vector<uint8_t> ownPixels;   // a picture given back at once keeps its pixels here instead
    bool levelsBuilt = false;
    std::vector<TextureLevels> levels;  // one per texture made of the picture: the sheet's one per strip
};

constexpr size_t gluReadsPast = 64;

bool preloading = false;
std::mutex lock;
std::condition_variable changed;
Step packStep, pictureSteps[startUpPictureCount], meshSteps[demoMeshCount], normalsStep, trackSteps[2];
Picture pictures[startUpPictureCount];
TrackBytes tracks[2];
std::deque<int32_t> decodeQueue;  // pictures whose entry and block are ready
int32_t nextToBuild = 0;          // the next picture a building thread takes
bool loaderDone = false;
// Mesa makes contexts on several threads at once far more slowly than one after another.
std::mutex contextMaking;
bool stopped = false;             // a fatal error stopped the loads ahead; under the lock
std::thread loader;
std::vector<std::thread> workers;  // decoding and building threads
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
void readPicture(StartUpPicture which)
{
    Picture& picture = pictures[which];
    const char* name = startUpPictureEntry(which);
    holdFor(pictureSteps[which]);
    uint32_t size = extractToScratch(name);
    picture.bytes.assign(scratchBuffer, scratchBuffer + size);
    int32_t width = 0, height = 0;
    picture.decodable = readImageHeader(name, scratchBuffer, size, &width, &height);
    uint8_t* block = allocateImagePixels(name, width, height);
    picture.image = Image{width, height, block};
    // Given back at once, the block would be decoded into by the next picture before this one's texture
    // is made: the pixels stay outside the arena, which is left as the start-up leaves it. GLU reads up to
    // a pixel past a picture it scales, which the arena has room for after every block; so has this.
    if (givenBackAtOnce(which)) {
        arenaUndoLast(block);
        picture.ownPixels.resize(size_t(width) * height * 4 + gluReadsPast);
        picture.image.pixels = picture.ownPixels.data();
    }
    holdMessages(nullptr);
    {
        std::lock_guard<std::mutex> hold(lock);
        decodeQueue.push_back(which);
    }
    changed.notify_all();
}

void loadAhead()
{
    loadStep(packStep, [] {
        initJpegDecoder();
        initArena(demoArenaSize);
        loadPack(packFilePath("data.").c_str());
    });
    for (int32_t which = 0; which < startUpPictureCount; ++which)
        readPicture(StartUpPicture(which));
    for (int32_t slot = 0; slot < demoMeshCount; ++slot)
        loadStep(meshSteps[slot], [slot] { loadMesh(meshEntries[slot], slot); });
    loadStep(normalsStep, [] { computeVertexNormals(envMeshRest); });
    loadStep(trackSteps[0], [] { tracks[0] = extractFirstTrack(); });
    loadStep(trackSteps[1], [] { tracks[1] = extractSecondTrack(); });
    {
        std::lock_guard<std::mutex> hold(lock);
        loaderDone = true;
    }
    changed.notify_all();
}

void buildLevels(StartUpPicture which)
{
    Picture& picture = pictures[which];
    if (which != wordsPicture) {
        picture.levels.push_back(buildTextureLevels(&picture.image));
    } else if (sheetHoldsTiles(&picture.image, wordStripWidth, wordStripHeight, wordStripCount)) {
        Image strip{wordStripWidth, wordStripHeight, picture.image.pixels};
        for (int32_t k = 0; k < wordStripCount; ++k) {
            picture.levels.push_back(buildTextureLevels(&strip));
            strip.pixels += size_t(wordStripWidth) * wordStripHeight * 4;
        }
    }
    picture.levelsBuilt = true;
}

void decodeAhead()
{
    for (;;) {
        int32_t which;
        {
            std::unique_lock<std::mutex> hold(lock);
            changed.wait(hold, [] { return !decodeQueue.empty() || loaderDone; });
            if (decodeQueue.empty())
                break;
            which = decodeQueue.front();
            decodeQueue.pop_front();
        }
        Picture& picture = pictures[which];
        // After the loader's messages for the picture, as loadImage reports its decode last.
        holdFor(pictureSteps[which]);
        if (picture.decodable)
            decodeImage(startUpPictureEntry(StartUpPicture(which)), picture.bytes.data(),
                        uint32_t(picture.bytes.size()), &picture.image);
        holdMessages(nullptr);
        picture.bytes = {};
        {
            std::lock_guard<std::mutex> hold(lock);
            picture.decoded = true;
        }
        changed.notify_all();
    }
}

// Takes the decoded pictures in the start-up's order, builds their textures' levels where it has a context,
// and hands each to the main thread.
void buildAhead()
{
    bool ownContext;
    {
        std::lock_guard<std::mutex> one(contextMaking);
        ownContext = makeThreadGlContext();
    }
    for (;;) {
        int32_t which;
        {
            std::unique_lock<std::mutex> hold(lock);
            if (nextToBuild == startUpPictureCount)
                break;
            which = nextToBuild++;
            changed.wait(hold, [which] { return pictures[which].decoded; });
        }
        if (ownContext)
            buildLevels(StartUpPicture(which));
        finish(pictureSteps[which]);
    }
    if (ownContext)
        releaseThreadGlContext();
}

// Waits for the load, then shows its messages; a fatal error among them ends the program here.
void take(Step& step)
{
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return step.done; });
    }
    showHeldMessages(step.held);
}

// The tracks are the last loads: once the first is taken, the streams that the main thread makes from it
// must not meet the loader still in the arena. A loader stopped by a fatal error is out of it for good.
void takeLast(Step& step)
{
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [] { return loaderDone || stopped; });
    }
    showHeldMessages(step.held);
}

}  // namespace

void startDemoPreload()
{
    // Where the sound library may lie beside the program the probe decides the mode, and only the demo's
    // start-up may load ahead.
    if (optionalLibraryFileBeside())
        return;
    preloading = true;
    loader = std::thread(loadAhead);
    // Two threads decode, two build levels, where the cores allow; more only crowd each other.
    int each = std::thread::hardware_concurrency() >= 4 ? 2 : 1;
    for (int k = 0; k < each; ++k) {
        workers.emplace_back(decodeAhead);
        workers.emplace_back(buildAhead);
    }
}

bool demoPreloaded()
{
    return preloading;
}

const char* startUpPictureEntry(StartUpPicture picture)
{
    if (picture == loadingPicture)
        return loadingPictureEntry;
    if (picture < wordsPicture)
        return partOneTextureEntries[picture - firstPartOnePicture];
    if (picture == wordsPicture)
        return wordsEntry;
    if (picture < screenPicture)
        return pictureEntries[picture - firstShowPicture];
    return screenEntry;
}

void takePack()
{
    if (!preloading) {
        initJpegDecoder();
        initArena(demoArenaSize);
        loadPack(packFilePath("data.").c_str());
        return;
    }
    take(packStep);
}

void takeImage(StartUpPicture picture, Image* image)
{
    if (!preloading) {
        loadImage(startUpPictureEntry(picture), image);
        return;
    }
    take(pictureSteps[picture]);
    *image = pictures[picture].image;
}

uint32_t takeTexture(StartUpPicture picture, const Image* image)
{
    if (!preloading || !pictures[picture].levelsBuilt)
        return createTexture(image);
    uint32_t name = createTextureFromLevels(pictures[picture].levels.at(0));
    pictures[picture].levels = {};  // GL has them now
    return name;
}

void giveImageBack(StartUpPicture picture, const Image* image)
{
    if (!preloading) {
        arenaUndoLast(image->pixels);
        return;
    }
    pictures[picture].ownPixels = {};
    pictures[picture].levels = {};
}

void takeSheet(const Image* sheet, uint32_t* strips)
{
    Picture& words = pictures[wordsPicture];
    bool built = preloading && words.levelsBuilt && !words.levels.empty();
    sliceSheet(sheet, wordsEntry, wordStripWidth, wordStripHeight, wordStripCount, strips,
               built ? words.levels.data() : nullptr);
    words.levels = {};
}

void takeMesh(int32_t slot)
{
    if (!preloading)
        loadMesh(meshEntries[slot], slot);
    else
        take(meshSteps[slot]);
}

void takeNormals()
{
    if (!preloading)
        computeVertexNormals(envMeshRest);
    else
        take(normalsStep);
}

TrackBytes takeFirstTrack()
{
    if (!preloading)
        return extractFirstTrack();
    takeLast(trackSteps[0]);
    return tracks[0];
}

TrackBytes takeSecondTrack()
{
    if (!preloading)
        return extractSecondTrack();
    takeLast(trackSteps[1]);
    return tracks[1];
}

void endStartUpLoads()
{
    if (!preloading)
        return;
    loader.join();
    for (std::thread& worker : workers)
        worker.join();
    workers.clear();
    for (Picture& picture : pictures) {
        picture.ownPixels = {};
        picture.levels = {};
    }
    // The pixels and levels came from the threads' own heaps, which keep what is freed; the demo plays on
    // without it.
    malloc_trim(0);
}
