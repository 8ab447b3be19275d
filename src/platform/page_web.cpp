/*
 * Looks the handler up by name on Module at each message, passing the texts as JavaScript strings.
 */
#include "platform/page.h"

#include <emscripten.h>

// A null second becomes undefined, where UTF8ToString alone would give an empty text.
EM_JS(void, callPage, (const char* named, const char* first, const char* second), {
    const name = UTF8ToString(named);
    if (Module[name])
        Module[name](UTF8ToString(first), second ? UTF8ToString(second) : undefined);
});

void tellPage(const char* function, const char* first, const char* second)
{
    callPage(function, first, second);
}
