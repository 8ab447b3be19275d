// How the program's main thread goes on once it has started: its loop and its end. On the desktop the loop
// is a loop of its own that ends the process (main_loop_native.cpp); a browser calls the page's program
// once for every frame it draws and runs its own event loop in between (main_loop_web.cpp).
#pragma once

// Calls step until it returns false, then end, and ends the program with the status end returns. A step
// that has nothing to draw waits for the window system's next event itself, where the platform lets it.
[[noreturn]] void runMainLoop(bool (*step)(), int (*end)());

// Ends the program at once with status, without static destructors: the threads and the audio output that
// still run must not see the state they read torn down under them. Standard output and error are flushed.
[[noreturn]] void endProgram(int status);

// Whether the program may start threads beside its main one (the start-up's loaders): a page runs on the
// browser's one thread.
bool platformHasThreads();
