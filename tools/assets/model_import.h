// Models in the formats modellers export, read with Open Asset Import Library into one mesh: every mesh of
// the scene under its node's transform, in triangles, vertices of equal position shared, with the file's
// first set of texture coordinates where it has one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mesh_build.h"

// Far beyond anything simplification should be asked to take; a scene whose instances multiply past it
// is refused before its copies take the memory.
constexpr size_t largestMergedFaces = 8000000;

struct ImportedModel {
    MeshData mesh;
    std::vector<bool> textured;   // per face: its corners hold the file's texture coordinates
    std::string format;           // the reader's name for the file's format, "" when it is not known
};

// False with the reason (what the file is, why it holds no mesh) when nothing can be made of it. The file
// is read in a child process, so that a reader that faults on a damaged file is a refusal, not a crash.
bool readModelFile(const std::string& path, ImportedModel& model, std::string& error);
// The same in this process, where a fault of the reader ends the caller: for the child of readModelFile.
bool readModelFileHere(const std::string& path, ImportedModel& model, std::string& error);
// The reader's name for the file's format by its extension ("Wavefront Object"), or "".
std::string modelFormatName(const std::string& path);
// The same in this process, for bytes in memory; hint is the extension the bytes would have ("glb", "obj"),
// or "".
bool readModelBytes(const uint8_t* bytes, size_t size, const char* hint, ImportedModel& model, std::string& error);
