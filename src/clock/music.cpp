#include "clock/music.h"

std::mutex musicLock;

void initMusic() {}

void loadMusic() {}

void playMusic(int32_t) {}

void stopMusic() {}

float musicPosition() { return 0.0f; }

void musicTick() {}
