// Where the 640x480 picture lands on a drawable of any size: the largest 4:3 rectangle that fits, centred,
// with black bars beside or above it. The live window, full screen or not, and the offline renderer frame
// it the same way, and the pointer comes back into picture pixels through the same rectangle, so frame code
// only ever sees the 640x480 picture.
#pragma once

#include "shell/shell.h"

#include <cstdint>

struct PictureRect {
    int32_t x, y;           // top-left corner, in drawable pixels from the drawable's top-left corner
    int32_t width, height;
};

// Exactly 4:3 where whole pixels allow it, else as near as they allow.
PictureRect pictureRect(int32_t drawableWidth, int32_t drawableHeight);

// A window point as picture pixels from the picture's top-left corner (y down): the picture pixel under the
// point's centre. Over the bars the result lies outside 0..639 x 0..479.
void windowToPicture(const WindowGeometry& geometry, int32_t& x, int32_t& y);

// The drawable the frames go to. Sets the viewport to the picture and confines drawing and clearing to it
// with the scissor. Until the first call the drawable is 640x480.
void setPictureDrawable(int32_t width, int32_t height);
void setPictureViewport();  // the picture's viewport again, for frame code that sets its own
void clearPictureBars();    // black outside the picture; before each frame, as bars may hold anything

// The picture of the last frame shown, kept for a window whose pixels the window system lost (another
// window covered it, with no compositor to keep them) while no frames are drawn.
void keepShownPicture();  // before the swap that shows the picture: reads it back from the back buffer
// The kept picture across the whole picture, scaled to its present size, leaving every GL state as it
// was; false when none is kept (no frame shown yet, or a driver older than GL 2.0).
bool drawKeptPicture();
