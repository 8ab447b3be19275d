// Textures from decoded pictures, apart from the decoding so that programs that only read pictures need
// no GL.
#include "assets/image.h"

#include "shell/shell.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstddef>
#include <cstdio>

uint32_t textureSlots[textureSlotCount];

static GLuint newTexture()
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // Plain GL_LINEAR minification although mipmaps are built: the pictures are drawn near their own size.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    return name;
}

uint32_t createTexture(const Image* image)
{
    GLuint name = newTexture();
    // GLU scales any size to powers of two; a 0 x 0 picture is refused by GLU without reading pixels.
    gluBuild2DMipmaps(GL_TEXTURE_2D, 4, image->width, image->height, GL_RGBA, GL_UNSIGNED_BYTE, image->pixels);
    return name;
}

TextureLevels buildTextureLevels(const Image* image)
{
    GLuint name = createTexture(image);
    TextureLevels levels;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (GLint level = 0;; ++level) {
        GLint width = 0, height = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &height);
        if (width <= 0 || height <= 0)
            break;
        TextureLevel& stored = levels.emplace_back(TextureLevel{width, height, {}});
        stored.pixels.resize(size_t(width) * height * 4);
        glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, stored.pixels.data());
    }
    glDeleteTextures(1, &name);
    return levels;
}

uint32_t createTextureFromLevels(const TextureLevels& levels)
{
    GLuint name = newTexture();
    // The calls gluBuild2DMipmaps makes once it has the levels: 4 components, rows back to back.
    for (size_t level = 0; level < levels.size(); ++level)
        glTexImage2D(GL_TEXTURE_2D, GLint(level), 4, levels[level].width, levels[level].height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, levels[level].pixels.data());
    return name;
}

void sliceSheet(const Image* sheet, const char* name, int32_t tileWidth, int32_t tileHeight, int32_t count,
                uint32_t* names, const TextureLevels* tileLevels)
{
    for (int32_t k = 0; k < count; ++k)
        names[k] = 0;
    if (!sheetHoldsTiles(sheet, tileWidth, tileHeight, count)) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "%s: a sheet of %d tiles of %d x %d must be %d pixels wide and %lld tall at least; it is "
                      "%d x %d, so no tile is made",
                      name, count, tileWidth, tileHeight, tileWidth, static_cast<long long>(count) * tileHeight,
                      sheet->width, sheet->height);
        showMessage(programName, text);
        return;
    }
    Image tile{tileWidth, tileHeight, sheet->pixels};
    for (int32_t k = 0; k < count; ++k) {
        names[k] = tileLevels ? createTextureFromLevels(tileLevels[k]) : createTexture(&tile);
        tile.pixels += size_t(tileWidth) * tileHeight * 4;
    }
}

void deleteTextureSlots(int32_t count)
{
    glDeleteTextures(count, textureSlots);
}
