// What the demo's start-up reserves and loads, in the order it loads them. The pack checker reads the same
// tables, so that the tool and the program can never disagree about what a pack must hold.
#pragma once

#include <cstdint>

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
