// "WORDS.JPG": 25 strips of 512 x 54, lettered white on black. Part two slides strips 0 to 20 in on the
// music, shows 21 as the opening title and 22 as the end title; 23 floats through part one; 24 is never
// shown. All are drawn additively, and a second pass uses the same strip as a darkening shadow, so the
// background stays pure black and the letters carry a soft glow.
#include <cmath>

#include "content.h"
#include "demo/manifest.h"
#include "lettering.h"

namespace {

constexpr int stripWidth = 512, stripHeight = 54, stripCount = 25;

struct Strip {
    const char* text;
    TextStyle style;
    Colour glow;
};

const TextStyle word{FontStyle::sansBold, 38, 1};
const Colour warm{1.0f, 0.55f, 0.25f}, cool{0.3f, 0.6f, 1.0f};

// Two verses and an ending; strips 6, 9, 10 and 11 are sung in both verses.
const Strip strips[stripCount] = {
    {"all", word, warm},        {"the", word, warm},      {"frames", word, warm},    {"we", word, warm},
    {"drew", word, warm},       {"in light", word, warm}, {"still", word, cool},     {"shine", word, cool},
    {"ring", word, cool},       {"long", word, cool},     {"after", word, cool},     {"dark", word, cool},
    {"all", word, warm},        {"the", word, warm},      {"songs", word, warm},     {"we", word, warm},
    {"played", word, warm},     {"so loud", word, warm},  {"what", word, cool},      {"remains", word, cool},
    {"the afterglow", word, warm},
    {"afterglow", TextStyle{FontStyle::sans, 44, 6}, warm},
    {"thank you for watching", TextStyle{FontStyle::sans, 32, 2}, cool},
    {"afterglow", TextStyle{FontStyle::sansBold, 50, 0}, warm},
    {"made by afterglow-assets", TextStyle{FontStyle::sans, 20, 1}, cool},
};

}  // namespace

void generateLettering(const ContentOptions& options, std::vector<ContentEntry>& out)
{
    Canvas sheet = makeCanvas(stripWidth, stripHeight * stripCount);
    for (int k = 0; k < stripCount; ++k) {
        const Strip& strip = strips[k];
        Canvas mask = makeCanvas(stripWidth, stripHeight);
        // Centred on the strip's middle row by the letters' own height, so words with and without
        // descenders sit alike.
        float baseline = std::round(stripHeight * 0.5f + textAscent(strip.style) * 0.36f);
        drawTextCentred(mask, strip.text, strip.style, stripWidth * 0.5f, baseline);
        Canvas letters = makeCanvas(stripWidth, stripHeight);
        addGlowingText(letters, mask, 3, scale(strip.glow, 0.55f), {1.0f, 0.98f, 0.94f});
        for (int y = 0; y < stripHeight; ++y)
            for (int x = 0; x < stripWidth; ++x)
                at(sheet, x, k * stripHeight + y) = at(letters, x, y);
    }
    addPictureEntry(out, options, wordsEntry, sheet, 94);
}
