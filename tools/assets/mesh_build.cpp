/*
 * Builds triangle meshes from a shared vertex list and faces that refer to it by index, then turns
 * them into bytes. The index addVertex returns is what addTriangle and addQuad take, and they
 * store it as given, so callers keep it in range. Finished parts are joined with appendMesh before
 * encodeMeshEntry writes the whole.
 */
#include "mesh_build.h"

#include <cstring>

int32_t addVertex(MeshData& mesh, Vec3 position)
{
    mesh.vertices.push_back(position);
    return int32_t(mesh.vertices.size() - 1);
}

void addTriangle(MeshData& mesh, int32_t a, int32_t b, int32_t c, Uv ta, Uv tb, Uv tc)
{
    mesh.faces.push_back(MeshFace{{{a, ta.u, ta.v}, {b, tb.u, tb.v}, {c, tc.u, tc.v}}});
}

void addQuad(MeshData& mesh, int32_t a, int32_t b, int32_t c, int32_t d, Uv ta, Uv tb, Uv tc, Uv td)
{
    addTriangle(mesh, a, b, c, ta, tb, tc);
    addTriangle(mesh, a, c, d, ta, tc, td);
}

void appendMesh(MeshData& mesh, const MeshData& other)
{
    // Read before the insert, because the appended vertices start at the old count: with 8
    // vertices present, corner index 3 becomes 11.
    int32_t base = int32_t(mesh.vertices.size());
    mesh.vertices.insert(mesh.vertices.end(), other.vertices.begin(), other.vertices.end());
    for (MeshFace face : other.faces) {
        for (MeshCorner& corner : face.corners)
            corner.vertexIndex += base;
        mesh.faces.push_back(face);
    }
}

static void putBytes(std::vector<uint8_t>& out, const void* data, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

// The host is little-endian like the format (the mesh loader asserts the same), so values go out as stored.
std::vector<uint8_t> encodeMeshEntry(const MeshData& mesh)
{
    std::vector<uint8_t> out;
    // Two 4-byte counts, 12 bytes a vertex and three 12-byte corners a face: four vertices and two
    // faces take 8 + 48 + 72 = 128 bytes.
    out.reserve(8 + mesh.vertices.size() * 12 + mesh.faces.size() * 36);
    int32_t vertexCount = int32_t(mesh.vertices.size()), faceCount = int32_t(mesh.faces.size());
    putBytes(out, &vertexCount, 4);
    for (const Vec3& v : mesh.vertices) {
        float xyz[3] = {v.x, v.y, v.z};
        putBytes(out, xyz, 12);
    }
    putBytes(out, &faceCount, 4);
    for (const MeshFace& face : mesh.faces)
        for (const MeshCorner& corner : face.corners) {
            putBytes(out, &corner.vertexIndex, 4);
            putBytes(out, &corner.u, 4);
            putBytes(out, &corner.v, 4);
        }
    return out;
}
