// The timeline's state put in a known place for one test: recognisable texture names, fresh flags, a
// clean recorder and test shell.
#pragma once

#include "assets/image.h"
#include "assets/mesh.h"
#include "clock/clock.h"
#include "demo/timeline.h"
#include "frame_log.h"
#include "gl_recorder.h"
#include "test_shell.h"

#include <algorithm>

constexpr unsigned slotTexture(int slot) { return 100 + slot; }
constexpr unsigned stripTexture(int strip) { return 1000 + strip; }
constexpr unsigned pictureTexture(int picture) { return 2000 + picture; }
constexpr unsigned overlayTexture = 3000;

inline void resetTimeline()
{
    glRecorderReset();
    resetTestShell();
    for (int i = 0; i < textureSlotCount; ++i)
        textureSlots[i] = i < 8 ? slotTexture(i) : 0;
    for (int k = 0; k < wordStripCount; ++k)
        wordStrips[k] = stripTexture(k);
    for (int p = 0; p < pictureCount; ++p)
        pictureTextures[p] = pictureTexture(p);
    screenTexture = overlayTexture;
    partOneActive = 1;
    switchPending = 1;
    floatWordX = floatWordY = floatWordVelX = floatWordVelY = floatWordSpawnTime = 0;
    pictureIndex = 1;
    pictureCycleStart = 0;
    pictureZoom = 0;
    demoTime.store(0);
}

// Starts the frame log afresh at the given clock value; the GL state the recorder keeps stays.
inline void atTime(float time)
{
    startFrameLog();
    demoTime.store(time);
}

// Four vertices, two faces; the deformed copy starts as the rest shape, as two loads of one entry give.
struct TinyMesh {
    float rest[12] = {1, 2, 3, -1, 0.5f, 2, 0, 0, -4, 2, -2, 1};
    float deformed[12];
    MeshFace restFaces[2] = {{{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}}, {{{2, 0, 0}, {1, 0, 0}, {3, 0, 0}}}};
    MeshFace deformedFaces[2];

    TinyMesh()
    {
        std::copy(rest, rest + 12, deformed);
        std::copy(restFaces, restFaces + 2, deformedFaces);
        meshTable[envMeshRest] = Mesh{2, 4, rest, restFaces};
        meshTable[envMeshDeformed] = Mesh{2, 4, deformed, deformedFaces};
        const float normals[4][3] = {{0, 0, 1}, {1, 0, 0}, {0.3f, 0, 0}, {0, 1, 0}};
        for (int i = 0; i < 4; ++i)
            std::copy(normals[i], normals[i] + 3, vertexNormals[i]);
    }
};
