// Meshes in the making, and their encoding as mesh entries (little-endian counts, positions and corners).
#pragma once

#include <cstdint>
#include <vector>

#include "assets/mesh.h"
#include "sphere_maps.h"

struct MeshData {
    std::vector<Vec3> vertices;
    std::vector<MeshFace> faces;   // corners counter-clockwise seen from outside
};

struct Uv {
    float u = 0, v = 0;
};

int32_t addVertex(MeshData& mesh, Vec3 position);
void addTriangle(MeshData& mesh, int32_t a, int32_t b, int32_t c, Uv ta, Uv tb, Uv tc);
// A quad a b c d, counter-clockwise seen from outside, as two triangles.
void addQuad(MeshData& mesh, int32_t a, int32_t b, int32_t c, int32_t d, Uv ta, Uv tb, Uv tc, Uv td);
// Appends another mesh, renumbering its vertices.
void appendMesh(MeshData& mesh, const MeshData& other);

std::vector<uint8_t> encodeMeshEntry(const MeshData& mesh);
