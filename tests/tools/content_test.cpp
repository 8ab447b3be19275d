// The default content's generators: the meshes load and suit the scenes, and the game's sounds and tune
// are well-formed files of their formats. The build packs every entry the start-ups load, in their order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include "assets/mesh.h"
#include "content.h"
#include "demo_check.h"
#include "mesh_build.h"

namespace {

// Runs one group of generators with default options and files its entries under their names. The
// map drops the order of generation, and of two entries with one name the later would win.
std::map<std::string, std::vector<uint8_t>> generated(void (*group)(const ContentOptions&, std::vector<ContentEntry>&))
{
    std::vector<ContentEntry> entries;
    group(ContentOptions{}, entries);
    std::map<std::string, std::vector<uint8_t>> byName;
    for (ContentEntry& entry : entries)
        byName[entry.name] = std::move(entry.bytes);
    return byName;
}

// Copies the bytes out, since a value may sit at an offset its type is not aligned for. The value
// is read in the machine's own byte order, and offset plus the size of T must stay within bytes.
template <typename T>
T readAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

struct ParsedMesh {
    std::vector<Vec3> vertices;
    std::vector<MeshFace> faces;
};

// Reads an entry back by its fixed strides: a count, 12 bytes a vertex, a count, 36 bytes a face.
// With 3 vertices the face count is at 4 + 36 = 40 and the faces start at 44. The counts are taken
// as they stand, so the bytes must hold a whole entry.
ParsedMesh parseMesh(const std::vector<uint8_t>& bytes)
{
    ParsedMesh mesh;
    int32_t n = readAt<int32_t>(bytes, 0);
    for (int32_t i = 0; i < n; ++i)
        mesh.vertices.push_back({readAt<float>(bytes, 4 + 12 * i), readAt<float>(bytes, 8 + 12 * i), readAt<float>(bytes, 12 + 12 * i)});
    int32_t f = readAt<int32_t>(bytes, 4 + 12 * size_t(n));
    mesh.faces.resize(size_t(f));
    // Copying faces whole relies on MeshFace having the entry's own layout: three corners of 12
    // bytes, each a vertex index, u and v.
    std::memcpy(mesh.faces.data(), bytes.data() + 8 + 12 * size_t(n), 36 * size_t(f));
    return mesh;
}

// The build's list of the default pack's entries is written out for the build tool; it must be what the
// start-ups' tables load, in the order they load it, which the pack keeps.
TEST(ContentEntries, TheBuildPacksWhatTheStartUpsLoadInTheirOrder)
{
    // The macro is one string of names parted by white space, so an entry's name cannot contain a
    // space.
    std::istringstream listed(AFTERGLOW_CONTENT_ENTRIES);
    std::vector<std::string> built;
    for (std::string name; listed >> name;)
        built.push_back(name);
    std::vector<std::string> loaded;
    for (const char* name : startUpEntries())
        loaded.push_back(name);
    // Comparing vectors, not sets, makes a swapped or doubled name fail as well as a missing one.
    EXPECT_EQ(built, loaded) << "AFTERGLOW_CONTENT_ENTRIES in tools/assets/CMakeLists.txt";
}

TEST(ContentMeshes, EveryMeshLoadsHasNoFlatFacesAndFacesOutwards)
{
    auto meshes = generated(generateMeshes);
    for (const char* name : {"SHIP.HJB", "CITY01.HJB", "DDD.HJB", "FL.HJB"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t>& bytes = meshes.at(name);
        // Must stop the test on failure: parseMesh and the vertex lookups below rely on counts and
        // indices that this check has accepted. An empty string means no complaint.
        ASSERT_EQ(checkMeshEntry(bytes.data(), uint32_t(bytes.size())), "");
        ParsedMesh mesh = parseMesh(bytes);
        double volume = 0;
        for (const MeshFace& face : mesh.faces) {
            Vec3 a = mesh.vertices[size_t(face.corners[0].vertexIndex)], b = mesh.vertices[size_t(face.corners[1].vertexIndex)],
                 c = mesh.vertices[size_t(face.corners[2].vertexIndex)];
            // Six times the signed volume of the tetrahedron from the origin to this face. Over a
            // closed mesh the parts outside cancel, so the sum's sign tells the winding wherever
            // the origin lies.
            volume += dot(a, cross(b, c));
            // The cross product is twice the face's area, so the bound asks for more than 0.00005
            // square units.
            EXPECT_GT(length(cross(b - a, c - a)), 1e-4f) << "a face of no area has no normal";
        }
        // With back faces culled, an inside-out part would show its far side: every part is closed and
        // wound counter-clockwise from outside, so the whole mesh has a positive volume.
        EXPECT_GT(volume, 0);
    }
}

TEST(ContentMeshes, KnotIsClosedSmoothAndWithinTheNormalTables)
{
    ParsedMesh knot = parseMesh(generated(generateMeshes).at("FL.HJB"));
    ASSERT_LE(knot.vertices.size(), size_t(normalCapacity));
    ASSERT_LE(knot.faces.size(), size_t(normalCapacity));
    // Closed and consistently wound: every edge is walked once in each direction.
    std::map<std::pair<int32_t, int32_t>, int> edges;
    std::vector<Vec3> normals(knot.vertices.size());
    std::vector<int> uses(knot.vertices.size());
    // A face 0, 1, 2 counts the directed edges 0-1, 1-2 and 2-0; its neighbour across the first
    // must supply 1-0.
    for (const MeshFace& face : knot.faces)
        for (int k = 0; k < 3; ++k)
            ++edges[{face.corners[k].vertexIndex, face.corners[(k + 1) % 3].vertexIndex}];
    for (const auto& [edge, count] : edges) {
        // A count of 2 would mean that two faces walk an edge the same way: one of them is
        // flipped, or a third face meets there.
        ASSERT_EQ(count, 1) << edge.first << "-" << edge.second;
        ASSERT_EQ(edges.count({edge.second, edge.first}), 1u) << "open edge " << edge.first << "-" << edge.second;
    }
    // Averaged normals as the demo computes them: near unit length wherever the surface is smooth, so the
    // reflection map is not pulled towards its centre.
    for (const MeshFace& face : knot.faces) {
        Vec3 a = knot.vertices[size_t(face.corners[0].vertexIndex)], b = knot.vertices[size_t(face.corners[1].vertexIndex)],
             c = knot.vertices[size_t(face.corners[2].vertexIndex)];
        // Made unit length before it is summed, so a large face weighs no more than a small one at
        // a shared vertex.
        Vec3 n = normalise(cross(b - a, c - a));
        for (const MeshCorner& corner : face.corners) {
            normals[size_t(corner.vertexIndex)] = normals[size_t(corner.vertexIndex)] + n;
            ++uses[size_t(corner.vertexIndex)];
        }
    }
    for (size_t i = 0; i < normals.size(); ++i) {
        // Also keeps the division below from dividing by zero.
        ASSERT_GT(uses[i], 0) << "vertex " << i << " is used by no face";
        // The mean of unit normals is shorter the more they spread: two of them at an angle have a
        // mean as long as the cosine of half that angle, so 0.9 lets two normals differ by about
        // 51 degrees.
        EXPECT_GT(length(normals[i] * (1.0f / float(uses[i]))), 0.9f) << "vertex " << i;
    }
}

TEST(ContentMeshes, EntryLayoutIsCountsPositionsThenCorners)
{
    MeshData mesh;
    int32_t a = addVertex(mesh, {0, 0, 0}), b = addVertex(mesh, {1, 0, 0}), c = addVertex(mesh, {0, 1, 0});
    addTriangle(mesh, a, b, c, {0, 1}, {1, 1}, {0, 0});
    std::vector<uint8_t> bytes = encodeMeshEntry(mesh);
    ASSERT_EQ(bytes.size(), 8u + 3 * 12 + 36);
    // The offsets follow from the strides: the second vertex starts at 4 + 12 = 16, the face at
    // 44, its second corner at 56 and its third at 68, whose v lies 8 bytes in, at 76.
    EXPECT_EQ(readAt<int32_t>(bytes, 0), 3);
    EXPECT_EQ(readAt<float>(bytes, 16), 1.0f);    // x of the second vertex
    EXPECT_EQ(readAt<int32_t>(bytes, 40), 1);     // face count
    EXPECT_EQ(readAt<int32_t>(bytes, 56), 1);     // second corner's vertex
    EXPECT_EQ(readAt<float>(bytes, 60), 1.0f);    // its u
    EXPECT_EQ(readAt<float>(bytes, 76), 0.0f);    // third corner's v
    // A lone open triangle passes, so this check says nothing of closed surfaces or winding; the
    // tests above look at those themselves.
    EXPECT_EQ(checkMeshEntry(bytes.data(), uint32_t(bytes.size())), "");
}

TEST(ContentSounds, EffectsAreMonoPcmWavsOfEightAndSixteenBits)
{
    auto sounds = generated(generateGameSounds);
    const std::pair<const char*, int> expected[] = {{"IN00.WAV", 8},    {"IN01.WAV", 8},    {"IN02.WAV", 8},  {"IN03.WAV", 8},
                                                    {"IN04.WAV", 8},    {"SHOOT.WAV", 16},  {"DIE00.WAV", 16}, {"DIE01.WAV", 16},
                                                    {"DIE02.WAV", 16},  {"DIE03.WAV", 16},  {"DIE04.WAV", 16}};
    for (const auto& [name, bits] : expected) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t>& wav = sounds.at(name);
        // The fixed offsets below reach up to byte 44, where the samples begin when the format
        // chunk has 16 bytes.
        ASSERT_GE(wav.size(), 44u);
        EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
        EXPECT_EQ(readAt<uint32_t>(wav, 4), wav.size() - 8);
        EXPECT_EQ(std::memcmp(wav.data() + 8, "WAVEfmt ", 8), 0);
        EXPECT_EQ(readAt<uint16_t>(wav, 20), 1);        // PCM
        EXPECT_EQ(readAt<uint16_t>(wav, 22), 1);        // mono
        EXPECT_EQ(readAt<uint32_t>(wav, 24), 22050u);
        EXPECT_EQ(readAt<uint16_t>(wav, 34), bits);
        uint32_t data = readAt<uint32_t>(wav, 40);
        EXPECT_EQ(std::memcmp(wav.data() + 36, "data", 4), 0);
        // A RIFF chunk of odd length is followed by a pad byte that its length leaves out: 5001
        // bytes of samples make a file of 44 + 5001 + 1 = 5046.
        EXPECT_EQ(44 + data + (data & 1), wav.size());
        // Bytes to samples to seconds: 22050 bytes of 16-bit sound are 11025 samples, half a
        // second.
        double seconds = double(data) / (bits / 8) / 22050;
        EXPECT_GT(seconds, 0.2);
        EXPECT_LT(seconds, 1.0);
    }
}

TEST(ContentSounds, TuneIsAStandardMidiFileWithBalancedNotes)
{
    // A copy, since the map it comes from is gone at the end of this statement.
    const std::vector<uint8_t> midi = generated(generateGameSounds).at("MUSIC.MID");
    // MIDI files store numbers with the high byte first, which readAt would read the wrong way
    // round on a little-endian machine.
    auto big16 = [&](size_t at) { return unsigned(midi[at] << 8 | midi[at + 1]); };
    auto big32 = [&](size_t at) { return uint32_t(big16(at) << 16 | big16(at + 2)); };
    ASSERT_EQ(std::memcmp(midi.data(), "MThd", 4), 0);
    ASSERT_EQ(big32(4), 6u);
    EXPECT_EQ(big16(8), 1u);   // format 1
    unsigned tracks = big16(10);
    EXPECT_EQ(tracks, 5u);
    // The first track follows the 8 bytes of chunk header and the 6 of content checked above.
    size_t at = 14;
    int notes = 0;
    for (unsigned t = 0; t < tracks; ++t) {
        ASSERT_EQ(std::memcmp(midi.data() + at, "MTrk", 4), 0) << "track " << t;
        size_t end = at + 8 + big32(at + 4);
        ASSERT_LE(end, midi.size());
        std::map<int, int> sounding;   // channel * 128 + pitch
        size_t p = at + 8;
        bool ended = false;
        while (p < end && !ended) {
            // Every byte of a delta time but its last has the top bit set: 0x81 0x48 is 128 + 72 =
            // 200 ticks. The value is skipped, as only the balance of notes matters here.
            while (midi[p] & 0x80)   // delta time
                ++p;
            ++p;
            uint8_t status = midi[p++];
            ASSERT_TRUE(status & 0x80) << "running status is not used";
            if (status == 0xFF) {
                // The length is read as a single byte, so a meta event here may carry at most 127
                // bytes.
                uint8_t type = midi[p++], length = midi[p++];
                ended = type == 0x2F;
                p += length;
            } else if ((status & 0xF0) == 0xC0) {
                // A program change has one data byte, where the events handled below have two.
                p += 1;
            } else {
                // Whatever reaches this branch is counted as a note, so a generator that began to
                // write control changes would upset the balance until they are told apart here.
                int key = (status & 0x0F) * 128 + midi[p];
                // A note-on with velocity 0 counts as a note-off, as MIDI defines it.
                bool on = (status & 0xF0) == 0x90 && midi[p + 1] > 0;
                sounding[key] += on ? 1 : -1;
                notes += on;
                p += 2;
            }
        }
        EXPECT_TRUE(ended && p == end) << "track " << t << " does not end with its end-of-track event";
        for (const auto& [key, count] : sounding)
            EXPECT_EQ(count, 0) << "track " << t << " leaves note " << key % 128 << " sounding";
        at = end;
    }
    // Nothing may follow the last track.
    EXPECT_EQ(at, midi.size());
    EXPECT_GT(notes, 200);
}

TEST(ContentMeshes, SameSeedSameBytesOtherSeedOtherCity)
{
    auto first = generated(generateMeshes), second = generated(generateMeshes);
    EXPECT_EQ(first, second);
    std::vector<ContentEntry> other;
    // Generated into a plain vector, which keeps the generator's order; the comparison below takes
    // the second entry for the city, so it depends on that order.
    generateMeshes(ContentOptions{7, ""}, other);
    EXPECT_NE(other[1].bytes, first.at("CITY01.HJB"));
}

}  // namespace
