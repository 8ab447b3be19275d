// What the demo loads, and into which slot: part one's textures, part two's pictures and word strips, and
// the meshes.
#include "assets/arena.h"
#include "assets/image.h"
#include "assets/mesh.h"
#include "demo/timeline.h"

#include <cstdio>

Image wordsImage{};
Image pictureImages[pictureCount]{};
Image screenImage{};
uint32_t pictureTextures[pictureCount]{};
uint32_t wordStrips[wordStripCount]{};
uint32_t screenTexture = 0;

static const char* const partOneTextureEntries[] = {
    "SHIP.JPG", "CITY.JPG", "ENV.JPG", "ENV1.JPG", "ENV2.JPG", "ENV3.JPG", "ENV4.JPG", "ENV5.JPG",
};

// Slots 3 and 4 are two independent copies of one entry: 3 keeps the rest shape, 4 is deformed.
static const char* const meshEntries[] = {"SHIP.HJB", "CITY01.HJB", "DDD.HJB", "FL.HJB", "FL.HJB"};

constexpr int32_t wordStripWidth = 512;
constexpr int32_t wordStripHeight = 54;

void loadPartOneTextures()
{
    // One work record, reused: each picture's pixels go back to the arena once they are uploaded.
    Image work{};
    int slot = 0;
    for (const char* entry : partOneTextureEntries) {
        loadImage(entry, &work);
        textureSlots[slot++] = createTexture(&work);
        arenaUndoLast();
    }
}

// Nothing here goes back to the arena: part two's pictures keep their pixels for the whole run.
void loadPartTwoAssets()
{
    loadImage("WORDS.JPG", &wordsImage);
    for (int i = 0; i < pictureCount; ++i) {
        char entry[16];
        std::snprintf(entry, sizeof entry, "PIC%02d.JPG", i);
        loadImage(entry, &pictureImages[i]);
    }
    for (int i = 0; i < pictureCount; ++i)
        pictureTextures[i] = createTexture(&pictureImages[i]);
    loadImage("screen.JPG", &screenImage);
    // The strips are stacked top to bottom in a sheet 512 pixels wide, 54 rows each.
    sliceSheet(&wordsImage, "WORDS.JPG", wordStripWidth, wordStripHeight, wordStripCount, wordStrips);
    screenTexture = createTexture(&screenImage);
}

void loadDemoMeshes()
{
    int slot = 0;
    for (const char* entry : meshEntries)
        loadMesh(entry, slot++);
    computeVertexNormals(3);
}
