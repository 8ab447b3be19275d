// Lettering with FreeType and the DejaVu fonts: text is drawn as a coverage mask that the pictures then
// tint, blur into glows and shadows, and composite.
#pragma once

#include <string>

#include "canvas.h"

enum class FontStyle { sans, sansBold, sansLight, serifItalic, mono, condensedBold };

struct TextStyle {
    FontStyle font = FontStyle::sansBold;
    int pixelSize = 32;      // the em height in pixels
    float tracking = 0;      // extra pixels between letters
};

// Path of the DejaVu file behind a style.
std::string fontPath(FontStyle font);
// Width in pixels of text set in that style, and its ascent above the baseline.
float textWidth(const std::string& text, const TextStyle& style);
float textAscent(const TextStyle& style);
// Adds the coverage of text, its baseline starting at (x, y), into the mask (coverage saturates at 1).
// False when the font cannot be opened.
bool drawText(Canvas& mask, const std::string& text, const TextStyle& style, float x, float y);
bool drawTextCentred(Canvas& mask, const std::string& text, const TextStyle& style, float centreX, float baselineY);
// dst = dst * (1 - a) + colour * a, with a the mask's coverage times opacity.
void compositeMask(Canvas& dst, const Canvas& mask, Colour colour, float opacity = 1);
void addMask(Canvas& dst, const Canvas& mask, Colour colour);   // additive
// Lettering with a halo: the mask blurred by glowRadius is added in the glow colour, then the letters
// themselves are laid over it.
void addGlowingText(Canvas& dst, const Canvas& mask, int glowRadius, Colour glow, Colour letters);
