// The optional library as the game sees it: its name table, its entries and the sounds it loaded. The
// names are kept scrambled in the program's data, so that the library is not found by looking for its
// name in the binary; they are descrambled once at start-up.
#include "game/game.h"
#include "game/library.h"

#include <cstring>
#include <string>

void* optionalLibrary = nullptr;

SfxVersionEntry versionEntry = nullptr;
SfxInitEntry initEntry = nullptr;
SfxPlaySampleEntry playSampleEntry = nullptr;
SfxLoadSampleEntry loadSampleEntry = nullptr;
SfxLoadSongEntry loadSongEntry = nullptr;
SfxPlaySongEntry playSongEntry = nullptr;

uint32_t inSamples[soundVariants];
uint32_t shootSample;
uint32_t dieSamples[soundVariants];
uint32_t musicSong;

namespace {

constexpr uint8_t libraryNameKey = 0xA7;

// Each name ends with its zero byte; the block's remaining bytes are zero as well.
constexpr char plainNames[] = "afterglow-sfx.so\0"
                              "afterglowSfxVersion\0"
                              "afterglowSfxInit\0"
                              "afterglowSfxPlaySample\0"
                              "afterglowSfxLoadSample\0"
                              "afterglowSfxLoadSong\0"
                              "afterglowSfxPlaySong";
static_assert(sizeof plainNames <= libraryNameBlockSize);

constexpr std::array<uint8_t, libraryNameBlockSize> scrambledNames()
{
    std::array<uint8_t, libraryNameBlockSize> block{};
    for (int i = 0; i < libraryNameBlockSize; ++i) {
        uint8_t plain = i < int(sizeof plainNames) ? uint8_t(plainNames[i]) : 0;
        block[i] = plain ^ libraryNameKey;
    }
    return block;
}

}  // namespace

constinit std::array<uint8_t, libraryNameBlockSize> libraryNameBlock = scrambledNames();

// Its own inverse: a second call scrambles the names again, so the shell calls it exactly once.
void descrambleLibraryNames()
{
    for (uint8_t& byte : libraryNameBlock)
        byte ^= libraryNameKey;
}

std::string libraryFileName()
{
    static constexpr std::array<uint8_t, libraryNameBlockSize> kept = scrambledNames();
    std::string name;
    for (uint8_t byte : kept) {
        char plain = char(byte ^ libraryNameKey);
        if (plain == 0)
            break;
        name += plain;
    }
    return name;
}

// Stays inside the block even while it is scrambled, when its bytes hold no terminators.
const char* libraryName(LibraryName which)
{
    const char* block = reinterpret_cast<const char*>(libraryNameBlock.data());
    auto terminated = [block](int start) {
        return start < libraryNameBlockSize && std::memchr(block + start, 0, libraryNameBlockSize - start);
    };
    int start = 0;
    for (int i = 0; i < int(which); ++i) {
        if (!terminated(start))
            return "";
        start += int(std::strlen(block + start)) + 1;
    }
    return terminated(start) ? block + start : "";
}
