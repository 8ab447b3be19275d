// Textures. ES keeps the images; the layer remembers each level's size, which ES cannot be asked, and reads
// a level back through a framebuffer, ES's only way to read a texture.
#include "platform/gl_webgl2/layer_state.h"

#include <GL/glext.h>

// ES takes a sized internal format where GL 1.1 takes a count of components.
static GLint esInternalFormat(GLint internal, GLenum format)
{
    switch (internal) {
    case 4:
    case GL_RGBA:
    case GL_RGBA8:
        return GL_RGBA8;
    case 3:
    case GL_RGB:
    case GL_RGB8:
        return format == GL_RGB ? GL_RGB8 : GL_RGBA8;
    default:
        return internal;
    }
}

bool boundTextureComplete()
{
    auto found = layer.textures.find(layer.boundTexture);
    if (found == layer.textures.end() || found->second.levels.empty())
        return false;
    const LayerTexture& texture = found->second;
    int32_t width = texture.levels[0][0], height = texture.levels[0][1];
    if (width <= 0 || height <= 0)
        return false;
    if (texture.minFilter == GL_NEAREST || texture.minFilter == GL_LINEAR)
        return true;
    // Mipmapped: every level down to 1 x 1, each half the one above.
    for (size_t level = 1;; ++level) {
        if (width == 1 && height == 1)
            return true;
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
        if (level >= texture.levels.size() || texture.levels[level] != std::array<int32_t, 2>{width, height})
            return false;
    }
}

extern "C" {

void glGenTextures(GLsizei n, GLuint* names) { gles.GenTextures(n, names); }

void glDeleteTextures(GLsizei n, const GLuint* names)
{
    for (GLsizei i = 0; i < n; ++i) {
        if (names[i] == 0)
            continue;  // GL ignores the default texture's name
        layer.textures.erase(names[i]);
        if (names[i] == layer.boundTexture)
            layer.boundTexture = 0;
    }
    gles.DeleteTextures(n, names);
}

void glBindTexture(GLenum target, GLuint name)
{
    if (target == GL_TEXTURE_2D)
        layer.boundTexture = name;
    gles.BindTexture(target, name);
}

void glTexParameteri(GLenum target, GLenum pname, GLint value)
{
    if (target == GL_TEXTURE_2D && pname == GL_TEXTURE_MIN_FILTER)
        layer.textures[layer.boundTexture].minFilter = value;
    // GL 1.1's GL_CLAMP samples the border; ES has none, and its edge clamp is the nearest match.
    if (value == GL_CLAMP && (pname == GL_TEXTURE_WRAP_S || pname == GL_TEXTURE_WRAP_T))
        value = GL_CLAMP_TO_EDGE;
    gles.TexParameteri(target, pname, value);
}
void glTexParameterf(GLenum target, GLenum pname, GLfloat value) { glTexParameteri(target, pname, GLint(value)); }

void glTexImage2D(GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border, GLenum format,
                  GLenum type, const void* pixels)
{
    if (target != GL_TEXTURE_2D || level < 0 || level > 31 || w < 0 || h < 0 || border != 0) {
        layerError(GL_INVALID_VALUE);
        return;
    }
    gles.TexImage2D(target, level, esInternalFormat(internal, format), w, h, 0, format, type, pixels);
    std::vector<std::array<int32_t, 2>>& sizes = layer.textures[layer.boundTexture].levels;
    if (sizes.size() <= size_t(level))
        sizes.resize(size_t(level) + 1, {0, 0});
    sizes[size_t(level)] = {w, h};
}

void glCopyTexSubImage2D(GLenum target, GLint level, GLint xOffset, GLint yOffset, GLint x, GLint y, GLsizei w,
                         GLsizei h)
{
    gles.CopyTexSubImage2D(target, level, xOffset, yOffset, x, y, w, h);
}

// The environments the frame code uses; ES has none, the layer's shader does them.
void glTexEnvi(GLenum target, GLenum pname, GLint value)
{
    if (target != GL_TEXTURE_ENV || pname != GL_TEXTURE_ENV_MODE || (value != GL_MODULATE && value != GL_REPLACE)) {
        layerError(GL_INVALID_ENUM);
        return;
    }
    layer.textureEnvironment = GLenum(value);
}

void glGetTexLevelParameteriv(GLenum, GLint level, GLenum pname, GLint* value)
{
    *value = 0;
    auto found = layer.textures.find(layer.boundTexture);
    if (found == layer.textures.end() || level < 0 || size_t(level) >= found->second.levels.size())
        return;
    const std::array<int32_t, 2>& size = found->second.levels[size_t(level)];
    if (pname == GL_TEXTURE_WIDTH)
        *value = size[0];
    else if (pname == GL_TEXTURE_HEIGHT)
        *value = size[1];
    else if (pname == GL_TEXTURE_COMPONENTS)
        *value = 4;
}

void glGetTexImage(GLenum target, GLint level, GLenum format, GLenum type, void* pixels)
{
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(target, level, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(target, level, GL_TEXTURE_HEIGHT, &height);
    if (width <= 0 || height <= 0)
        return;
    GLint drawn = 0;
    gles.GetIntegerv(GL_FRAMEBUFFER_BINDING, &drawn);
    gles.BindFramebuffer(GL_FRAMEBUFFER, layer.readFramebuffer);
    gles.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, layer.boundTexture, level);
    // Row 0 of the attached level is the first row uploaded, as glGetTexImage returns it.
    gles.ReadPixels(0, 0, width, height, format, type, pixels);
    gles.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    gles.BindFramebuffer(GL_FRAMEBUFFER, GLuint(drawn));
}

}  // extern "C"
