// The demo timeline: start-up and the per-frame dispatch that the shell calls.
#pragma once

void initDemo();     // once, with the GL context current, before the message loop
void renderFrame();  // once per drawn frame; the shell swaps buffers afterwards
// The demo's frame at demoTime without drawing it, for a player that starts mid-way (the offline renderer):
// the motion that counts frames (the floating word and the random numbers it draws, the picture show's
// cycles), the end of part one and the switch to part two move on exactly as renderFrame moves them. The
// GL state and the breathing mesh that a drawn frame leaves for the next are not made, so the frame just
// before a drawn one must be drawn too.
void skipFrame();
