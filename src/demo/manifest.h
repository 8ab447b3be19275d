// What the demo's start-up reserves and loads, and its one table of load steps, in the order it loads
// them. The pack checker counts the same table, so that the tool and the program can never disagree about
// what a pack must hold.
#pragma once

#include "assets/load_steps.h"
#include "clock/music.h"

#include <cstdint>
#include <iterator>

constexpr int32_t demoArenaSize = 23000000;

inline constexpr const char* loadingPictureEntry = "LOADING.JPG";
// Part one's texture slots, each named after its entry.
enum DemoTexture : int32_t {
    shipTexture,
    cityTexture,
    envTexture,
    env1Texture,
    env2Texture,
    env3Texture,
    env4Texture,  // no scene draws it
    env5Texture,
    demoTextureCount,
};
inline constexpr const char* partOneTextureEntries[demoTextureCount] = {
    "SHIP.JPG", "CITY.JPG", "ENV.JPG", "ENV1.JPG", "ENV2.JPG", "ENV3.JPG", "ENV4.JPG", "ENV5.JPG",
};
// The part switch deletes part one's textures and the two slots after them, which are never written and
// hold 0, a name GL ignores.
constexpr int32_t partOneFreedSlots = demoTextureCount + 2;
inline constexpr const char* wordsEntry = "WORDS.JPG";
inline constexpr const char* pictureEntries[] = {
    "PIC00.JPG", "PIC01.JPG", "PIC02.JPG", "PIC03.JPG", "PIC04.JPG", "PIC05.JPG", "PIC06.JPG",
    "PIC07.JPG", "PIC08.JPG", "PIC09.JPG", "PIC10.JPG", "PIC11.JPG", "PIC12.JPG",
};
constexpr int32_t showPictureCount = int32_t(std::size(pictureEntries));
inline constexpr const char* screenEntry = "screen.JPG";
// The word strips are stacked top to bottom in one sheet.
constexpr int32_t wordStripWidth = 512;
constexpr int32_t wordStripHeight = 54;
constexpr int32_t wordStripCount = 25;
// The mesh slots. The environment-mapped mesh is two independent copies of one entry: one keeps the rest
// shape, with the vertex normals, the other is deformed from it every frame.
enum DemoMesh : int32_t {
    shipMesh,
    cityMesh,
    dddMesh,
    envMeshRest,
    envMeshDeformed,
    demoMeshCount,
};
inline constexpr const char* meshEntries[demoMeshCount] = {"SHIP.HJB", "CITY01.HJB", "DDD.HJB", "FL.HJB", "FL.HJB"};

// The start-up's picture records: part one's pictures go through one work record, each given back to the
// arena once its texture is made; part two's keep theirs.
enum DemoPicture : int32_t {
    workPicture,
    wordsPicture,
    firstShowPicture,
    screenPicture = firstShowPicture + showPictureCount,
    demoPictureCount,
};
// Where the start-up's textures go.
enum DemoTexturePlace : int32_t {
    loadingTexturePlace,
    firstSlotPlace,                                               // textureSlots, by DemoTexture
    firstShowTexturePlace = firstSlotPlace + demoTextureCount,    // pictureTextures
    wordStripsPlace = firstShowTexturePlace + showPictureCount,   // wordStrips, all of them
    screenTexturePlace,
    demoTexturePlaceCount,
};
// The start-up's steps that load nothing.
enum DemoStartUpAction : int32_t {
    clearForLoadingPicture,  // the screen cleared and the frame's projection set
    drawLoadingPicture,
    presentLoadingPicture,   // it stays on screen, unchanged, until the first frame
    endLoadingPicture,       // its texture deleted, and the spheres' quadric made
    openMusicOutput,         // initMusic
};

constexpr LoadTable<71> demoStartUpTable()
{
    LoadTable<71> table;
    table.add(packStep(demoArenaSize));
    table.add(pictureStep(loadingPictureEntry, workPicture));
    table.add(actionStep(clearForLoadingPicture));
    table.add(textureStep(workPicture, loadingTexturePlace));
    table.add(actionStep(drawLoadingPicture));
    table.add(giveBackStep(workPicture));
    table.add(actionStep(presentLoadingPicture));
    for (int32_t slot = 0; slot < demoTextureCount; ++slot) {
        table.add(pictureStep(partOneTextureEntries[slot], workPicture));
        table.add(textureStep(workPicture, firstSlotPlace + slot));
        table.add(giveBackStep(workPicture));
    }
    table.add(pictureStep(wordsEntry, wordsPicture));
    for (int32_t i = 0; i < showPictureCount; ++i)
        table.add(pictureStep(pictureEntries[i], firstShowPicture + i));
    for (int32_t i = 0; i < showPictureCount; ++i)
        table.add(textureStep(firstShowPicture + i, firstShowTexturePlace + i));
    table.add(pictureStep(screenEntry, screenPicture));
    table.add(sheetStep(wordsEntry, wordsPicture, wordStripsPlace, wordStripWidth, wordStripHeight, wordStripCount));
    table.add(textureStep(screenPicture, screenTexturePlace));
    for (int32_t slot = 0; slot < demoMeshCount; ++slot)
        table.add(meshStep(meshEntries[slot], slot));
    table.add(normalsStep(envMeshRest));
    table.add(actionStep(endLoadingPicture));
    table.add(actionStep(openMusicOutput));
    // Part one's track is the last extraction into scratchBuffer, which it plays from.
    table.add(firstTrackStep);
    table.add(secondTrackStep);
    return table;
}
inline constexpr LoadTable<71> demoStartUpSteps = demoStartUpTable();
static_assert(runsAhead(demoStartUpSteps, demoPictureCount));
