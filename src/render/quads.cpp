#include "render/quads.h"

void drawQuad(const QuadSpec*, uint32_t) {}

void drawSprite(float, float, float, float, float, uint32_t) {}

void drawFade(float, float, float, int32_t) {}

void drawRotatedSprite(float, float, float, float, float, uint32_t) {}
