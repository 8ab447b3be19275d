// The web page's platform: the program runs as one frame callback of the browser's, on its one thread,
// and talks to the page (web/afterglow.js) through a few functions of the page's Module.
#pragma once

#include <cstdint>

void loadWebGlCalls();  // fills the GLES call table from WebGL 2

// The clock thread's work, done between frames: the ticks that are due by now, once the clock started.
void runDueClockTicks(double nowMilliseconds);

// What the page is told. Each is a function of the page's Module, left out where the page has none.
void pageShowMessage(const char* title, const char* text);
void pageEnded(int status);  // the demo stopped: 0 at its end, 1 after a fatal error
void pageFrameReady(int index);  // the still of that index among those --at asks for is drawn
bool quitRequested();
void playGame();  // the game instead of the demo: the probe finds the sound library built in  // the demo asked to end (postQuit)
