// Models in the formats modellers export, read with Open Asset Import Library into one mesh: every mesh of
// the scene under its node's transform, in triangles, vertices of equal position shared, with the file's
// first set of texture coordinates where it has one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mesh_build.h"

struct ImportedModel {
    MeshData mesh;
    std::vector<bool> textured;   // per face: its corners hold the file's texture coordinates
    std::string format;           // the reader's name for the file's format, "" when it is not known
};

// False with the reason (what the file is, why it holds no mesh) when nothing can be made of it.
bool readModelFile(const std::string& path, ImportedModel& model, std::string& error);
// The same for bytes in memory; hint is the extension the bytes would have ("glb", "obj"), or "".
bool readModelBytes(const uint8_t* bytes, size_t size, const char* hint, ImportedModel& model, std::string& error);
