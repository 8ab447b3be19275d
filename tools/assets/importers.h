// Importers for content of your own: models in the formats modellers export, pictures, and music tracks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/mesh.h"
#include "shell/output_rule.h"

struct MeshImportOptions {
    float scale = 1;
    float fit = 0;                      // when above 0: scaled so that its largest extent is this
    bool centre = false;                // move the bounding box's centre to the origin (before scaling)
    int maxFaces = normalCapacity;      // simplified to at most this many triangles
};

// How a picture takes a size of another shape than its own.
enum class PictureShape {
    fit,      // scaled to fit inside, the rest black
    crop,     // cut to its middle at the size's shape, then scaled
    stretch,  // scaled to the size, whatever its shape
};

struct PictureImportOptions {
    int width = 0, height = 0;   // 0: keep the picture's own size
    int quality = 90;
    PictureShape shape = PictureShape::fit;
};

struct TrackImportOptions {
    int part = 0;          // 1 or 2
    double start = 0;      // seconds into the file where the track begins
    int bitRate = 0;       // kbit/s; 0: the highest that fits the part's buffer and the room
    std::optional<int64_t> room;  // the bytes the pack being made leaves for the track; none: the default pack's
};

// Each prints what it wrote, or why it refused, naming the file; false on refusal. The command line checks
// OUT first (outputAllowed with the Made of each below). Given into, the pack command's entry, an importer
// puts its bytes there instead of writing a file, and outPath only names them in what it prints.
bool importMesh(const std::string& inPath, const std::string& outPath, const MeshImportOptions& options,
                std::vector<uint8_t>* into = nullptr);
bool importPicture(const std::string& inPath, const std::string& outPath, const PictureImportOptions& options,
                   std::vector<uint8_t>* into = nullptr);
// A track is an MP3 file taken as it is where it is one made for the part (44.1 kHz stereo, as long as the
// part or a little longer, small enough) and no start or rate is asked for; otherwise it is decoded, fitted
// to the part's length and encoded at the rate asked for or the highest that fits buffer and room.
bool importTrack(const std::string& inPath, const std::string& outPath, const TrackImportOptions& options,
                 std::vector<uint8_t>* into = nullptr);
// The bytes a part's track takes when encoded at a constant rate of kbps.
int64_t trackBytesAt(int part, int kbps);
// The highest rate whose encoded track of the part fits both its buffer and limit bytes; 0 when none does.
int highestTrackRate(int part, int64_t limit);
// The file's size where importTrack would take it as it is with room to spare; -1 where it would encode it.
int64_t trackAsItIs(const std::string& inPath, int part);
// A game sound: any audio file as a 16-bit mono WAV at the effects' rate, at most maxSampleSeconds long.
constexpr double maxSampleSeconds = 10;
bool importSample(const std::string& inPath, const std::string& outPath, std::vector<uint8_t>* into = nullptr);
// What an importer made, to its file or into the entry.
bool deliverImport(const std::string& outPath, const std::vector<uint8_t>& bytes, std::vector<uint8_t>* into,
                   std::string& error);

// The scenes' cameras frame a model about this many units across.
constexpr float expectedMeshSize = 100;

// What each of them writes, for the rule on an existing OUT (outputAllowed): the entry's format and the
// extensions its file may have.
MadeFile meshMade();
MadeFile pictureMade();
MadeFile trackMade();
MadeFile soundMade();
