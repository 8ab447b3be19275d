/*
 * Decodes through two SDL surfaces: the one SDL's reader makes, then a copy converted to RGBA32,
 * whose rows are packed into the caller's vector. Each surface is freed once the next step no
 * longer needs it.
 */
#include "platform/bmp_decode.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include <SDL.h>

bool decodeBmpRgba(const uint8_t* bytes, size_t size, int32_t& width, int32_t& height, std::vector<uint8_t>& rgba,
                   std::string& error)
{
    // SDL takes the length as an int, hence the clamp; the final 1 has SDL close the memory
    // reader, on failure too.
    SDL_Surface* loaded = SDL_LoadBMP_RW(SDL_RWFromConstMem(bytes, int(std::min<size_t>(size, INT32_MAX))), 1);
    if (!loaded)
        return error = SDL_GetError(), false;
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!converted)
        return error = SDL_GetError(), false;
    width = converted->w;
    height = converted->h;
    const size_t rowBytes = size_t(width) * 4;
    rgba.resize(rowBytes * size_t(height));
    SDL_LockSurface(converted);
    // A surface's pitch may be larger than width * 4, so each row is copied by itself.
    for (int y = 0; y < height; ++y)
        std::memcpy(rgba.data() + size_t(y) * rowBytes,
                    static_cast<const uint8_t*>(converted->pixels) + size_t(y) * size_t(converted->pitch), rowBytes);
    SDL_UnlockSurface(converted);
    SDL_FreeSurface(converted);
    return true;
}
