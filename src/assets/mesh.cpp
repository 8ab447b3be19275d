/*
 * Turns a pack entry into a mesh record and averages face normals per vertex. An entry is a vertex
 * count, that many 12-byte positions, a face count, then 36-byte faces. The loader and the
 * counting twin share one check and take the same two arena blocks in the same order, so a counted
 * run matches a real one. The normals pass works on a loaded slot and writes one table shared by
 * all slots, so its results must be used before the next mesh is computed.
 */
#include "assets/mesh.h"

#include "assets/arena.h"
#include "shell/shell.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

// Entries are little-endian and copied into the records as they stand.
static_assert(std::endian::native == std::endian::little);
// Whole faces are copied with one memcpy, so the record must match the entry's 3 corners of 12
// bytes without padding. Drawing passes &corner.u as a pair of floats, so v must follow u
// directly.
static_assert(sizeof(MeshFace) == 36 && offsetof(MeshCorner, v) == offsetof(MeshCorner, u) + sizeof(float));

// Static storage starts zeroed, so a slot that was never loaded has no faces and draws nothing.
Mesh meshTable[meshSlotCount];
float vertexNormals[normalCapacity][3];

// Work tables of computeVertexNormals. The counters are wider than a byte so that a vertex shared by more
// than 255 corners still divides by its true count.
static float faceNormals[normalCapacity][3];
static int32_t vertexFaceCounts[normalCapacity];

// 64-bit, so that sizes and offsets built from these are computed without 32-bit wrap.
constexpr int64_t vertexBytes = 12;
constexpr int64_t faceBytes = 36;

static int32_t readInt32(const uint8_t* bytes)
{
    // Copied rather than read through a cast pointer, because the bytes need not be aligned for an
    // int32_t.
    int32_t value;
    std::memcpy(&value, bytes, 4);
    return value;
}

// The parameters turn every argument into a long long, as %lld requires; those the format doesn't
// use are ignored.
static std::string printed(const char* format, long long a, long long b = 0, long long c = 0, long long d = 0)
{
    char text[200];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    return text;
}

// A count read from the entry: not negative and within what the normal tables hold.
static std::string checkCount(const char* what, int32_t count)
{
    char text[120];
    if (count < 0)
        std::snprintf(text, sizeof text, "its %s count %d is negative", what, count);
    else if (count > normalCapacity)
        std::snprintf(text, sizeof text, "its %s count %d is over the %d a mesh may have", what, count,
                      normalCapacity);
    else
        return "";
    return text;
}

// Each count is checked before it is used to find what follows it, so no read goes past size.
std::string checkMeshEntry(const uint8_t* bytes, uint32_t size)
{
    if (size == 0)
        return "it is not in the pack, or empty";
    if (size < 8)
        return printed("it is %lld bytes long; a mesh has 8 at least", size);
    int32_t vertexCount = readInt32(bytes);
    if (std::string why = checkCount("vertex", vertexCount); !why.empty())
        return why;
    // With 3 vertices the face count sits at 4 + 36 = 40, so the entry needs 44 bytes before it
    // can be read.
    int64_t faceCountOffset = 4 + vertexBytes * vertexCount;
    if (faceCountOffset + 4 > size)
        return printed("it is %lld bytes long, too short for its %lld vertices", size, vertexCount);
    int32_t faceCount = readInt32(bytes + faceCountOffset);
    if (std::string why = checkCount("face", faceCount); !why.empty())
        return why;
    // For 3 vertices and 1 face this is 40 + 4 + 36 = 80. A longer entry passes, and its extra
    // bytes are ignored.
    int64_t needed = faceCountOffset + 4 + faceBytes * faceCount;
    if (needed > size)
        return printed("it is %lld bytes long; %lld vertices and %lld faces need %lld", size, vertexCount,
                       faceCount, needed);
    const uint8_t* faces = bytes + faceCountOffset + 4;
    for (int32_t f = 0; f < faceCount; ++f)
        for (int32_t k = 0; k < 3; ++k) {
            // The index is the first field of each 12-byte corner; u and v are not checked.
            int32_t index = readInt32(faces + f * faceBytes + k * 12);
            if (index < 0 || index >= vertexCount)
                return printed("corner %lld of face %lld names vertex %lld of a mesh of %lld vertices", k, f,
                               index, vertexCount);
        }
    return "";
}

// The counts of an entry that checkMeshEntry passed.
static void readMeshCounts(const uint8_t* bytes, int32_t* vertexCount, int32_t* faceCount)
{
    *vertexCount = readInt32(bytes);
    *faceCount = readInt32(bytes + 4 + vertexBytes * *vertexCount);
}

// The slot is not range-checked here; the caller must keep it below meshSlotCount.
void loadMesh(const char* name, int32_t slot)
{
    uint32_t size = extractToScratch(name);
    Mesh& mesh = meshTable[slot];
    if (std::string why = checkMeshEntry(scratchBuffer, size); !why.empty()) {
        mesh = Mesh{0, 0, nullptr, nullptr};
        std::string text = std::string(name) + ": not a mesh: " + why + "; it is left out";
        showMessage(programName, text.c_str());
        return;
    }
    // The vertex block is taken before the face block, as countMesh counts them.
    readMeshCounts(scratchBuffer, &mesh.vertexCount, &mesh.faceCount);
    mesh.vertices = reinterpret_cast<float*>(arenaAlloc(int32_t(vertexBytes * mesh.vertexCount), name));
    std::memcpy(mesh.vertices, scratchBuffer + 4, size_t(vertexBytes * mesh.vertexCount));
    // 8 covers the two 4-byte counts, before and after the vertices.
    const uint8_t* faces = scratchBuffer + 8 + vertexBytes * mesh.vertexCount;
    mesh.faces = reinterpret_cast<MeshFace*>(arenaAlloc(int32_t(faceBytes * mesh.faceCount), name));
    std::memcpy(mesh.faces, faces, size_t(faceBytes * mesh.faceCount));
}

int64_t countMesh(ArenaCount& arena, const char* name, const uint8_t* bytes, uint32_t size)
{
    if (!checkMeshEntry(bytes, size).empty())
        return 0;
    int32_t vertexCount, faceCount;
    readMeshCounts(bytes, &vertexCount, &faceCount);
    int64_t before = arena.used;
    countBlock(arena, vertexBytes * vertexCount, name);
    countBlock(arena, faceBytes * faceCount, name);
    return arena.used - before;
}

void computeVertexNormals(int32_t slot)
{
    const Mesh& mesh = meshTable[slot];
    for (int32_t i = 0; i < mesh.vertexCount; ++i) {
        vertexNormals[i][0] = vertexNormals[i][1] = vertexNormals[i][2] = 0.0f;
        vertexFaceCounts[i] = 0;
    }
    for (int32_t f = 0; f < mesh.faceCount; ++f) {
        const MeshCorner* corners = mesh.faces[f].corners;
        const float* a = mesh.vertices + 3 * corners[0].vertexIndex;
        const float* b = mesh.vertices + 3 * corners[1].vertexIndex;
        const float* c = mesh.vertices + 3 * corners[2].vertexIndex;
        float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        float e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        // The cross product of two edges, so the order of the corners decides which way the normal
        // points.
        float n[3] = {e1[1] * e2[2] - e2[1] * e1[2], e1[2] * e2[0] - e2[2] * e1[0], e1[0] * e2[1] - e2[0] * e1[1]};
        float lengthSquared = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
        // A face of zero area (or of non-finite corners) has no direction; it adds nothing rather than NaN.
        if (!(lengthSquared > 0.0f) || !std::isfinite(lengthSquared))
            continue;
        float s = 1.0f / std::sqrt(lengthSquared);
        // Indexed by face, which is why the face count is also held to normalCapacity.
        float* normal = faceNormals[f];
        normal[0] = n[0] * s;
        normal[1] = n[1] * s;
        normal[2] = n[2] * s;
        for (const MeshCorner& corner : mesh.faces[f].corners) {
            float* sum = vertexNormals[corner.vertexIndex];
            sum[0] += normal[0];
            sum[1] += normal[1];
            sum[2] += normal[2];
            ++vertexFaceCounts[corner.vertexIndex];
        }
    }
    for (int32_t i = 0; i < mesh.vertexCount; ++i) {
        if (vertexFaceCounts[i] == 0)
            continue;  // no face uses it: it keeps the zero normal
        // The mean is not made unit length again: normals (1,0,0) and (0,1,0) give (0.5,0.5,0),
        // about 0.71 long.
        float scale = 1.0f / float(vertexFaceCounts[i]);
        vertexNormals[i][0] *= scale;
        vertexNormals[i][1] *= scale;
        vertexNormals[i][2] *= scale;
    }
}
