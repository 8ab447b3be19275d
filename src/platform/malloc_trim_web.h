// glibc's malloc_trim, which the demo's start-up calls to hand freed heap back to the system: Emscripten's
// allocator has it too, but its C library's headers do not declare it. The page's build includes this
// before every file.
#pragma once

#include <cstddef>

extern "C" int malloc_trim(size_t pad);
