#include "demo/demo.h"

void initDemo() {}

void renderFrame() {}
