// The demo timeline: start-up and the per-frame dispatch that the shell calls.
#pragma once

// Before the window, where the program can: starts the start-up's loads that need neither the GL context
// nor the sound device on threads of their own, in their order, with their messages held for initDemo,
// which takes them in the same order. Only where the mode is the demo for certain (no sound library beside
// the program); otherwise initDemo loads as it always does.
void startDemoPreload();
void initDemo();     // once, with the GL context current, before the message loop
void renderFrame();  // once per drawn frame; the shell swaps buffers afterwards
// The demo's frame at demoTime without drawing it, for a player that starts mid-way (the offline renderer):
// the motion that counts frames (the floating word and the random numbers it draws, the picture show's
// cycles), the end of part one and the switch to part two move on exactly as renderFrame moves them. The
// GL state and the breathing mesh that a drawn frame leaves for the next are not made, so the frame just
// before a drawn one must be drawn too.
void skipFrame();
