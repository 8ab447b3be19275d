// The two tracks. "MUSIC.MP3" (D minor, 108 beats per minute) is laid out on the first part's scenes: its
// bars are placed so that impacts fall on the scene changes at 900 and 2230 clock units (18.01 s and
// 44.63 s), and it fades to silence by 62.0 s, just before part one ends at 3100 units. "MUSIC1.MP3"
// (A minor, 150 beats per minute, 20 clock units a beat) starts on a beat, so the word strips, whose times
// are multiples of 5 units, land on its eighths and sixteenths; its two hits are placed on the beats nearest
// the timeline's strobes, so that moving one moves the other.
#include <cmath>

#include "clock/timeline_numbers.h"
#include "content.h"
#include "mp3_encode.h"
#include "synth.h"

namespace {

// A clock unit of 16-bit stereo: 882.5 sample frames.
constexpr double framesPerClockUnit = bytesPerClockUnit / 4;

struct Grid {
    double origin;   // frame of bar 0, beat 0
    double beat;     // frames per beat
    double at(double bar, double beatInBar = 0) const { return origin + (bar * 4 + beatInBar) * beat; }
};

struct Note {
    double beat, length;
    int pitch;
};

struct Buses {
    Stereo drums, bass, music, sends;
};

Buses makeBuses(double seconds) { return {makeStereo(seconds), makeStereo(seconds), makeStereo(seconds), makeStereo(seconds)}; }

void playPhrase(Buses& b, const Grid& g, double bar, const std::vector<Note>& phrase, int transpose, float gain)
{
    for (const Note& n : phrase) {
        lead(b.music, g.at(bar, n.beat), n.length * g.beat * 0.92, n.pitch + transpose, gain, 0.15f);
        lead(b.sends, g.at(bar, n.beat), n.length * g.beat * 0.92, n.pitch + transpose, gain * 0.6f, -0.3f);
    }
}

void fourOnTheFloor(Buses& b, Rng& rng, const Grid& g, double bar, float hats)
{
    for (int beat = 0; beat < 4; ++beat) {
        kick(b.drums, g.at(bar, beat), 0.9f);
        if (beat % 2 == 1)
            clap(b.drums, rng, g.at(bar, beat), 0.6f);
        for (int s = 0; s < 4; ++s)
            hat(b.drums, rng, g.at(bar, beat + s * 0.25), hats * (s == 2 ? 0.55f : 0.25f), false, s % 2 ? 0.3f : -0.3f);
        if (beat % 2 == 0)
            hat(b.drums, rng, g.at(bar, beat + 0.5), hats * 0.22f, true, 0.2f);
    }
}

void snareRoll(Buses& b, Rng& rng, const Grid& g, double bar, double fromBeat, double toBeat)
{
    for (double beat = fromBeat; beat < toBeat; beat += 0.25) {
        float rise = float((beat - fromBeat) / (toBeat - fromBeat));
        snare(b.drums, rng, g.at(bar, beat), 0.12f + 0.4f * rise * rise);
    }
}

void chordPad(Buses& b, const Grid& g, double bar, double bars, const std::vector<int>& chord, float gain)
{
    for (size_t k = 0; k < chord.size(); ++k) {
        float pan = float(k) / float(chord.size() - 1) * 1.2f - 0.6f;
        pad(b.music, g.at(bar), bars * 4 * g.beat, chord[k], gain, pan);
        pad(b.sends, g.at(bar), bars * 4 * g.beat, chord[k], gain * 0.5f, -pan);
    }
}

std::vector<uint8_t> finish(Buses& b, const Grid& g, double seconds, const std::vector<std::pair<double, float>>& fade,
                            Rng& rng, int kbps)
{
    pingPongDelay(b.sends, g.beat * 0.75, 0.45f, 1.0f);
    reverb(b.sends, 0.86f, 0.35f, 1.6f);
    Stereo mix = makeStereo(seconds);
    mixInto(mix, b.drums, 0.9f);
    mixInto(mix, b.bass, 0.75f);
    mixInto(mix, b.music, 0.6f);
    mixInto(mix, b.sends, 0.35f);
    master(mix, fade, 0.84f);   // -1.5 dBFS leaves room for the encoder's overshoot
    return encodeMp3(toPcm16(mix, rng), sampleRate, kbps);
}

std::vector<uint8_t> partOneTrack(uint64_t seed)
{
    const double seconds = 63.0;
    // Twelve bars between the two scene changes fix the tempo; bar 8 begins at 900 units, bar 20 at 2230.
    const double changeOne = citySceneStart * framesPerClockUnit, changeTwo = morphSceneStart * framesPerClockUnit;
    const double beat = (changeTwo - changeOne) / 48;
    const Grid g{changeOne - 32 * beat, beat};
    Rng rng{seed};
    Buses b = makeBuses(seconds);

    const std::vector<std::vector<int>> dreamy = {{50, 53, 57, 60, 64}, {46, 50, 53, 57, 62}, {43, 46, 50, 53, 57}, {45, 50, 52, 55, 57}};
    const std::vector<std::vector<int>> drive = {{50, 53, 57, 62}, {46, 50, 53, 58}, {48, 53, 57, 60}, {48, 52, 55, 60}};
    const std::vector<std::vector<int>> fly = {{43, 50, 55, 58}, {39, 51, 55, 58}, {46, 53, 58, 62}, {45, 52, 57, 61}};
    const int dreamyRoots[] = {38, 34, 31, 33}, driveRoots[] = {38, 34, 41, 36}, flyRoots[] = {31, 39, 34, 33};

    // Scene one: the ship in the nebula. Pads and a delayed arpeggio, the beat entering at bar 4.
    for (int bar = 0; bar < 8; bar += 2) {
        const std::vector<int>& chord = dreamy[size_t(bar / 2)];
        chordPad(b, g, bar, 2, chord, 0.5f);
        if (bar >= 2)
            bass(b.bass, g.at(bar), 8 * beat * 0.97, dreamyRoots[bar / 2], 0.55f, 0.1f);
        for (int step = 0; step < 16; ++step) {
            int note = chord[size_t((step * 3) % int(chord.size()))] + 12;
            if (bar >= 2 || step >= 8)
                pluck(b.sends, g.at(bar, step * 0.5), note, 0.18f, step % 2 ? 0.5f : -0.5f, 0.25f);
        }
        bell(b.sends, g.at(bar, 0), chord.back() + 12, 0.22f, 0.3f);
        bell(b.sends, g.at(bar + 1, 2), chord[2] + 24, 0.12f, -0.4f);
    }
    for (int bar = 4; bar < 8; ++bar) {
        kick(b.drums, g.at(bar, 0), 0.7f);
        kick(b.drums, g.at(bar, 2.5), 0.5f);
        for (int e = 0; e < 8; ++e)
            hat(b.drums, rng, g.at(bar, e * 0.5), e % 2 ? 0.1f : 0.05f, false, 0.25f);
        if (bar >= 6)
            snare(b.drums, rng, g.at(bar, 3), 0.25f);
    }
    riser(b.music, rng, g.at(6), 8 * beat, 0.3f);
    snareRoll(b, rng, g, 7, 0, 4);
    impact(b.drums, rng, g.at(8), 0.9f);

    // Scene two: the city. Four on the floor, offbeat bass, chord stabs, and the lead from bar 12.
    const std::vector<Note> melody = {
        {0, 1.5, 69}, {1.5, 0.5, 72}, {2, 1, 74}, {3, 1, 72},  {4, 1.5, 70}, {5.5, 0.5, 69}, {6, 2, 65},
        {8, 1, 69},   {9, 1, 72},     {10, 1.5, 77}, {11.5, 0.5, 76}, {12, 2, 74}, {14, 1, 72}, {15, 1, 67}};
    for (int bar = 8; bar < 20; ++bar) {
        int k = (bar - 8) % 4;
        fourOnTheFloor(b, rng, g, bar, bar < 10 ? 0.6f : 1.0f);
        chordPad(b, g, bar, 1, drive[size_t(k)], 0.28f);
        for (int e = 0; e < 4; ++e) {
            bass(b.bass, g.at(bar, e + 0.5), beat * 0.45, driveRoots[k], 0.7f, 0.6f);
            bass(b.bass, g.at(bar, e + 0.75), beat * 0.2, driveRoots[k] + 12, 0.35f, 0.8f);
        }
        for (int stab : {1, 3})
            for (int note : drive[size_t(k)])
                pluck(b.music, g.at(bar, stab + 0.5), note + 12, 0.1f, 0.2f, 0.12f);
    }
    playPhrase(b, g, 12, melody, 0, 0.5f);
    playPhrase(b, g, 16, melody, 12, 0.42f);
    riser(b.music, rng, g.at(19), 4 * beat, 0.35f);
    snareRoll(b, rng, g, 19, 2, 4);
    impact(b.drums, rng, g.at(20), 1.0f);

    // Scene three: the knot. Half time, wide pads, bells answering the lead; the fade runs 58 s to 62 s.
    const std::vector<Note> slow = {{0, 3, 74}, {3, 1, 77}, {4, 4, 75}, {8, 2, 74}, {10, 2, 70}, {12, 4, 73}};
    for (int bar = 20; bar < 28; bar += 2) {
        int k = (bar - 20) / 2;
        chordPad(b, g, bar, 2, fly[size_t(k)], 0.45f);
        bass(b.bass, g.at(bar), 3 * beat, flyRoots[k], 0.7f, 0.35f);
        bass(b.bass, g.at(bar, 3.5), 4 * beat, flyRoots[k], 0.6f, 0.25f);
        for (int half = 0; half < 2; ++half) {
            kick(b.drums, g.at(bar + half, 0), 0.85f);
            kick(b.drums, g.at(bar + half, 2.5), 0.6f);
            snare(b.drums, rng, g.at(bar + half, 2), 0.45f);
            for (int s = 0; s < 16; ++s)
                hat(b.drums, rng, g.at(bar + half, s * 0.25), s % 4 == 2 ? 0.16f : 0.07f, false, s % 2 ? 0.35f : -0.35f);
        }
        for (int step = 0; step < 8; ++step)
            bell(b.sends, g.at(bar, step), fly[size_t(k)][size_t(step % 4)] + 24, 0.07f, step % 2 ? 0.6f : -0.6f);
    }
    playPhrase(b, g, 20, slow, 0, 0.45f);
    playPhrase(b, g, 24, slow, 12, 0.35f);
    const double s = sampleRate;
    return finish(b, g, seconds, {{0, 1}, {58.0 * s, 1}, {59.0 * s, 0.75f}, {60.0 * s, 0.45f}, {61.0 * s, 0.18f}, {62.0 * s, 0}},
                  rng, 160);
}

std::vector<uint8_t> partTwoTrack(uint64_t seed)
{
    const double seconds = 65.0;
    const Grid g{0, sampleRate * 60.0 / 150};
    Rng rng{seed};
    Buses b = makeBuses(seconds);
    const std::vector<std::vector<int>> verse = {{57, 60, 64, 69}, {53, 57, 60, 65}, {55, 60, 64, 67}, {55, 59, 62, 67}};
    const std::vector<std::vector<int>> bridge = {{50, 53, 57, 62}, {57, 60, 64, 69}, {53, 57, 60, 65}, {52, 56, 59, 64}};
    const int verseRoots[] = {33, 29, 36, 31}, bridgeRoots[] = {38, 33, 29, 28};
    const std::vector<Note> first = {{0, 1, 76},  {1, 0.5, 74}, {1.5, 0.5, 72}, {2, 1.5, 69}, {3.5, 0.5, 72}, {4, 1, 77},
                                     {5, 1, 76},  {6, 2, 72},   {8, 0.5, 72},   {8.5, 0.5, 74}, {9, 1, 76},   {10, 1, 79},
                                     {11, 1, 76}, {12, 2, 74},  {14, 1, 71},    {15, 1, 67}};
    const std::vector<Note> second = {{0, 0.5, 81}, {0.5, 0.5, 79}, {1, 1, 76},  {2, 1, 72},  {3, 1, 76},  {4, 1.5, 77},
                                      {5.5, 0.5, 76}, {6, 1, 74},   {7, 1, 72},  {8, 1, 76},  {9, 1, 79},  {10, 1, 84},
                                      {11, 1, 83}, {12, 3, 79},     {15, 0.5, 76}, {15.5, 0.5, 74}};

    // The first hit lands with the first strobe's end, where the picture show begins, on the half beat
    // nearest it (4.6 s, half a beat before bar 3); the last with the second strobe, on the bar nearest it
    // (59.2 s, bar 37).
    const double introHit = std::round(pictureShowStart * framesPerClockUnit / g.beat * 2) / 2;  // in beats
    const int introHitBar = int(introHit / 4);
    const int lastHitBar = int(std::lround(closingStrobeStart * framesPerClockUnit / g.beat / 4));

    // Intro under the title: pads and a rising arpeggio up to half a beat before the hit.
    chordPad(b, g, 0, 2, verse[0], 0.45f);
    chordPad(b, g, 2, 1, verse[1], 0.45f);
    for (int step = 0; step < int(4 * (introHit - 0.5)); ++step)
        pluck(b.sends, g.at(0, step * 0.25), verse[size_t(step / 16 % 2)][size_t(step % 4)] + 12, 0.12f, step % 2 ? 0.5f : -0.5f, 0.18f);
    lowpassSweep(b.sends, 0, g.at(0, introHit), 400, 9000);
    riser(b.music, rng, g.at(1), g.at(0, introHit) - g.at(1), 0.35f);
    snareRoll(b, rng, g, introHitBar, 0, introHit - 4 * introHitBar);
    impact(b.drums, rng, g.at(0, introHit), 0.9f);

    auto groove = [&](int bar, bool full, float hats) {
        int k = bar % 4;
        fourOnTheFloor(b, rng, g, bar, hats);
        chordPad(b, g, bar, 1, verse[size_t(k)], full ? 0.26f : 0.34f);
        for (int e = 0; e < 8; ++e)
            bass(b.bass, g.at(bar, e * 0.5), g.beat * 0.42, verseRoots[k] + (e % 2 ? 12 : 0), e % 2 ? 0.5f : 0.7f, 0.55f);
        if (full)
            for (int stab : {0, 1, 2, 3})
                for (int note : verse[size_t(k)])
                    pluck(b.music, g.at(bar, stab + 0.5), note + 12, 0.07f, 0.2f, 0.1f);
    };
    for (int bar = introHitBar + 1; bar < 23; ++bar)
        groove(bar, bar >= 7, bar < 5 ? 0.6f : 1.0f);
    playPhrase(b, g, 11, first, 0, 0.45f);
    playPhrase(b, g, 15, first, 0, 0.45f);
    playPhrase(b, g, 19, second, 0, 0.45f);

    // Breakdown: no kick, pads and bells, then the build.
    for (int bar = 23; bar < 27; ++bar) {
        int k = bar - 23;
        chordPad(b, g, bar, 1, bridge[size_t(k)], 0.5f);
        bass(b.bass, g.at(bar), 4 * g.beat * 0.95, bridgeRoots[k], 0.5f, 0.15f);
        for (int step = 0; step < 8; ++step)
            bell(b.sends, g.at(bar, step * 0.5), bridge[size_t(k)][size_t((step * 3) % 4)] + 12, 0.08f, step % 2 ? 0.5f : -0.5f);
    }
    riser(b.music, rng, g.at(26), 4 * g.beat, 0.4f);
    snareRoll(b, rng, g, 26, 0, 4);
    impact(b.drums, rng, g.at(27), 1.0f);

    // Climax, then the last hit with the second strobe and a long tail under the end title.
    for (int bar = 27; bar < lastHitBar; ++bar)
        groove(bar, true, 1.1f);
    playPhrase(b, g, 29, first, 12, 0.38f);
    playPhrase(b, g, 33, second, 0, 0.45f);
    snareRoll(b, rng, g, lastHitBar - 1, 2, 4);
    impact(b.drums, rng, g.at(lastHitBar), 1.0f);
    chordPad(b, g, lastHitBar, 3, verse[0], 0.55f);
    bell(b.sends, g.at(lastHitBar), 81, 0.25f, 0);
    bell(b.sends, g.at(lastHitBar, 2), 76, 0.18f, 0.4f);
    bell(b.sends, g.at(lastHitBar + 1), 72, 0.15f, -0.4f);
    const double s = sampleRate;
    return finish(b, g, seconds, {{0, 1}, {61.5 * s, 1}, {63.0 * s, 0.5f}, {64.6 * s, 0}}, rng, 160);
}

}  // namespace

void generatePartOneMusic(const ContentOptions& options, std::vector<ContentEntry>& out)
{
    out.push_back({firstTrackEntry, partOneTrack(options.seed * 1000 + 700)});
}

void generatePartTwoMusic(const ContentOptions& options, std::vector<ContentEntry>& out)
{
    out.push_back({secondTrackEntry, partTwoTrack(options.seed * 1000 + 800)});
}
