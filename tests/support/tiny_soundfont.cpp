/*
 * Assembles a SoundFont 2 file in memory and can store it in a temporary file. The put helpers
 * append numbers and names to a byte vector, and chunk and list wrap such vectors in RIFF headers.
 * tinySoundFont fills the sample data and the record tables, then nests them into one RIFF chunk.
 * The tables refer to each other by index, so a change to one has to be matched in the others.
 */
#include "tiny_soundfont.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Little-endian, as every number of the format.
void put(Bytes& out, uint32_t value, int bytes)
{
    // Lowest byte first: 22050 is 0x5622, so four bytes of it come out as 22 56 00 00.
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

void put16(Bytes& out, uint32_t value)
{
    put(out, value, 2);
}

void put32(Bytes& out, uint32_t value)
{
    put(out, value, 4);
}

void putName(Bytes& out, const char* name)
{
    // The field starts as zeros and at most 19 characters are copied, so a terminator remains.
    char field[20] = {};
    std::strncpy(field, name, sizeof field - 1);
    out.insert(out.end(), field, field + sizeof field);
}

// A RIFF chunk: its four-letter id, its size and its body, padded to an even length.
Bytes chunk(const char* id, const Bytes& body)
{
    Bytes out(id, id + 4);
    // The size is that of the body without the padding byte: a body of 3 bytes states 3 and takes
    // up 12 in all.
    put32(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() % 2)
        out.push_back(0);
    return out;
}

Bytes list(const char* type, const std::initializer_list<Bytes>& chunks)
{
    // The type is part of the body, so the chunk's size counts its four letters.
    Bytes body(type, type + 4);
    for (const Bytes& part : chunks)
        body.insert(body.end(), part.begin(), part.end());
    return chunk("LIST", body);
}

// A zero-terminated string, padded to an even length as the format wants of its text chunks.
Bytes text(const char* value)
{
    // "tiny" with its zero is 5 bytes and grows to 6. This padding belongs to the text, so the
    // chunk size includes it.
    Bytes out(value, value + std::strlen(value) + 1);
    if (out.size() % 2)
        out.push_back(0);
    return out;
}

// A bag or a generator: two 16-bit values.
Bytes pairs(const std::initializer_list<std::pair<uint16_t, uint16_t>>& records)
{
    Bytes out;
    for (auto [first, second] : records) {
        put16(out, first);
        put16(out, second);
    }
    return out;
}

constexpr uint16_t generatorInstrument = 41;
constexpr uint16_t generatorSampleModes = 54;
constexpr uint16_t generatorSampleId = 53;
constexpr uint32_t samplePoints = 64;
constexpr uint32_t samplePadding = 46;  // the zero points the format wants after every sample

}  // namespace

std::vector<uint8_t> tinySoundFont()
{
    Bytes samples;
    // As signed 16-bit values the halves are 8192 and -8192, 32 points each.
    for (uint32_t i = 0; i < samplePoints; ++i)
        put16(samples, i < samplePoints / 2 ? 0x2000 : 0xE000);  // one period of a square wave
    // Two bytes a point: 128 of wave and 92 of padding make 220.
    samples.resize(samples.size() + 2 * samplePadding, 0);

    // Preset records are 38 bytes each: a 20-byte name, three 16-bit and three 32-bit numbers.
    Bytes presets;
    putName(presets, "Square");
    put16(presets, 0);  // preset number
    put16(presets, 0);  // bank
    put16(presets, 0);  // first bag
    put32(presets, 0);
    put32(presets, 0);
    put32(presets, 0);
    // The table ends with a terminal record. Its first bag, 1, marks where the bags of the preset
    // before it stop, so that preset owns bag 0 alone.
    putName(presets, "EOP");
    presets.resize(presets.size() + 4, 0);
    put16(presets, 1);
    presets.resize(presets.size() + 12, 0);

    Bytes instruments;
    putName(instruments, "Square");
    put16(instruments, 0);
    // The terminal record again: bag index 1 closes the range of the only instrument.
    putName(instruments, "EOI");
    put16(instruments, 1);

    // Sample headers are 46 bytes each, so the closing one is its name and 26 zeros. Positions
    // count points, not bytes, and the ends lie one past the last point, so the loop covers the
    // whole wave.
    Bytes sampleHeaders;
    putName(sampleHeaders, "Square");
    put32(sampleHeaders, 0);             // start
    put32(sampleHeaders, samplePoints);  // end
    put32(sampleHeaders, 0);             // loop start
    put32(sampleHeaders, samplePoints);  // loop end
    put32(sampleHeaders, 22050);         // rate
    sampleHeaders.push_back(69);         // the pitch the sample sounds at
    sampleHeaders.push_back(0);
    put16(sampleHeaders, 0);
    put16(sampleHeaders, 1);  // mono
    putName(sampleHeaders, "EOS");
    sampleHeaders.resize(sampleHeaders.size() + 26, 0);

    // A modulator record is 10 bytes; a single zeroed one is the terminal record of an empty
    // table.
    Bytes noModulators(10, 0);
    Bytes body = {'s', 'f', 'b', 'k'};
    // The second pair in each bag table closes the first: the preset's bag owns generator 0, the
    // instrument's owns generators 0 and 1. The format wants the instrument generator last in a
    // preset's bag and the sample generator last in an instrument's. Sample mode 1 loops for as
    // long as the note lasts.
    for (const Bytes& part :
         {list("INFO", {chunk("ifil", pairs({{2, 1}})), chunk("isng", text("EMU8000")), chunk("INAM", text("tiny"))}),
          list("sdta", {chunk("smpl", samples)}),
          list("pdta", {chunk("phdr", presets), chunk("pbag", pairs({{0, 0}, {1, 0}})), chunk("pmod", noModulators),
                        chunk("pgen", pairs({{generatorInstrument, 0}, {0, 0}})), chunk("inst", instruments),
                        chunk("ibag", pairs({{0, 0}, {2, 0}})), chunk("imod", noModulators),
                        chunk("igen", pairs({{generatorSampleModes, 1}, {generatorSampleId, 0}, {0, 0}})),
                        chunk("shdr", sampleHeaders)})})
        body.insert(body.end(), part.begin(), part.end());
    return chunk("RIFF", body);
}

// Kept outside the function because an atexit handler takes no arguments.
static std::string soundFontPath;

static void removeSoundFont()
{
    unlink(soundFontPath.c_str());
}

std::string writeTinySoundFont()
{
    const char* folder = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; otherwise the file would land in the root folder.
    soundFontPath = std::string(folder && *folder ? folder : "/tmp") + "/tiny-soundfont-XXXXXX";
    // mkstemp writes the chosen name over the X's in the string's own buffer, so soundFontPath
    // then holds the real path.
    int file = mkstemp(soundFontPath.data());
    if (file < 0)
        return "";
    // Registered before the write, so that a file left incomplete by a failed write is removed
    // too.
    std::atexit(removeSoundFont);
    Bytes font = tinySoundFont();
    bool written = write(file, font.data(), font.size()) == ssize_t(font.size());
    close(file);
    return written ? soundFontPath : "";
}
