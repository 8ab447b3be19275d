// What the demo loads, and into which slot: part one's textures, part two's pictures and word strips, and
// the meshes.
#include "assets/image.h"
#include "assets/mesh.h"
#include "demo/start_up.h"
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
        StartUpPicture picture = StartUpPicture(firstPartOnePicture + slot);
        takeImage(picture, &work);
        textureSlots[slot] = takeTexture(picture, &work);
        giveImageBack(picture, &work);
    }
}

// Nothing here goes back to the arena: part two's pictures keep their pixels for the whole run.
void loadPartTwoAssets()
{
    takeImage(wordsPicture, &wordsImage);
    for (int i = 0; i < pictureCount; ++i)
        takeImage(StartUpPicture(firstShowPicture + i), &pictureImages[i]);
    for (int i = 0; i < pictureCount; ++i)
        pictureTextures[i] = takeTexture(StartUpPicture(firstShowPicture + i), &pictureImages[i]);
    takeImage(screenPicture, &screenImage);
    takeSheet(&wordsImage, wordStrips);
    screenTexture = takeTexture(screenPicture, &screenImage);
}

void loadDemoMeshes()
{
    for (int32_t slot = 0; slot < demoMeshCount; ++slot)
        takeMesh(slot);
    takeNormals();
}
