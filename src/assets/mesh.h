// Textured triangle meshes in the system's own format, and averaged per-vertex normals.
#pragma once

#include <cstdint>

struct MeshCorner {
    int32_t vertexIndex;
    float u, v;
};

struct MeshFace {
    MeshCorner corners[3];
};

struct Mesh {
    int32_t faceCount;
    int32_t vertexCount;
    float* vertices;   // vertexCount * (x, y, z)
    MeshFace* faces;
};

constexpr int meshSlotCount = 5;
constexpr int normalCapacity = 3000;   // vertices and faces computeVertexNormals can hold

extern Mesh meshTable[meshSlotCount];
extern float vertexNormals[normalCapacity][3];

void loadMesh(const char* name, int32_t slot);
void drawMesh(int32_t slot);               // with the texture the caller bound
void computeVertexNormals(int32_t slot);
