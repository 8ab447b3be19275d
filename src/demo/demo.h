// The demo timeline: start-up and the per-frame dispatch that the shell calls.
#pragma once

void initDemo();     // once, with the GL context current, before the message loop
void renderFrame();  // once per drawn frame; the shell swaps buffers afterwards
