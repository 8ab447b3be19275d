// What the demo loads, and into which slot: part one's textures, part two's pictures and word strips, and
// the meshes.
#include "assets/arena.h"
#include "assets/image.h"
#include "assets/mesh.h"
#include "demo/timeline.h"

Image wordsImage{};
Image pictureImages[pictureCount]{};
Image screenImage{};
uint32_t pictureTextures[pictureCount]{};
uint32_t wordStrips[wordStripCount]{};
uint32_t screenTexture = 0;

static_assert(partOneFreedSlots <= textureSlotCount && demoMeshCount <= meshSlotCount);

void loadPartOneTextures()
{
    // One work record, reused: each picture's pixels go back to the arena once they are uploaded.
    Image work{};
    for (int32_t slot = 0; slot < demoTextureCount; ++slot) {
        loadImage(partOneTextureEntries[slot], &work);
        textureSlots[slot] = createTexture(&work);
        arenaUndoLast(work.pixels);
    }
}

// Nothing here goes back to the arena: part two's pictures keep their pixels for the whole run.
void loadPartTwoAssets()
{
    loadImage(wordsEntry, &wordsImage);
    for (int i = 0; i < pictureCount; ++i)
        loadImage(pictureEntries[i], &pictureImages[i]);
    for (int i = 0; i < pictureCount; ++i)
        pictureTextures[i] = createTexture(&pictureImages[i]);
    loadImage(screenEntry, &screenImage);
    sliceSheet(&wordsImage, wordsEntry, wordStripWidth, wordStripHeight, wordStripCount, wordStrips);
    screenTexture = createTexture(&screenImage);
}

void loadDemoMeshes()
{
    for (int32_t slot = 0; slot < demoMeshCount; ++slot)
        loadMesh(meshEntries[slot], slot);
    computeVertexNormals(envMeshRest);
}
