// Importers for content of your own: models in the formats modellers export, pictures, and music tracks.
#pragma once

#include <string>

#include "assets/mesh.h"

struct MeshImportOptions {
    float scale = 1;
    float fit = 0;                      // when above 0: scaled so that its largest extent is this
    bool centre = false;                // move the bounding box's centre to the origin (before scaling)
    int maxFaces = normalCapacity;      // simplified to at most this many triangles
};

struct PictureImportOptions {
    int width = 0, height = 0;   // 0: keep the picture's own size
    int quality = 90;
    bool crop = false;           // cut to the middle at the aspect of the size asked for before scaling
};

struct TrackImportOptions {
    int part = 0;          // 1 or 2
    double start = 0;      // seconds into the file where the track begins
};

// Each prints what it wrote, or why it refused, naming the file; false on refusal.
bool importMesh(const std::string& inPath, const std::string& outPath, const MeshImportOptions& options);
bool importPicture(const std::string& inPath, const std::string& outPath, const PictureImportOptions& options);
bool importTrack(const std::string& inPath, const std::string& outPath, const TrackImportOptions& options);
// A game sound: any audio file as a 16-bit mono WAV at the effects' rate, at most maxSampleSeconds long.
constexpr double maxSampleSeconds = 10;
bool importSample(const std::string& inPath, const std::string& outPath);
