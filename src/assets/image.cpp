#include "assets/image.h"

uint32_t textureSlots[textureSlotCount];

void initJpegDecoder() {}

void loadImage(const char*, Image* image) { *image = Image{0, 0, nullptr}; }

uint32_t createTexture(const Image*) { return 0; }

void showError(const char*, int32_t) {}

void deleteTextureSlots(int32_t) {}
