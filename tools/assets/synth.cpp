/*
 * Builds music and effects in floating-point stereo buffers, from single drum hits and notes to
 * finished 16-bit samples. Voices add themselves to a buffer from a start frame on, so they can
 * overlap, and whatever runs past the end is dropped. The bus effects then rewrite a buffer in
 * place, master shapes and scales the level, and toPcm16 converts the result. Starts and note
 * lengths count frames, but the decay of pluck and the length of crash are in seconds. Noise
 * voices draw from the caller's generator, so the order of calls affects their sound.
 */
#include "synth.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double tau = 6.283185307179586;

float white(Rng& rng) { return float(nextUnit(rng) * 2 - 1); }

// Adds sample value v at frame index i with constant-power panning.
inline void put(Stereo& out, size_t i, float v, float pan)
{
    if (i >= out.left.size())
        return;
    // Pan -1 to 1 becomes an angle of 0 to 90 degrees: -1 is left only, 0 gives both sides 0.707,
    // 1 is right only.
    float angle = (pan + 1) * 0.25f * float(tau * 0.5);
    out.left[i] += v * std::cos(angle);
    out.right[i] += v * std::sin(angle);
}

// A resonant state-variable low-pass (topology-preserving form), stable at any cutoff below Nyquist.
struct Svf {
    // ic1 and ic2 carry the filter's memory from one sample to the next, so each voice and each
    // separately filtered channel needs an Svf of its own.
    double ic1 = 0, ic2 = 0, a1 = 0, a2 = 0, a3 = 0;
    int countdown = 0;
    // The coefficients follow the cutoff every 16 samples, which is smooth enough for envelopes and keeps
    // the tangent out of the inner loop.
    float process(float x, double hz, double q)
    {
        // The countdown starts at 0, so the first call computes the coefficients before they are
        // used. Changes to hz or q between updates wait for the next one.
        if (countdown-- <= 0) {
            // The tangent grows without bound as the cutoff nears half the sample rate. The 0.45
            // limit keeps g finite when a bright, high note asks for more.
            double g = std::tan(tau * 0.5 * std::min(hz, sampleRate * 0.45) / sampleRate), k = 1 / q;
            a1 = 1 / (1 + g * (g + k));
            a2 = g * a1;
            a3 = g * a2;
            countdown = 15;
        }
        double v3 = x - ic2, v1 = a1 * ic1 + a2 * v3, v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2 * v1 - ic1;
        ic2 = 2 * v2 - ic2;
        return float(v2);
    }
};

// Band-limited sawtooth by polyBLEP: phase in [0, 1), dt the phase step.
float saw(double phase, double dt)
{
    double v = 2 * phase - 1;
    // Within one step of the wrap the jump is replaced by a smooth curve that passes through 0. At
    // phase 0 the plain value -1 becomes 0; half a step later, with dt = 0.01, -0.99 becomes
    // -0.74. Callers must keep the phase wrapped, or these tests miss the jump.
    if (phase < dt) {
        double t = phase / dt;
        v -= t + t - t * t - 1;
    } else if (phase > 1 - dt) {
        double t = (phase - 1) / dt;
        v -= t * t + t + t + 1;
    }
    return float(v);
}

double envelope(double t, double attack, double release, double length)
{
    // The four times share one unit, frames in the callers here. Attack and release are
    // multiplied, so a note shorter than its attack still fades without a jump: pad held for 0.3 s
    // reaches 0.5 and goes on from there.
    double a = attack > 0 ? std::min(1.0, t / attack) : 1.0;
    double r = t > length ? std::max(0.0, 1 - (t - length) / release) : 1.0;
    return a * r;
}

}  // namespace

Stereo makeStereo(double seconds)
{
    Stereo s;
    // Both channels get the same length. The bounds checks elsewhere look at the left one only and
    // rely on this.
    size_t n = size_t(seconds * sampleRate);
    s.left.assign(n, 0);
    s.right.assign(n, 0);
    return s;
}

size_t frames(const Stereo& buffer) { return buffer.left.size(); }

void mixInto(Stereo& dst, const Stereo& src, float gain)
{
    // The shorter buffer sets the range, so dst never grows and a longer src loses its tail.
    for (size_t i = 0; i < std::min(frames(dst), frames(src)); ++i) {
        dst.left[i] += src.left[i] * gain;
        dst.right[i] += src.right[i] * gain;
    }
}

// Note 69 is 440 Hz and 12 steps double it, so 81 is 880 Hz. Fractions are valid, and pad uses
// them for detuning.
double noteHz(double note) { return 440.0 * std::pow(2.0, (note - 69) / 12); }

void kick(Stereo& out, double start, float gain, float punch)
{
    size_t s = size_t(start), n = size_t(0.45 * sampleRate);
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / sampleRate;
        double hz = 46 + 140 * punch * std::exp(-t * 28) + 40 * std::exp(-t * 120);
        // The pitch is falling, so the phase is summed frame by frame; multiplying the current hz
        // by t would bend the pitch wrongly. With punch 1 it drops from 226 Hz towards 46 Hz.
        phase += hz / sampleRate;
        double body = std::sin(tau * phase) * std::exp(-t * 6.5);
        double click = std::exp(-t * 900) * 0.5 * punch;
        put(out, s + i, float(std::tanh((body + click) * 1.6) * gain), 0);
    }
}

void snare(Stereo& out, Rng& rng, double start, float gain)
{
    size_t s = size_t(start), n = size_t(0.3 * sampleRate);
    Svf filter;
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / sampleRate;
        phase += (185 + 60 * std::exp(-t * 40)) / sampleRate;
        float tone = float(std::sin(tau * phase) * std::exp(-t * 30) * 0.6);
        float noise = white(rng);
        // Taking the low-passed noise away from the noise itself leaves the bright part. The hat
        // and crash voices get their highs in the same way.
        float bright = noise - filter.process(noise, 1800, 0.7);
        put(out, s + i, (tone + bright * float(std::exp(-t * 16)) * 0.8f) * gain, 0.05f);
    }
}

void clap(Stereo& out, Rng& rng, double start, float gain)
{
    size_t s = size_t(start), n = size_t(0.35 * sampleRate);
    Svf filter;
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / sampleRate;
        // Three quick bursts, then the tail.
        double bursts = 0;
        for (double at : {0.0, 0.011, 0.022})
            if (t >= at)
                bursts = std::max(bursts, std::exp(-(t - at) * 180));
        // The larger value wins rather than the sum, so the level returns to 1 at 0, 11 and 22 ms
        // without piling up. Just before 11 ms the burst is down to 0.14, but the tail holds the
        // level at 0.51.
        double env = std::max(bursts, std::exp(-t * 14) * 0.6);
        float noise = white(rng);
        float band = filter.process(noise, 2400, 1.6);
        put(out, s + i, band * float(env) * gain * 1.4f, -0.1f);
    }
}

void hat(Stereo& out, Rng& rng, double start, float gain, bool open, float pan)
{
    size_t s = size_t(start), n = size_t((open ? 0.35 : 0.06) * sampleRate);
    Svf low;
    double decay = open ? 9 : 70;
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / sampleRate;
        float noise = white(rng);
        float high = noise - low.process(noise, 7000, 0.8);
        put(out, s + i, high * float(std::exp(-t * decay)) * gain, pan);
    }
}

void crash(Stereo& out, Rng& rng, double start, float gain, double seconds)
{
    size_t s = size_t(start), n = size_t(seconds * sampleRate);
    Svf lowL, lowR;
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / sampleRate;
        // The decay is scaled by the duration, so a crash of any length ends at exp(-6.4), about
        // 0.2 percent. The 2.5 ms ramp softens the onset.
        float env = float(std::exp(-t * 3.2 / seconds * 2) * std::min(1.0, t * 400));
        // Separate noise for left and right makes the crash wide, which panning one signal through
        // put would not do.
        float a = white(rng), b = white(rng);
        float l = (a - lowL.process(a, 4500, 0.7)) * env * gain, r = (b - lowR.process(b, 4500, 0.7)) * env * gain;
        if (s + i < out.left.size()) {
            out.left[s + i] += l;
            out.right[s + i] += r;
        }
    }
}

void riser(Stereo& out, Rng& rng, double start, double length, float gain)
{
    size_t s = size_t(start), n = size_t(length);
    Svf band;
    for (size_t i = 0; i < n; ++i) {
        double x = double(i) / double(n);
        // The cutoff climbs by equal ratios, from 300 Hz through about 1640 Hz halfway to nearly
        // 9000 Hz. The level follows x squared and stops at its loudest, with no release.
        double hz = 300 * std::pow(30.0, x);
        float v = band.process(white(rng), hz, 2.5) * float(x * x) * gain;
        put(out, s + i, v, float(std::sin(x * 20) * 0.4));
    }
}

void impact(Stereo& out, Rng& rng, double start, float gain)
{
    kick(out, start, gain * 1.1f, 1.3f);
    size_t s = size_t(start), n = size_t(2.5 * sampleRate);
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / sampleRate;
        phase += (38 + 30 * std::exp(-t * 3)) / sampleRate;
        put(out, s + i, float(std::sin(tau * phase) * std::exp(-t * 1.6) * 0.7) * gain, 0);
    }
    crash(out, rng, start, gain * 0.45f, 3.0);
}

void bass(Stereo& out, double start, double length, double note, float gain, float brightness)
{
    // The extra 50 ms leaves room for the 40 ms release after length; without it the note would be
    // cut off at full level.
    size_t s = size_t(start), n = size_t(length + 0.05 * sampleRate);
    double hz = noteHz(note), dt = hz / sampleRate, phase = 0, sub = 0;
    Svf filter;
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / sampleRate;
        double env = envelope(double(i), 0.003 * sampleRate, 0.04 * sampleRate, length);
        double cutoff = hz * (1.5 + brightness * 10 * std::exp(-t * 9));
        // Both oscillators advance by dt, so the sine reinforces the saw's own fundamental. Only
        // the saw's phase has to be wrapped.
        float osc = saw(phase, dt) * 0.6f + float(std::sin(tau * sub)) * 0.8f;
        phase += dt;
        phase -= std::floor(phase);
        sub += dt;
        put(out, s + i, filter.process(osc, cutoff, 1.2) * float(env) * gain, 0);
    }
}

void pad(Stereo& out, double start, double length, double note, float gain, float pan)
{
    const double attack = 0.6 * sampleRate, release = 1.2 * sampleRate;
    size_t s = size_t(start), n = size_t(length + release);
    const double detune[5] = {-0.11, -0.05, 0.0, 0.06, 0.12};
    const float spread[5] = {-0.8f, -0.4f, 0.0f, 0.4f, 0.8f};
    // Different starting phases keep the five saws from jumping together on the first frame.
    double phases[5] = {0.13, 0.57, 0.31, 0.89, 0.71}, steps[5];
    for (int k = 0; k < 5; ++k)
        steps[k] = noteHz(note + detune[k]) / sampleRate;
    Svf filterL, filterR;
    double cutoff = 900;
    for (size_t i = 0; i < n; ++i) {
        double env = envelope(double(i), attack, release, length);
        double t = double(i) / sampleRate;
        float l = 0, r = 0;
        for (int k = 0; k < 5; ++k) {
            float v = saw(phases[k], steps[k]);
            phases[k] += steps[k];
            phases[k] -= std::floor(phases[k]);
            // Each saw has its own place in the stereo field: the first, with spread -0.8, goes
            // 0.82 to the left and 0.18 to the right.
            l += v * (0.5f - spread[k] * 0.4f);
            r += v * (0.5f + spread[k] * 0.4f);
        }
        // The cutoff drifts between 900 and 1600 Hz. 64 is a multiple of the filter's 16-sample
        // update, so a new value takes effect on the same frame.
        if (i % 64 == 0)
            cutoff = 900 + 700 * std::sin(t * 0.7) * std::sin(t * 0.7);
        l = filterL.process(l, cutoff, 0.8) * float(env) * gain * 0.3f;
        r = filterR.process(r, cutoff, 0.8) * float(env) * gain * 0.3f;
        if (s + i < out.left.size()) {
            // This is a plain balance, not the panning of put: at pan 1 the left is halved and the
            // right raised to 1.5.
            out.left[s + i] += l * (1 - pan * 0.5f);
            out.right[s + i] += r * (1 + pan * 0.5f);
        }
    }
}

void pluck(Stereo& out, double start, double note, float gain, float pan, float decay)
{
    // Three decay times are rendered, by which point the level has fallen to about 5 percent.
    size_t s = size_t(start), n = size_t(decay * 3 * sampleRate);
    double dt = noteHz(note) / sampleRate, phase = 0;
    Svf filter;
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / sampleRate;
        float osc = saw(phase, dt) + float(std::sin(tau * phase * 2)) * 0.3f;
        phase += dt;
        phase -= std::floor(phase);
        double cutoff = noteHz(note) * (1 + 14 * std::exp(-t * 14));
        put(out, s + i, filter.process(osc, cutoff, 1.0) * float(std::exp(-t / decay) * std::min(1.0, t * 2000)) * gain, pan);
    }
}

void lead(Stereo& out, double start, double length, double note, float gain, float pan)
{
    size_t s = size_t(start), n = size_t(length + 0.25 * sampleRate);
    double hz = noteHz(note), phaseA = 0, phaseB = 0.4;
    Svf filter;
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / sampleRate;
        // Vibrato reaches full depth only after a third of a second, so short notes stay steady.
        double vibrato = 1 + 0.004 * std::sin(tau * 5.5 * t) * std::min(1.0, t * 3);
        // The second saw runs 0.4 percent sharp, about 7 cents, and the two beat slowly against
        // each other.
        double dtA = hz * vibrato / sampleRate, dtB = hz * 1.004 * vibrato / sampleRate;
        float osc = saw(phaseA, dtA) + saw(phaseB, dtB) * 0.7f;
        phaseA += dtA;
        phaseA -= std::floor(phaseA);
        phaseB += dtB;
        phaseB -= std::floor(phaseB);
        double env = envelope(double(i), 0.01 * sampleRate, 0.25 * sampleRate, length);
        double cutoff = hz * (4 + 6 * std::exp(-t * 5));
        put(out, s + i, filter.process(osc, cutoff, 1.4) * float(env) * gain * 0.5f, pan);
    }
}

void bell(Stereo& out, double start, double note, float gain, float pan)
{
    size_t s = size_t(start), n = size_t(2.5 * sampleRate);
    double hz = noteHz(note);
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / sampleRate;
        // Two-operator FM with a slightly inharmonic ratio for a glassy tone.
        double modulator = std::sin(tau * hz * 3.5 * t) * 2.2 * std::exp(-t * 5);
        // The pitch is fixed, so phases can be taken straight from t. As the modulation dies away
        // faster than the level, the tone fades into a plain sine.
        double v = std::sin(tau * hz * t + modulator) * std::exp(-t * 2.2) * std::min(1.0, t * 3000);
        put(out, s + i, float(v) * gain, pan);
    }
}

void pingPongDelay(Stereo& bus, double delayFrames, float feedback, float mix)
{
    size_t d = size_t(delayFrames), n = frames(bus);
    std::vector<float> l(n, 0), r(n, 0);
    for (size_t i = 0; i < n; ++i) {
        float inL = bus.left[i], inR = bus.right[i];
        float fromL = i >= d ? l[i - d] : 0, fromR = i >= d ? r[i - d] : 0;
        // The input enters the left line as mono and each line feeds the other. With d = 100,
        // feedback 0.5, mix 1 and a left impulse of 1, echoes come at 100 on the left (0.5), 200
        // on the right (0.25) and 300 on the left (0.125).
        l[i] = (inL + inR) * 0.5f + fromR * feedback;
        r[i] = fromL * feedback;
        bus.left[i] = inL + (i >= d ? l[i - d] : 0) * mix;
        bus.right[i] = inR + (i >= d ? r[i - d] : 0) * mix;
    }
}

void reverb(Stereo& bus, float roomSize, float damping, float wet)
{
    // A Schroeder-Moorer network: eight damped combs in parallel, four all-passes in series, per channel,
    // the right channel's delays a little longer for width.
    const int combs[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    const int allpasses[4] = {556, 441, 341, 225};
    size_t n = frames(bus);
    for (int channel = 0; channel < 2; ++channel) {
        std::vector<float>& data = channel == 0 ? bus.left : bus.right;
        int spread = channel == 0 ? 0 : 23;
        std::vector<float> outBuffer(n, 0);
        for (int c = 0; c < 8; ++c) {
            size_t len = size_t(combs[c] + spread);
            std::vector<float> line(len, 0);
            float store = 0;
            size_t pos = 0;
            for (size_t i = 0; i < n; ++i) {
                float y = line[pos];
                // A one-pole low-pass inside the loop: higher damping makes repeats lose their
                // treble sooner. The loop gain is roomSize, which must stay below 1 for the tail
                // to die away.
                store = y * (1 - damping) + store * damping;
                // The input is scaled down because eight combs are summed and each builds up by
                // feedback: at roomSize 0.8 a steady signal comes out of them at 0.015 * 8 / 0.2 =
                // 0.6.
                line[pos] = data[i] * 0.015f + store * roomSize;
                outBuffer[i] += y;
                if (++pos == len)
                    pos = 0;
            }
        }
        for (int a = 0; a < 4; ++a) {
            size_t len = size_t(allpasses[a] + spread);
            std::vector<float> line(len, 0);
            size_t pos = 0;
            for (size_t i = 0; i < n; ++i) {
                float buffered = line[pos];
                float x = outBuffer[i];
                line[pos] = x + buffered * 0.5f;
                outBuffer[i] = buffered - x;
                if (++pos == len)
                    pos = 0;
            }
        }
        // The dry signal is changed only now, since the combs above all read data as their input.
        for (size_t i = 0; i < n; ++i)
            data[i] += outBuffer[i] * wet;
    }
}

void lowpassSweep(Stereo& bus, double from, double to, float startHz, float endHz)
{
    float stateL = 0, stateR = 0;
    for (size_t i = size_t(std::max(0.0, from)); i < std::min(frames(bus), size_t(to)); ++i) {
        // Progress is measured from the given start even when that lies before the buffer: from
        // -100 to 300, frame 0 is already a quarter through. Frequency moves by equal ratios, so
        // both ends must be above zero.
        double x = (double(i) - from) / (to - from);
        double hz = startHz * std::pow(double(endHz) / startHz, x);
        float a = float(1 - std::exp(-tau * hz / sampleRate));
        stateL += (bus.left[i] - stateL) * a;
        stateR += (bus.right[i] - stateR) * a;
        bus.left[i] = stateL;
        bus.right[i] = stateR;
    }
}

float master(Stereo& mix, const std::vector<std::pair<double, float>>& points, float ceiling)
{
    size_t n = frames(mix), p = 0;
    float peak = 0;
    for (size_t i = 0; i < n; ++i) {
        // Points must be sorted by frame. Where two share a frame the loop steps past the first,
        // giving a sudden gain change and no division by zero. Outside the points, the first or
        // last gain is held.
        while (p + 1 < points.size() && double(i) >= points[p + 1].first)
            ++p;
        float g = points.empty() ? 1.0f : points[p].second;
        if (p + 1 < points.size() && double(i) >= points[p].first) {
            // Gain is interpolated linearly: between (0, 1) and (1000, 0), frame 250 gets 0.75.
            double x = (double(i) - points[p].first) / (points[p + 1].first - points[p].first);
            g = float(points[p].second + (points[p + 1].second - points[p].second) * x);
        }
        // Soft saturation keeps transients round before the peak is set.
        mix.left[i] = std::tanh(mix.left[i] * 1.1f) * g;
        mix.right[i] = std::tanh(mix.right[i] * 1.1f) * g;
        peak = std::max({peak, std::fabs(mix.left[i]), std::fabs(mix.right[i])});
    }
    // A silent mix is left alone, avoiding a division by zero. Otherwise the loudest sample lands
    // on the ceiling, so quiet mixes are raised too; the peak returned is the one before this
    // scaling.
    if (peak > 0) {
        float k = ceiling / peak;
        for (size_t i = 0; i < n; ++i) {
            mix.left[i] *= k;
            mix.right[i] *= k;
        }
    }
    return peak;
}

std::vector<int16_t> toPcm16(const Stereo& mix, Rng& rng)
{
    std::vector<int16_t> pcm(frames(mix) * 2);
    for (size_t i = 0; i < frames(mix); ++i)
        for (int c = 0; c < 2; ++c) {
            float v = (c == 0 ? mix.left[i] : mix.right[i]) * 32767.0f;
            if (v == 0) {   // true silence stays silent: no dither under a finished fade
                pcm[i * 2 + size_t(c)] = 0;
                continue;
            }
            // The difference of two random draws gives triangular dither, which separates the
            // rounding error from the signal.
            float dither = float(nextUnit(rng) - nextUnit(rng));
            // Clamping follows the dither because the dither can push a full-scale sample past the
            // limit: 32767 + 0.6 rounds to 32768, which would not fit in int16_t.
            pcm[i * 2 + size_t(c)] = int16_t(std::clamp(std::lround(v + dither), -32767l, 32767l));
        }
    return pcm;
}
