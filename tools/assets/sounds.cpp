// The game's sounds: short synthesised effects as PCM WAV files (the monsters' calls 8-bit, the shot and
// the death cries 16-bit, all mono at 22,050 Hz) and "MUSIC.MID", a Standard MIDI File of our own tune.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "content.h"
#include "game/manifest.h"

namespace {
constexpr double tau = 6.283185307179586;

void put16(std::vector<uint8_t>& out, uint32_t v) { out.push_back(uint8_t(v)), out.push_back(uint8_t(v >> 8)); }
void put32(std::vector<uint8_t>& out, uint32_t v) { put16(out, v & 0xFFFF), put16(out, v >> 16); }
void putTag(std::vector<uint8_t>& out, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(tag[i]));
}

}  // namespace

// A canonical 44-byte-header WAV: RIFF, fmt (PCM), data. 8-bit samples are unsigned, 16-bit signed.
std::vector<uint8_t> encodeWav(const std::vector<float>& samples, int bits)
{
    uint32_t bytesPerSample = uint32_t(bits / 8), dataSize = uint32_t(samples.size()) * bytesPerSample;
    std::vector<uint8_t> out;
    putTag(out, "RIFF");
    put32(out, 36 + dataSize + (dataSize & 1));
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1);   // PCM
    put16(out, 1);   // mono
    put32(out, effectRate);
    put32(out, effectRate * bytesPerSample);
    put16(out, uint16_t(bytesPerSample));
    put16(out, uint16_t(bits));
    putTag(out, "data");
    put32(out, dataSize);
    for (float s : samples) {
        float v = std::clamp(s, -1.0f, 1.0f);
        if (bits == 8)
            out.push_back(uint8_t(std::lround(128 + v * 127)));
        else
            put16(out, uint16_t(int16_t(std::lround(v * 32767))));
    }
    if (dataSize & 1)
        out.push_back(0);   // chunks are padded to an even length
    return out;
}

namespace {

std::vector<float> render(double seconds, Rng& rng, float (*voice)(double t, double length, int variant, Rng& rng), int variant)
{
    std::vector<float> samples(size_t(seconds * effectRate));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = voice(double(i) / effectRate, seconds, variant, rng);
    // A few milliseconds of fade at each end keep the effects free of clicks.
    size_t edge = std::min(samples.size() / 2, size_t(effectRate / 200));
    for (size_t i = 0; i < edge; ++i) {
        float g = float(i) / float(edge);
        samples[i] *= g;
        samples[samples.size() - 1 - i] *= g;
    }
    float peak = 0;
    for (float s : samples)
        peak = std::max(peak, std::fabs(s));
    for (float& s : samples)
        s *= 0.8f / std::max(peak, 1e-6f);
    return samples;
}

// A monster calls as it appears: a warbling FM glide, upwards or down depending on the variant.
float monsterCall(double t, double length, int variant, Rng&)
{
    const double base[5] = {220, 330, 180, 260, 400};
    double glide = variant % 2 ? 1.8 - 0.8 * t / length : 0.6 + 0.9 * t / length;
    double hz = base[variant] * glide * (1 + 0.05 * std::sin(tau * (6 + variant) * t));
    double mod = std::sin(tau * hz * (1.5 + 0.5 * variant) * t) * (2 - t / length * 1.5);
    double env = std::sin(std::min(1.0, t / length) * tau * 0.5);
    return float(std::sin(tau * hz * t + mod) * env);
}

float shot(double t, double, int, Rng& rng)
{
    double hz = 1400 * std::exp(-t * 14) + 120;
    double square = std::sin(tau * hz * t + 3 * std::sin(tau * 40 * t)) > 0 ? 1.0 : -1.0;
    double noise = nextUnit(rng) * 2 - 1;
    return float((square * 0.55 + noise * std::exp(-t * 40) * 0.8) * std::exp(-t * 11));
}

// A monster dies: a falling squeal through a crude bit-crusher, with a splash of noise.
float deathCry(double t, double length, int variant, Rng& rng)
{
    const double base[5] = {900, 700, 1100, 600, 800};
    double hz = base[variant] * std::pow(0.15, t / length) + 60;
    double phase = std::fmod(hz * t + 0.3 * std::sin(tau * (18 + variant * 5) * t), 1.0);
    double saw = phase * 2 - 1;
    double crushed = std::round(saw * (3 + variant)) / (3 + variant);
    double noise = (nextUnit(rng) * 2 - 1) * std::exp(-t * 9) * 0.6;
    return float((crushed * 0.7 + noise) * std::pow(1 - t / length, 1.5));
}

// Standard MIDI File, format 1: a tempo track and one track per instrument.
struct MidiEvent {
    uint32_t tick;
    std::vector<uint8_t> bytes;
};

void putVarLen(std::vector<uint8_t>& out, uint32_t v)
{
    uint8_t stack[5];
    int n = 0;
    do {
        stack[n++] = uint8_t(v & 0x7F);
        v >>= 7;
    } while (v);
    while (n--)
        out.push_back(uint8_t(stack[n] | (n ? 0x80 : 0)));
}

void putBig32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(uint8_t(v >> s));
}

std::vector<uint8_t> trackChunk(std::vector<MidiEvent> events)
{
    std::stable_sort(events.begin(), events.end(), [](const MidiEvent& a, const MidiEvent& b) { return a.tick < b.tick; });
    std::vector<uint8_t> data;
    uint32_t last = 0;
    for (const MidiEvent& e : events) {
        putVarLen(data, e.tick - last);
        data.insert(data.end(), e.bytes.begin(), e.bytes.end());
        last = e.tick;
    }
    const uint8_t end[] = {0x00, 0xFF, 0x2F, 0x00};
    data.insert(data.end(), end, end + 4);
    std::vector<uint8_t> chunk = {'M', 'T', 'r', 'k'};
    putBig32(chunk, uint32_t(data.size()));
    chunk.insert(chunk.end(), data.begin(), data.end());
    return chunk;
}

constexpr uint32_t quarter = 480;

void note(std::vector<MidiEvent>& track, int channel, double beat, double beats, int pitch, int velocity)
{
    uint32_t on = uint32_t(beat * quarter), off = uint32_t((beat + beats) * quarter) - 10;
    // Note-offs sort before note-ons at the same tick, so a repeated pitch is not cut short.
    track.push_back({on, {uint8_t(0x90 | channel), uint8_t(pitch), uint8_t(velocity)}});
    track.push_back({off, {uint8_t(0x80 | channel), uint8_t(pitch), 0}});
}

std::vector<uint8_t> galleryTune()
{
    // E minor at 132 beats per minute, 16 bars: Em C Am B7 four times, the tune on a square lead.
    const int chords[4][4] = {{52, 55, 59, 64}, {48, 52, 55, 60}, {45, 48, 52, 57}, {47, 51, 54, 57}};
    const int roots[4] = {40, 36, 33, 35};
    struct Step {
        double beat, beats;
        int pitch;
    };
    const Step tune[] = {{0, 1, 76}, {1, 0.5, 79}, {1.5, 0.5, 78}, {2, 1, 76}, {3, 1, 71}, {4, 1.5, 72}, {5.5, 0.5, 76},
                         {6, 2, 79}, {8, 1, 81}, {9, 0.5, 79}, {9.5, 0.5, 76}, {10, 1, 72}, {11, 1, 69}, {12, 1, 71},
                         {13, 1, 75}, {14, 2, 78}};
    std::vector<MidiEvent> tempo, melody, bassLine, harmony, drums;
    const uint32_t microsPerQuarter = 60000000 / 132;
    tempo.push_back({0, {0xFF, 0x51, 0x03, uint8_t(microsPerQuarter >> 16), uint8_t(microsPerQuarter >> 8), uint8_t(microsPerQuarter)}});
    tempo.push_back({0, {0xFF, 0x58, 0x04, 4, 2, 24, 8}});
    const char title[] = "afterglow monster gallery";
    MidiEvent name{0, {0xFF, 0x03, uint8_t(sizeof title - 1)}};
    name.bytes.insert(name.bytes.end(), title, title + sizeof title - 1);
    tempo.push_back(name);
    melody.push_back({0, {0xC0, 80}});     // square lead
    bassLine.push_back({0, {0xC1, 38}});   // synth bass
    harmony.push_back({0, {0xC2, 89}});    // warm pad
    for (int bar = 0; bar < 16; ++bar) {
        int k = bar % 4;
        double at = bar * 4.0;
        for (int n : chords[k])
            note(harmony, 2, at, 4, n, 52);
        for (int e = 0; e < 8; ++e)
            note(bassLine, 1, at + e * 0.5, 0.45, roots[k] + (e % 2 ? 12 : 0), e % 2 ? 70 : 92);
        for (int beat = 0; beat < 4; ++beat) {
            note(drums, 9, at + beat, 0.25, beat % 2 ? 38 : 36, 100);        // kick, snare
            note(drums, 9, at + beat + 0.5, 0.25, 42, 70);                     // closed hat
        }
        if (bar >= 4)
            for (const Step& s : tune)
                if (s.beat >= (bar % 4) * 4 && s.beat < (bar % 4 + 1) * 4)
                    note(melody, 0, double(bar / 4) * 16 + s.beat, s.beats * 0.95, s.pitch + (bar >= 12 ? 12 : 0), 96);
    }
    note(drums, 9, 0, 1, 49, 110);   // crash on the downbeat
    std::vector<uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 5, uint8_t(quarter >> 8), uint8_t(quarter & 0xFF)};
    for (const auto* track : {&tempo, &melody, &bassLine, &harmony, &drums}) {
        std::vector<uint8_t> chunk = trackChunk(*track);
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    return out;
}

}  // namespace

void generateGameSounds(const ContentOptions& options, std::vector<ContentEntry>& out)
{
    Rng rng{options.seed * 1000 + 900};
    for (int i = 0; i < soundVariants; ++i)
        out.push_back({inSampleEntries[i], encodeWav(render(0.45 + 0.05 * i, rng, monsterCall, i), 8)});
    out.push_back({shootSampleEntry, encodeWav(render(0.3, rng, shot, 0), 16)});
    for (int i = 0; i < soundVariants; ++i)
        out.push_back({dieSampleEntries[i], encodeWav(render(0.55 + 0.05 * i, rng, deathCry, i), 16)});
    out.push_back({songEntry, galleryTune()});
}
