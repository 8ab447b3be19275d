// Meshes: the checks of an entry, loading from packs made in the test, averaged vertex normals and the
// drawing calls.
#include "assets/mesh.h"

#include "assets/arena.h"
#include "gl_recorder.h"
#include "test_pack.h"
#include "test_shell.h"

#include <gtest/gtest.h>
#include <GL/gl.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using Vec3 = std::array<float, 3>;
using Triangle = std::array<int32_t, 3>;

// An entry in the mesh format; corner k of face f gets the texture coordinates (f + k / 4, 1 - f).
struct EntryWriter {
    std::vector<uint8_t> bytes;
    // The type of the argument sets how many bytes go in, in the machine's own byte order, so
    // callers cast first: a bare size_t count would write eight bytes on a 64-bit machine and
    // shift all that follows.
    template <typename T> void put(T value)
    {
        uint8_t raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        bytes.insert(bytes.end(), raw, raw + sizeof(T));
    }
};

// An entry is the vertex count, 12 bytes per vertex, the face count, then 36 bytes per face,
// packed without padding. One triangle on three vertices takes 4 + 36 + 4 + 36 = 80 bytes.
std::vector<uint8_t> meshEntry(const std::vector<Vec3>& vertices, const std::vector<Triangle>& faces)
{
    EntryWriter w;
    w.put(int32_t(vertices.size()));
    for (const Vec3& v : vertices)
        for (float c : v)
            w.put(c);
    w.put(int32_t(faces.size()));
    for (size_t f = 0; f < faces.size(); ++f)
        for (int k = 0; k < 3; ++k) {
            w.put(faces[f][k]);
            w.put(float(f) + k / 4.0f);
            w.put(1.0f - float(f));
        }
    return w.bytes;
}

// Takes the bytes by value, so the caller's sound entry can serve again for the next case. Offset
// plus 4 must lie within the entry, because indexing a vector checks nothing.
std::vector<uint8_t> withInt32At(std::vector<uint8_t> bytes, size_t offset, int32_t value)
{
    std::memcpy(&bytes[offset], &value, 4);
    return bytes;
}

// Counter-clockwise seen from +z: the edges (1,0,0) and (0,1,0) have the cross product (0,0,1),
// the normal that the tests further down expect.
const std::vector<Vec3> triangleVertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

TEST(MeshEntryCheck, SoundEntriesPass)
{
    EXPECT_EQ(checkMeshEntry(meshEntry({}, {}).data(), 8), "") << "N = 0, F = 0";
    std::vector<uint8_t> triangle = meshEntry(triangleVertices, {{0, 1, 2}});
    EXPECT_EQ(checkMeshEntry(triangle.data(), uint32_t(triangle.size())), "");
    triangle.resize(triangle.size() + 5, 0xEE);  // bytes after the faces are ignored
    EXPECT_EQ(checkMeshEntry(triangle.data(), uint32_t(triangle.size())), "");
    // Value-initialised faces name vertex 0 three times, which is a valid index, so this entry
    // puts nothing but the two counts to the test.
    std::vector<uint8_t> full = meshEntry(std::vector<Vec3>(normalCapacity), std::vector<Triangle>(normalCapacity));
    EXPECT_EQ(checkMeshEntry(full.data(), uint32_t(full.size())), "") << "counts at the capacity";
}

TEST(MeshEntryCheck, DamagedEntriesAreRefusedWithTheReason)
{
    std::vector<uint8_t> triangle = meshEntry(triangleVertices, {{0, 1, 2}});
    // These come to 40 and 44. Corners lie 12 bytes apart, so firstIndexAt + 24 = 68 is the index
    // of corner 2 of face 0.
    const size_t faceCountAt = 4 + 12 * 3, firstIndexAt = faceCountAt + 4;
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
        const char* reason;  // a part of the expected reason
    } cases[] = {
        {"empty or missing entry", {}, "not in the pack, or empty"},
        {"shorter than the two counts", std::vector<uint8_t>(7, 0), "7 bytes long"},
        {"negative vertex count", withInt32At(triangle, 0, -1), "vertex count -1 is negative"},
        {"vertex count over capacity", withInt32At(triangle, 0, normalCapacity + 1), "vertex count 3001 is over"},
        {"largest vertex count", withInt32At(triangle, 0, std::numeric_limits<int32_t>::max()), "is over"},
        {"negative face count", withInt32At(triangle, faceCountAt, -7), "face count -7 is negative"},
        {"face count over capacity", withInt32At(triangle, faceCountAt, 5000), "face count 5000 is over"},
        {"vertices cut short", std::vector<uint8_t>(triangle.begin(), triangle.begin() + 30), "too short for its 3 vertices"},
        {"faces cut short", std::vector<uint8_t>(triangle.begin(), triangle.end() - 1), "need 80"},
        {"more faces than present", withInt32At(triangle, faceCountAt, 2), "need 116"},
        {"negative vertex index", withInt32At(triangle, firstIndexAt, -1), "names vertex -1"},
        {"vertex index past the end", withInt32At(triangle, firstIndexAt + 24, 3), "corner 2 of face 0 names vertex 3"},
    };
    // The length cases follow from the layout: 30 bytes stop before the 4 + 36 = 40 that three
    // vertices reach, one byte off the end leaves 79 of 80, and claiming a second face raises the
    // need to 80 + 36 = 116. The largest count times 12 does not fit in 32 bits, so the expected
    // reason there is the capacity, not the length.
    for (const Case& c : cases) {
        std::string why = checkMeshEntry(c.bytes.data(), uint32_t(c.bytes.size()));
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.label << ": got \"" << why << "\"";
    }
}

class LoadMesh : public testing::Test {
protected:
    void SetUp() override { resetTestShell(); }
};

TEST_F(LoadMesh, CopiesTheEntryIntoTwoArenaBlocksVerticesFirst)
{
    std::vector<Vec3> vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.5f, -2, 3}};
    std::vector<uint8_t> entry = meshEntry(vertices, {{0, 1, 2}, {3, 2, 1}});
    useTestPack({{"FL.HJB", entry}});
    int64_t freeBefore = arenaFree();
    loadMesh("FL.HJB", 3);
    const Mesh& mesh = meshTable[3];
    ASSERT_EQ(mesh.vertexCount, 4);
    ASSERT_EQ(mesh.faceCount, 2);
    // 48 bytes of vertices and 72 of faces: the exact 120 leaves no room for padding or for a copy
    // of the whole 128-byte entry.
    EXPECT_EQ(freeBefore - arenaFree(), 4 * 12 + 2 * 36);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(mesh.faces), reinterpret_cast<uint8_t*>(mesh.vertices) + 4 * 12);
    EXPECT_EQ(std::memcmp(mesh.vertices, entry.data() + 4, 4 * 12), 0);
    EXPECT_EQ(std::memcmp(mesh.faces, entry.data() + 4 + 4 * 12 + 4, 2 * 36), 0);
    EXPECT_EQ(mesh.faces[1].corners[0].vertexIndex, 3);
    EXPECT_FLOAT_EQ(mesh.faces[1].corners[2].u, 1.5f);
    EXPECT_TRUE(testShell.messages.empty());
}

TEST_F(LoadMesh, TheSameEntryInTwoSlotsGivesIndependentCopies)
{
    useTestPack({{"FL.HJB", meshEntry(triangleVertices, {{0, 1, 2}})}});
    loadMesh("FL.HJB", 3);
    loadMesh("FL.HJB", 4);
    ASSERT_NE(meshTable[3].vertices, meshTable[4].vertices);
    meshTable[4].vertices[3] = 7.0f;
    meshTable[4].faces[0].corners[0].u = 9.0f;
    EXPECT_EQ(meshTable[3].vertices[3], 1.0f);
    EXPECT_EQ(meshTable[3].faces[0].corners[0].u, 0.0f);
}

TEST_F(LoadMesh, AnEmptyEntryGivesAnEmptyMesh)
{
    useTestPack({{"EMPTY.HJB", meshEntry({}, {})}});
    loadMesh("EMPTY.HJB", 0);
    EXPECT_EQ(meshTable[0].vertexCount, 0);
    EXPECT_EQ(meshTable[0].faceCount, 0);
    EXPECT_TRUE(testShell.messages.empty());
}

TEST_F(LoadMesh, ADamagedOrMissingEntryIsRefusedByNameAndLeavesTheSlotEmpty)
{
    std::vector<uint8_t> triangle = meshEntry(triangleVertices, {{0, 1, 2}});
    // Offset 44 is the first vertex index; 5 is out of range when the entry has vertices 0 to 2.
    useTestPack({{"BAD.HJB", withInt32At(triangle, 4 + 36 + 4, 5)}, {"GOOD.HJB", triangle}});
    for (const char* name : {"BAD.HJB", "MISSING.HJB"}) {
        // The slot is filled first so that the zero counts checked below come from the refusal and
        // not from a slot that was empty anyway.
        loadMesh("GOOD.HJB", 2);
        resetTestShell();
        int64_t freeBefore = arenaFree();
        loadMesh(name, 2);
        EXPECT_EQ(meshTable[2].vertexCount, 0) << name;
        EXPECT_EQ(meshTable[2].faceCount, 0) << name;
        EXPECT_EQ(arenaFree(), freeBefore) << name << ": nothing is taken from the arena";
        ASSERT_EQ(testShell.messages.size(), 1u) << name;
        EXPECT_NE(testShell.messages[0].find(name), std::string::npos) << testShell.messages[0];
    }
}

// A mesh that lives in the test, put straight into a slot.
struct TestMesh {
    std::vector<float> vertices;
    std::vector<MeshFace> faces;

    TestMesh(const std::vector<Vec3>& positions, const std::vector<Triangle>& triangles)
    {
        for (const Vec3& p : positions)
            vertices.insert(vertices.end(), p.begin(), p.end());
        for (const Triangle& t : triangles)
            faces.push_back({{{t[0], 0, 0}, {t[1], 1, 0}, {t[2], 0, 1}}});
    }
    // The slot gets pointers into this object's vectors and owns nothing, so it is usable while
    // the TestMesh lives and its vectors do not grow.
    void putInSlot(int32_t slot)
    {
        meshTable[slot] = Mesh{int32_t(faces.size()), int32_t(vertices.size() / 3), vertices.data(), faces.data()};
    }
};

void expectNormal(int index, Vec3 want)
{
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(vertexNormals[index][k], want[k], 1e-6) << "vertex " << index << " component " << k;
}

class VertexNormals : public testing::Test {
protected:
    void SetUp() override
    {
        // A mean of unit normals is no longer than 1, so a 9 that is kept or added to stands out.
        for (auto& n : vertexNormals)
            n[0] = n[1] = n[2] = 9.0f;  // stale values from an earlier mesh
    }
};

TEST_F(VertexNormals, SingleTriangleFacesUp)
{
    TestMesh mesh(triangleVertices, {{0, 1, 2}});
    mesh.putInSlot(3);
    computeVertexNormals(3);
    for (int i = 0; i < 3; ++i)
        expectNormal(i, {0, 0, 1});
    expectNormal(3, {9, 9, 9});  // entries past the mesh keep what they held
}

TEST_F(VertexNormals, RightAngleEdgeGivesTheMeanOfBothFaces)
{
    // Face 0 faces +z, face 1 faces -y; they share the edge from vertex 0 to vertex 1.
    TestMesh mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, {{0, 1, 2}, {1, 0, 3}});
    mesh.putInSlot(3);
    computeVertexNormals(3);
    // Vertices 0 and 1 lie on both faces: ((0,0,1) + (0,-1,0)) / 2. Vertices 2 and 3 lie on one
    // face and keep its normal.
    expectNormal(0, {0, -0.5f, 0.5f});
    expectNormal(1, {0, -0.5f, 0.5f});
    expectNormal(2, {0, 0, 1});
    expectNormal(3, {0, -1, 0});
    EXPECT_NEAR(std::hypot(vertexNormals[0][1], vertexNormals[0][2]), std::sqrt(2.0) / 2, 1e-6) << "not renormalised";
}

TEST_F(VertexNormals, UnusedVerticesAndZeroAreaFacesAddNothing)
{
    // Vertex 3 is used by no face; face 1 is a sliver of zero area, and face 2 names vertex 0 twice.
    TestMesh mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}, {2, 0, 0}}, {{0, 1, 2}, {0, 1, 4}, {0, 0, 2}});
    mesh.putInSlot(3);
    computeVertexNormals(3);
    // Vertex 0 lies on all three faces, yet its normal has length 1: zero-area faces must stay out
    // of the divisor too, or the mean would be (0,0,1/3).
    expectNormal(0, {0, 0, 1});
    expectNormal(1, {0, 0, 1});
    // With no contributing face the sum and the count are both zero; dividing them would give NaN,
    // which EXPECT_NEAR rejects.
    expectNormal(3, {0, 0, 0});
    expectNormal(4, {0, 0, 0});
}

TEST_F(VertexNormals, AVertexSharedByMoreThan255CornersKeepsAUnitMean)
{
    // A flat fan of 300 triangles around vertex 0: every face normal is +z, so the mean is +z exactly.
    std::vector<Vec3> positions = {{0, 0, 0}};
    std::vector<Triangle> triangles;
    // Step i adds rim vertex i + 1, so triangle {0, i, i + 1} names vertices already present. The
    // 301 rim points give 300 triangles, leaving one gap open. A one-byte face count would wrap to
    // 300 - 256 = 44 and make the mean 300 / 44, about 6.8 long.
    for (int i = 0; i <= 300; ++i) {
        double angle = 2 * M_PI * i / 301;
        positions.push_back({float(std::cos(angle)), float(std::sin(angle)), 0});
        if (i > 0)
            triangles.push_back({0, i, i + 1});
    }
    TestMesh mesh(positions, triangles);
    mesh.putInSlot(2);
    computeVertexNormals(2);
    expectNormal(0, {0, 0, 1});
}

TEST(DrawMesh, EachCornerSendsItsTextureCoordinateThenItsPosition)
{
    TestMesh mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, {{0, 1, 2}, {3, 0, 1}});
    mesh.putInSlot(1);
    glRecorderReset();
    drawMesh(1);
    const std::vector<GlCall>& calls = glRecorder.calls;
    ASSERT_EQ(calls.size(), 2u + 6 * 2) << glRecorderNames();
    EXPECT_EQ(calls.front().name, "glBegin");
    EXPECT_EQ(calls.front().args[0], GL_TRIANGLES);
    EXPECT_EQ(calls.back().name, "glEnd");
    for (int f = 0; f < 2; ++f)
        for (int k = 0; k < 3; ++k) {
            const MeshCorner& corner = mesh.faces[size_t(f)].corners[k];
            // Call 0 is glBegin, then come two calls per corner: face 1 corner 2 has its texture
            // coordinate at 1 + 5 * 2 = 11 and its position at 12, and glEnd is 13.
            const GlCall& tex = calls[size_t(1 + (f * 3 + k) * 2)];
            const GlCall& vertex = calls[size_t(2 + (f * 3 + k) * 2)];
            ASSERT_EQ(tex.name, "glTexCoord");
            EXPECT_EQ(tex.args, (std::vector<double>{corner.u, corner.v}));
            ASSERT_EQ(vertex.name, "glVertex");
            const float* p = &mesh.vertices[size_t(corner.vertexIndex) * 3];
            EXPECT_EQ(vertex.args, (std::vector<double>{p[0], p[1], p[2]})) << "face " << f << " corner " << k;
        }
    EXPECT_EQ(glRecorderCalls("glColor").size(), 0u);
    EXPECT_EQ(glRecorderCalls("glNormal").size(), 0u);
}

TEST(DrawMesh, AnEmptyMeshIsAnEmptyBatch)
{
    // Null arrays are allowed here because zero counts mean that neither is read.
    meshTable[0] = Mesh{0, 0, nullptr, nullptr};
    glRecorderReset();
    drawMesh(0);
    EXPECT_EQ(glRecorderNames(), "glBegin\nglEnd\n");
}

}  // namespace
