/*
 * Sets text with FreeType and lays it over pictures. layOut is the one walk over a string:
 * textWidth runs it without rendering and drawText with it, so measuring and painting advance the
 * pen by the same rules. Faces come from a cache kept for each thread, through openFace. Painted
 * text lands in a mask canvas, which the last functions tint and merge into a picture.
 */
#include "lettering.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

// One library and one face per style for the life of the thread; FreeType keeps no other state of ours.
// Each thread that letters has its own, since FreeType objects may not be shared between threads.
struct FontCache {
    FT_Library library = nullptr;
    std::map<FontStyle, FT_Face> faces;
    ~FontCache()
    {
        // Closing the library also frees the faces opened from it, so the map needs no cleanup of
        // its own.
        if (library)
            FT_Done_FreeType(library);
    }
};

FontCache& fontCache()
{
    thread_local FontCache cache;
    return cache;
}

FT_Face openFace(const TextStyle& style)
{
    FontCache& cache = fontCache();
    if (!cache.library && FT_Init_FreeType(&cache.library) != 0)
        return nullptr;
    auto found = cache.faces.find(style.font);
    FT_Face face = nullptr;
    if (found != cache.faces.end()) {
        face = found->second;
    } else {
        if (FT_New_Face(cache.library, fontPath(style.font).c_str(), 0, &face) != 0)
            return nullptr;
        cache.faces[style.font] = face;
    }
    // One face serves every size of its style, so the size is set on each call, cached face or
    // not. A face returned earlier for the same font changes size with it.
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(style.pixelSize));
    return face;
}

// Decodes UTF-8 into code points; the texts are our own, so a malformed byte just stands for itself.
std::vector<uint32_t> codePoints(const std::string& text)
{
    std::vector<uint32_t> out;
    for (size_t i = 0; i < text.size();) {
        uint8_t c = uint8_t(text[i]);
        // The lead byte tells how many bytes follow. C3 A9 has one: C3 & 1F is 3, then 3 << 6 | 29
        // gives E9, the letter é.
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        uint32_t cp = extra == 0 ? c : (c & (0x3F >> extra));
        // A sequence cut off by the end of the text reads no further bytes, which keeps text[i +
        // k] inside the string.
        if (i + extra >= text.size())
            extra = 0;
        for (int k = 1; k <= extra; ++k)
            cp = (cp << 6) | (uint8_t(text[i + k]) & 0x3F);
        out.push_back(cp);
        i += size_t(extra) + 1;
    }
    return out;
}

// Walks the glyphs of text, calling visit with each rendered glyph and its pen position.
template <typename Visit>
bool layOut(const std::string& text, const TextStyle& style, bool render, float& width, Visit visit)
{
    FT_Face face = openFace(style);
    if (!face)
        return false;
    float pen = 0;
    FT_UInt previous = 0;
    for (uint32_t cp : codePoints(text)) {
        FT_UInt glyph = FT_Get_Char_Index(face, cp);
        // Index 0 is both the start value and FreeType's missing glyph, so no kerning is looked up
        // next to either.
        if (previous && glyph && FT_HAS_KERNING(face)) {
            FT_Vector kern;
            FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &kern);
            // FreeType counts in 64ths of a pixel: a kerning of -96 moves the pen back by 1.5
            // pixels.
            pen += float(kern.x) / 64.0f;
        }
        // A glyph that fails to load is left out without moving the pen, and the rest of the text
        // is still set.
        if (FT_Load_Glyph(face, glyph, render ? FT_LOAD_RENDER : FT_LOAD_DEFAULT) != 0)
            continue;
        if (render)
            visit(face->glyph, pen);
        pen += float(face->glyph->advance.x) / 64.0f + style.tracking;
        previous = glyph;
    }
    // Takes off the tracking added after the last glyph: three advances of 10 with tracking 2
    // bring the pen to 36, and the width is 34.
    width = pen - style.tracking;
    return true;
}

}  // namespace

std::string fontPath(FontStyle font)
{
    const std::string dir = "/usr/share/fonts/truetype/dejavu/";
    switch (font) {
    case FontStyle::sans: return dir + "DejaVuSans.ttf";
    case FontStyle::sansBold: return dir + "DejaVuSans-Bold.ttf";
    case FontStyle::sansLight: return dir + "DejaVuSans-ExtraLight.ttf";
    case FontStyle::serifItalic: return dir + "DejaVuSerif-Italic.ttf";
    case FontStyle::mono: return dir + "DejaVuSansMono-Bold.ttf";
    case FontStyle::condensedBold: return dir + "DejaVuSansCondensed-Bold.ttf";
    }
    return dir + "DejaVuSans.ttf";
}

float textWidth(const std::string& text, const TextStyle& style)
{
    float width = 0;
    layOut(text, style, false, width, [](FT_GlyphSlot, float) {});
    return width;
}

float textAscent(const TextStyle& style)
{
    FT_Face face = openFace(style);
    return face ? float(face->size->metrics.ascender) / 64.0f : float(style.pixelSize);
}

bool drawText(Canvas& mask, const std::string& text, const TextStyle& style, float x, float y)
{
    float width = 0;
    // The origin and each pen position are rounded separately, so the spacing between letters does
    // not depend on where the text starts.
    int baseX = int(std::lround(x)), baseY = int(std::lround(y));
    return layOut(text, style, true, width, [&](FT_GlyphSlot slot, float pen) {
        const FT_Bitmap& bitmap = slot->bitmap;
        int left = baseX + int(std::lround(pen)) + slot->bitmap_left;
        // bitmap_top counts upwards from the baseline while canvas rows count downwards, hence the
        // subtraction.
        int top = baseY - slot->bitmap_top;
        for (unsigned row = 0; row < bitmap.rows; ++row)
            for (unsigned col = 0; col < bitmap.width; ++col) {
                int px = left + int(col), py = top + int(row);
                if (px < 0 || py < 0 || px >= mask.width || py >= mask.height)
                    continue;
                // pitch is the distance in bytes between rows and can exceed the width.
                float a = float(bitmap.buffer[row * unsigned(bitmap.pitch) + col]) / 255.0f;
                Colour& c = at(mask, px, py);
                c.r = c.g = c.b = std::min(1.0f, c.r + a);
            }
    });
}

bool drawTextCentred(Canvas& mask, const std::string& text, const TextStyle& style, float centreX, float baselineY)
{
    // The string is walked twice, once to measure and once to paint. Without a font the width is 0
    // and drawText returns the failure.
    return drawText(mask, text, style, centreX - textWidth(text, style) * 0.5f, baselineY);
}

void compositeMask(Canvas& dst, const Canvas& mask, Colour colour, float opacity)
{
    // Pixels are paired by index, so the mask must be the same size as dst. Only its red channel
    // is read, as drawText writes all three alike.
    for (size_t i = 0; i < dst.pixels.size(); ++i) {
        float a = clamp01(mask.pixels[i].r * opacity);
        dst.pixels[i] = mix(dst.pixels[i], colour, a);
    }
}

void addMask(Canvas& dst, const Canvas& mask, Colour colour)
{
    for (size_t i = 0; i < dst.pixels.size(); ++i)
        dst.pixels[i] = add(dst.pixels[i], scale(colour, mask.pixels[i].r));
}

void addGlowingText(Canvas& dst, const Canvas& mask, int glowRadius, Colour glow, Colour letters)
{
    // The blur works on a copy because the sharp mask is needed again. The letters go on last, so
    // that the glow does not tint them where they cover fully.
    Canvas halo = mask;
    blurCanvas(halo, glowRadius);
    addMask(dst, halo, glow);
    compositeMask(dst, mask, letters);
}
