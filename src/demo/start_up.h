// Inside the demo's start-up: each of its loads, done where the start-up asks for it, or taken from the
// threads that startDemoPreload ran ahead, which did the same loads in the same order and held their
// messages. A taken load shows its messages where the start-up asks for it, so they come where they came
// without the threads. Main thread only, in the start-up's order.
#pragma once

#include "assets/image.h"
#include "clock/music.h"
#include "demo/manifest.h"

#include <cstdint>
#include <iterator>

// The start-up's pictures in the order it loads them.
enum StartUpPicture : int32_t {
    loadingPicture,
    firstPartOnePicture,
    wordsPicture = firstPartOnePicture + demoTextureCount,
    firstShowPicture,
    screenPicture = firstShowPicture + int32_t(std::size(pictureEntries)),
    startUpPictureCount,
};

bool demoPreloaded();  // startDemoPreload runs the start-up's loads ahead
const char* startUpPictureEntry(StartUpPicture picture);
// Pictures whose pixels go back to the arena as soon as their texture is made.
constexpr bool givenBackAtOnce(StartUpPicture picture)
{
    return picture < wordsPicture;
}

void takePack();                                            // initJpegDecoder, initArena, loadPack
void takeImage(StartUpPicture picture, Image* image);       // loadImage
uint32_t takeTexture(StartUpPicture picture, const Image* image);  // createTexture
void giveImageBack(StartUpPicture picture, const Image* image);    // arenaUndoLast
void takeSheet(const Image* sheet, uint32_t* strips);       // sliceSheet of the word strips
void takeMesh(int32_t slot);                                // loadMesh
void takeNormals();                                         // computeVertexNormals of the rest shape
TrackBytes takeFirstTrack();                                // extractFirstTrack
TrackBytes takeSecondTrack();                               // extractSecondTrack
void endStartUpLoads();                                     // once all are taken
