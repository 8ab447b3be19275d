// glibc's malloc_trim, which the demo's start-up calls to hand freed heap back to the system. Emscripten's
// C library has none; the page's heap never shrinks, so the page's own does nothing.
#pragma once

#include <cstddef>

extern "C" int malloc_trim(size_t pad);
