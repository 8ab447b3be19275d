// The demo's start-up: its table of load steps run into the demo's records and slots, in order or, where
// the program started them before the window, taken from the threads that run them ahead.
#include "assets/image.h"
#include "assets/load_steps.h"
#include "assets/mesh.h"
#include "clock/music.h"
#include "demo/demo.h"
#include "demo/manifest.h"
#include "demo/timeline.h"
#include "game/game.h"
#include "render/quads.h"
#include "shell/shell.h"

#include <GL/gl.h>

#include <array>

Image wordsImage{};
Image pictureImages[pictureCount]{};
Image screenImage{};
uint32_t pictureTextures[pictureCount]{};
uint32_t wordStrips[wordStripCount]{};
uint32_t screenTexture = 0;

static_assert(partOneFreedSlots <= textureSlotCount && demoMeshCount <= meshSlotCount);

// One work record, reused: each of part one's pictures goes back to the arena once it is uploaded.
static Image workImage{};

static const auto demoPictures = [] {
    std::array<Image*, demoPictureCount> records{};
    records[workPicture] = &workImage;
    records[wordsPicture] = &wordsImage;
    for (int i = 0; i < pictureCount; ++i)
        records[firstShowPicture + i] = &pictureImages[i];
    records[screenPicture] = &screenImage;
    return records;
}();

static const auto demoTextures = [] {
    std::array<uint32_t*, demoTexturePlaceCount> places{};
    places[loadingTexturePlace] = &loadingTexture;
    for (int32_t slot = 0; slot < demoTextureCount; ++slot)
        places[firstSlotPlace + slot] = &textureSlots[slot];
    for (int i = 0; i < pictureCount; ++i)
        places[firstShowTexturePlace + i] = &pictureTextures[i];
    places[wordStripsPlace] = wordStrips;
    places[screenTexturePlace] = &screenTexture;
    return places;
}();

static const StartUp demoStartUp{demoStartUpSteps.steps, demoStartUpSteps.count, demoPictures.data(),
                                 demoTextures.data()};

static void act(DemoStartUpAction action)
{
    switch (action) {
    case clearForLoadingPicture:
        glClearColor(0, 0, 0, 0);
        glEnable(GL_TEXTURE_2D);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        loadFrameProjection();
        break;
    case drawLoadingPicture:
        drawSprite(0, 0, 1.0f, 640, 480, loadingTexture);
        break;
    case presentLoadingPicture:
        // Stays on screen, unchanged, until the first frame: nothing is drawn while the rest loads.
        presentFrame();
        break;
    case endLoadingPicture:
        glDeleteTextures(1, &loadingTexture);
        loadingTexture = 0;
        sphereQuadric = gluNewQuadric();
        gluQuadricTexture(sphereQuadric, GL_TRUE);
        break;
    case openMusicOutput:
        initMusic();
        break;
    }
}

void startDemoPreload()
{
    // Where the sound library may lie beside the program the probe decides the mode, and only the demo's
    // start-up may load ahead.
    if (!optionalLibraryFileBeside())
        startLoadsAhead(demoStartUp);
}

void loadDemoAssets()
{
    for (int32_t index = 0; index < demoStartUp.stepCount; ++index) {
        const LoadStep& step = demoStartUp.steps[index];
        EntryBytes bytes = loadStep(demoStartUp, index);
        if (step.kind == LoadKind::action)
            act(DemoStartUpAction(step.target));
        else if (isEntryStep(step))
            createStream(step.target, bytes);
    }
    endLoads();
}
