// What the demo loads, and into which slot: part one's textures, part two's pictures and word strips, and
// the meshes.
#include "assets/arena.h"
#include "assets/image.h"
#include "assets/mesh.h"
#include "demo/timeline.h"
#include "shell/shell.h"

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

// The word sheet is 512 pixels wide with its strips stacked top to bottom, 54 rows each. A sheet of another
// shape would have the strips read past its pixels, so it is refused and the strips stay empty.
static void cutWordStrips()
{
    if (wordsImage.width != wordStripWidth || wordsImage.height < wordStripCount * wordStripHeight) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "WORDS.JPG is %dx%d; the word sheet must be %d pixels wide and at least %d rows tall. "
                      "The words are left out.",
                      wordsImage.width, wordsImage.height, wordStripWidth, wordStripCount * wordStripHeight);
        showMessage("afterglow", text);
        return;
    }
    Image strip = wordsImage;
    strip.width = wordStripWidth;
    strip.height = wordStripHeight;
    for (int k = 0; k < wordStripCount; ++k) {
        wordStrips[k] = createTexture(&strip);
        strip.pixels += wordStripWidth * wordStripHeight * 4;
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
    cutWordStrips();
    screenTexture = createTexture(&screenImage);
}

void loadDemoMeshes()
{
    int slot = 0;
    for (const char* entry : meshEntries)
        loadMesh(entry, slot++);
    computeVertexNormals(3);
}
