// Fitting an imported mesh to what the demo can hold and show: simplified with meshoptimizer to at most so
// many vertices and faces, texture coordinates made where the file has none, then centred and scaled.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "mesh_build.h"

struct SimplifyReport {
    size_t fromVertices = 0, fromFaces = 0;
    bool simplified = false;
    float error = 0;           // the largest deviation accepted, as a fraction of the mesh's size
    float absoluteError = 0;   // the same in the mesh's own units
};

// Leaves a mesh within the limits as it is; simplifies a larger one to the most faces that fit both limits,
// keeping its texture seams (corners of one position with different coordinates stay apart). False with
// the reason when the simplifier cannot get under the limits without taking parts of the mesh away.
bool simplifyToFit(MeshData& mesh, std::vector<bool>& textured, size_t maxVertices, size_t maxFaces,
                   SimplifyReport& report, std::string& error);

// Gives the faces that are not textured a mapping: spherical on a roughly round mesh, planar across its two
// largest extents on a flatter one. Returns the mapping's name.
const char* mapTexture(MeshData& mesh, const std::vector<bool>& textured);

struct Bounds {
    Vec3 lo, hi;
};
Bounds boundsOf(const MeshData& mesh);
// Moves the bounding box's centre to the origin.
void centreMesh(MeshData& mesh);
void scaleMesh(MeshData& mesh, float factor);
