// A small pack of every entry the demo's start-up loads, made in the test: flat pictures whose widths tell
// which entry an upload came from, fans for meshes and stand-ins for the tracks.
#pragma once

#include "demo/timeline.h"
#include "media_fixtures.h"
#include "test_pack_file.h"

#include <cmath>
#include <cstdio>
#include <vector>

inline std::vector<uint8_t> flatJpeg(int width, int height, uint32_t colour)
{
    return encodeJpeg(makeRgb(width, height, [&](int, int) { return colour; }), width, height);
}

// A convex polygon of count vertices counter-clockwise in the z = 0 plane, as a fan of count - 2 triangles.
inline std::vector<uint8_t> fanMesh(int32_t count)
{
    std::vector<uint8_t> bytes;
    auto put = [&](const void* p, size_t n) { bytes.insert(bytes.end(), (const uint8_t*)p, (const uint8_t*)p + n); };
    put(&count, 4);
    for (int32_t i = 0; i < count; ++i) {
        float v[3] = {float(std::cos(2 * M_PI * i / count)), float(std::sin(2 * M_PI * i / count)), 0};
        put(v, 12);
    }
    int32_t faces = count - 2;
    put(&faces, 4);
    for (int32_t f = 0; f < faces; ++f)
        for (int32_t index : {0, f + 1, f + 2}) {
            float uv[2] = {0.5f, 0.5f};
            put(&index, 4);
            put(uv, 8);
        }
    return bytes;
}

// Part one's pictures are 16 + slot pixels wide and the show's pictures 20 + index, so that each upload
// tells which entry it came from.
inline std::vector<PackEntry> demoEntries()
{
    std::vector<PackEntry> entries = {{"LOADING.JPG", flatJpeg(40, 30, 0x808080)}};
    const char* partOne[] = {"SHIP.JPG", "CITY.JPG", "ENV.JPG", "ENV1.JPG", "ENV2.JPG", "ENV3.JPG", "ENV4.JPG",
                             "ENV5.JPG"};
    for (int slot = 0; slot < 8; ++slot)
        entries.push_back({partOne[slot], flatJpeg(16 + slot, 8, 0x204060)});
    entries.push_back({"WORDS.JPG", flatJpeg(512, 25 * 54, 0xFFFFFF)});
    for (int p = 0; p < pictureCount; ++p) {
        char name[16];
        std::snprintf(name, sizeof name, "PIC%02d.JPG", p);
        entries.push_back({name, flatJpeg(20 + p, 10, 0x406080)});
    }
    entries.push_back({"screen.JPG", flatJpeg(64, 48, 0)});
    entries.push_back({"SHIP.HJB", fanMesh(3)});
    entries.push_back({"CITY01.HJB", fanMesh(4)});
    entries.push_back({"DDD.HJB", fanMesh(5)});
    entries.push_back({"FL.HJB", fanMesh(6)});
    entries.push_back({"MUSIC.MP3", mp3Lookalike(1)});
    entries.push_back({"MUSIC1.MP3", mp3Lookalike(2)});
    return entries;
}
