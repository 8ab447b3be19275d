// Textured triangle meshes in the system's own format, and averaged per-vertex normals.
#pragma once

#include <cstdint>
#include <string>

struct ArenaCount;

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

// Checks a mesh entry as it comes from the pack: complete for its counts, counts not negative and within
// normalCapacity, every vertex index inside the mesh. Returns "" for a sound entry, else the reason.
std::string checkMeshEntry(const uint8_t* bytes, uint32_t size);

// A damaged entry (see checkMeshEntry) is refused with a message naming it and leaves the slot empty.
void loadMesh(const char* name, int32_t slot);
// loadMesh counted for the entry's bytes: the blocks it takes, none for an entry it leaves out; their bytes.
int64_t countMesh(ArenaCount& arena, const char* name, const uint8_t* bytes, uint32_t size);
void drawMesh(int32_t slot);               // with the texture the caller bound
// vertexNormals[i] = the mean of the unit normals of the faces using vertex i; zero for a vertex no face
// uses. A face of zero area adds nothing.
void computeVertexNormals(int32_t slot);
