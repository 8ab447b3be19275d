// The four meshes, built for the cameras that circle them at 150 to 300 units: a chrome fighter, a floating
// city of blocks, a sculpture of rings and crystals, and a trefoil knot whose averaged normals carry the
// reflection map of the third scene. Each part is closed and faces outwards (checked by its volume), and
// no mesh has more than the 3000 vertices and 3000 faces the normal tables hold.
#include <algorithm>
#include <cmath>

#include "content.h"
#include "demo/manifest.h"
#include "mesh_build.h"

namespace {

constexpr float pi = 3.14159265358979f;

float signedVolume(const MeshData& mesh)
{
    double volume = 0;
    for (const MeshFace& face : mesh.faces) {
        Vec3 a = mesh.vertices[face.corners[0].vertexIndex], b = mesh.vertices[face.corners[1].vertexIndex],
             c = mesh.vertices[face.corners[2].vertexIndex];
        volume += double(dot(a, cross(b, c)));
    }
    return float(volume / 6);
}

// Turns every face of a closed part around if the part came out inside-out.
void faceOutwards(MeshData& mesh)
{
    if (signedVolume(mesh) >= 0)
        return;
    for (MeshFace& face : mesh.faces)
        std::swap(face.corners[1], face.corners[2]);
}

// A closed surface from a rows x columns grid of points that wraps around in columns; rows either wrap too
// (a torus) or end in single points (a capped tube, capped by fans).
template <typename Point, typename Texture>
MeshData gridSurface(int rows, int columns, bool wrapRows, Point point, Texture texture)
{
    MeshData mesh;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j)
            addVertex(mesh, point(i, j));
    auto index = [&](int i, int j) { return int32_t((i % rows) * columns + (j % columns)); };
    int bands = wrapRows ? rows : rows - 1;
    for (int i = 0; i < bands; ++i)
        for (int j = 0; j < columns; ++j)
            addQuad(mesh, index(i, j), index(i + 1, j), index(i + 1, j + 1), index(i, j + 1), texture(i, j),
                    texture(i + 1, j), texture(i + 1, j + 1), texture(i, j + 1));
    if (!wrapRows) {
        for (int end : {0, rows - 1}) {
            Vec3 centre;
            for (int j = 0; j < columns; ++j)
                centre = centre + mesh.vertices[index(end, j)];
            int32_t c = addVertex(mesh, centre * (1.0f / float(columns)));
            for (int j = 0; j < columns; ++j)
                addTriangle(mesh, c, index(end, j + 1), index(end, j), texture(end, 0), texture(end, j + 1), texture(end, j));
        }
    }
    faceOutwards(mesh);
    return mesh;
}

// The mean normal of each vertex, as the demo computes it.
std::vector<Vec3> vertexNormalsOf(const MeshData& mesh)
{
    std::vector<Vec3> normals(mesh.vertices.size());
    for (const MeshFace& face : mesh.faces) {
        Vec3 a = mesh.vertices[face.corners[0].vertexIndex], b = mesh.vertices[face.corners[1].vertexIndex],
             c = mesh.vertices[face.corners[2].vertexIndex];
        Vec3 n = normalise(cross(b - a, c - a));
        for (const MeshCorner& corner : face.corners)
            normals[corner.vertexIndex] = normals[corner.vertexIndex] + n;
    }
    for (Vec3& n : normals)
        n = normalise(n);
    return normals;
}

// Texture coordinates that look a normal up in the chrome map the way the demo's reflection does, seen
// from the front; smooth parts use vertex normals, flat parts their face's.
void chromeCoordinates(MeshData& mesh, bool smooth, Vec3 right, Vec3 up)
{
    std::vector<Vec3> normals = vertexNormalsOf(mesh);
    for (MeshFace& face : mesh.faces) {
        Vec3 a = mesh.vertices[face.corners[0].vertexIndex], b = mesh.vertices[face.corners[1].vertexIndex],
             c = mesh.vertices[face.corners[2].vertexIndex];
        Vec3 flat = normalise(cross(b - a, c - a));
        for (MeshCorner& corner : face.corners) {
            Vec3 n = smooth ? normals[corner.vertexIndex] : flat;
            corner.u = 0.5f + 0.45f * dot(n, right);
            corner.v = 0.5f + 0.45f * dot(n, up);
        }
    }
}

Vec3 rotateX(Vec3 v, float a) { return {v.x, v.y * std::cos(a) - v.z * std::sin(a), v.y * std::sin(a) + v.z * std::cos(a)}; }
Vec3 rotateY(Vec3 v, float a) { return {v.x * std::cos(a) + v.z * std::sin(a), v.y, -v.x * std::sin(a) + v.z * std::cos(a)}; }

// A thin closed slab from an outline in the x-y plane (counter-clockwise from above), thickness along z.
MeshData slab(const std::vector<Vec3>& outline, float thickness)
{
    MeshData mesh;
    int n = int(outline.size());
    for (const Vec3& p : outline)
        addVertex(mesh, {p.x, p.y, p.z + thickness * 0.5f});
    for (const Vec3& p : outline)
        addVertex(mesh, {p.x, p.y, p.z - thickness * 0.5f});
    for (int i = 1; i + 1 < n; ++i) {
        addTriangle(mesh, 0, i, i + 1, {}, {}, {});
        addTriangle(mesh, n, n + i + 1, n + i, {}, {}, {});
    }
    for (int i = 0; i < n; ++i) {
        int j = (i + 1) % n;
        addQuad(mesh, i, n + i, n + j, j, {}, {}, {}, {});
    }
    faceOutwards(mesh);
    return mesh;
}

// Ship coordinates: x to the right, y towards the nose, z up. The scene stands the mesh up with a quarter
// turn about x and moves it 100 along its y, so the finished mesh is turned half a turn about y (z up
// becomes the world's up) and centred 85 units below its origin, which puts it at the camera's target.
MeshData ship()
{
    MeshData ship;
    // Fuselage: superelliptic sections lofted from the nose (row 0) to the tail.
    const int rows = 26, columns = 20;
    MeshData hull = gridSurface(rows, columns, false, [&](int i, int j) {
        float s = float(i) / float(rows - 1);              // 0 nose, 1 tail
        float y = 62 - s * 120;
        // The nose is a small ring rather than a point, so that no face of it has zero area.
        float width = std::max(0.4f, 13 * std::pow(std::sin(std::min(1.0f, s * 1.6f) * pi * 0.5f), 0.8f) * (1 - 0.25f * s));
        float height = std::max(0.3f, 8.5f * std::pow(std::sin(std::min(1.0f, s * 1.9f) * pi * 0.5f), 0.9f) * (1 - 0.2f * s));
        float a = 2 * pi * float(j) / float(columns);
        float c = std::cos(a), d = std::sin(a);
        float sx = std::copysign(std::pow(std::fabs(c), 0.7f), c), sz = std::copysign(std::pow(std::fabs(d), 0.8f), d);
        return Vec3{width * sx, y, height * sz - 2 * s};
    }, [](int, int) { return Uv{}; });
    chromeCoordinates(hull, true, {1, 0, 0}, {0, 0, 1});
    appendMesh(ship, hull);

    MeshData canopy = gridSurface(10, 16, false, [&](int i, int j) {
        float s = float(i) / 9, a = 2 * pi * float(j) / 16;
        float r = std::max(0.06f, std::sin(s * pi));
        return Vec3{5.5f * r * std::cos(a), 34 - s * 30, 6 + 5.5f * r * std::sin(a) * (std::sin(a) > 0 ? 1.0f : 0.3f)};
    }, [](int, int) { return Uv{}; });
    chromeCoordinates(canopy, true, {1, 0, 0}, {0, 0, 1});
    appendMesh(ship, canopy);

    for (float side : {-1.0f, 1.0f}) {
        // Swept wings, their outline counter-clockwise from above whichever side they are on.
        std::vector<Vec3> outline = {{side * 10, 10, 0}, {side * 50, -38, -1}, {side * 50, -50, -1}, {side * 10, -45, 0}};
        if (side < 0)
            std::reverse(outline.begin(), outline.end());
        MeshData wing = slab(outline, 2.6f);
        chromeCoordinates(wing, false, {1, 0, 0}, {0, 0, 1});
        appendMesh(ship, wing);

        MeshData engine = gridSurface(8, 14, false, [&](int i, int j) {
            float s = float(i) / 7, a = 2 * pi * float(j) / 14;
            float r = 6.5f * std::pow(std::sin(std::min(1.0f, s * 3.0f + 0.05f) * pi * 0.5f), 0.5f) * (s > 0.95f ? 0.8f : 1.0f);
            return Vec3{side * 19 + r * std::cos(a), -8 - s * 50, -2 + r * std::sin(a)};
        }, [](int, int) { return Uv{}; });
        chromeCoordinates(engine, true, {1, 0, 0}, {0, 0, 1});
        appendMesh(ship, engine);

        MeshData tail = slab({{-30, 0, 0}, {-50, 0, 0}, {-58, 20, 0}, {-46, 20, 0}}, 1.8f);
        // The fin is drawn in its own x-y plane and stood up: x becomes the ship's y, y its height.
        for (Vec3& v : tail.vertices) {
            Vec3 p{v.z, v.x, v.y};
            p = rotateY(p, side * 0.35f);
            v = {p.x + side * 19, p.y, p.z + 3};
        }
        faceOutwards(tail);
        chromeCoordinates(tail, false, {1, 0, 0}, {0, 0, 1});
        appendMesh(ship, tail);
    }
    const float size = 1.7f;
    for (Vec3& v : ship.vertices)
        v = Vec3{-v.x * size, v.y * size - 85, -v.z * size};
    return ship;
}

// A disc of blocks and towers, centred where the scene's rotations turn it about.
MeshData city(uint64_t seed)
{
    Rng rng{seed};
    MeshData city;
    const float deck = 70, deckThickness = 7;
    // Facade coordinates: one texture tile is 32 units wide and 32 high (8 windows by 16 floors).
    const Uv roof{3.0f / 512, 5.0f / 512};
    // The deck is the flat top of an upturned cone of lit floors, so the city reads as a floating island
    // from below as well as from above.
    const float rings[6][2] = {{0.999f, 0}, {1, 0}, {1, -deckThickness}, {0.72f, -18}, {0.4f, -30}, {0.08f, -38}};
    MeshData platform = gridSurface(6, 40, false, [&](int i, int j) {
        float a = 2 * pi * float(j) / 40;
        return Vec3{deck * rings[i][0] * std::cos(a), rings[i][1], deck * rings[i][0] * std::sin(a)};
    }, [&](int i, int j) { return i == 0 ? roof : Uv{float(j) / 40 * 12, -rings[i][1] / 16}; });
    appendMesh(city, platform);
    auto box = [&](float x0, float z0, float x1, float z1, float y0, float y1) {
        MeshData b;
        Vec3 p[8] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}, {x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}};
        for (const Vec3& v : p)
            addVertex(b, v);
        float offset = float(nextInt(rng, 8)) / 8;
        auto wall = [&](int a, int bb, int c, int d, float width) {
            float u0 = offset, u1 = offset + width / 32;
            float v0 = (60 - y1) / 32, v1 = (60 - y0) / 32;
            addQuad(b, a, bb, c, d, {u0, v1}, {u1, v1}, {u1, v0}, {u0, v0});
        };
        wall(0, 1, 5, 4, x1 - x0);
        wall(1, 2, 6, 5, z1 - z0);
        wall(2, 3, 7, 6, x1 - x0);
        wall(3, 0, 4, 7, z1 - z0);
        addQuad(b, 4, 5, 6, 7, roof, roof, roof, roof);
        addQuad(b, 0, 3, 2, 1, roof, roof, roof, roof);
        faceOutwards(b);
        appendMesh(city, b);
    };
    const float lot = 12;
    for (float gz = -66; gz <= 66; gz += lot)
        for (float gx = -66; gx <= 66; gx += lot) {
            float cx = gx + lot / 2, cz = gz + lot / 2, r = std::hypot(cx, cz);
            if (r > deck - 9 || nextUnit(rng) < 0.12)
                continue;   // off the deck, or a plaza
            float w = float(nextRange(rng, 6.5, 10)), d = float(nextRange(rng, 6.5, 10));
            float height = 6 + float(nextRange(rng, 0, 12)) + 48 * std::exp(-(r / 30) * (r / 30)) * float(nextRange(rng, 0.4, 1.0));
            box(cx - w / 2, cz - d / 2, cx + w / 2, cz + d / 2, 0, height);
            if (height > 30 && nextUnit(rng) < 0.6)   // a setback tower on the tall ones
                box(cx - w / 3, cz - d / 3, cx + w / 3, cz + d / 3, height, height + float(nextRange(rng, 6, 16)));
        }
    // The scene moves the mesh 100 along y and 10 back along z before turning it; this undoes that, and
    // lowers the deck so that the blocks' middle sits at the centre of the turn.
    const float size = 1.25f;
    for (Vec3& v : city.vertices)
        v = Vec3{v.x * size, v.y * size - 100 - 15, v.z * size + 10};
    return city;
}

MeshData torusRing(float major, float minor, int segments, int sides)
{
    return gridSurface(segments, sides, true, [&](int i, int j) {
        float a = 2 * pi * float(i) / float(segments), b = 2 * pi * float(j) / float(sides);
        float r = major + minor * std::cos(b);
        return Vec3{r * std::cos(a), r * std::sin(a), minor * std::sin(b)};
    }, [&](int i, int j) { return Uv{float(i) / float(segments) * 3, float(j) / float(sides) * 0.25f}; });
}

MeshData sculpture()
{
    MeshData mesh;
    const float tilts[3][2] = {{0.35f, 0.0f}, {1.2f, 0.9f}, {2.1f, -0.7f}};
    const float radii[3] = {100, 112, 124};
    for (int k = 0; k < 3; ++k) {
        MeshData ring = torusRing(radii[k], 3.5f, 48, 8);
        for (Vec3& v : ring.vertices)
            v = rotateY(rotateX(v, tilts[k][0]), tilts[k][1]);
        appendMesh(mesh, ring);
    }
    // Crystals hung on the outer ring's sphere, pointing at the centre.
    for (int k = 0; k < 8; ++k) {
        MeshData crystal;
        float a = 2 * pi * float(k) / 8 + 0.3f, e = (k % 2 ? 0.5f : -0.4f);
        Vec3 dir{std::cos(a) * std::cos(e), std::sin(e), std::sin(a) * std::cos(e)};
        Vec3 side = normalise(cross(dir, {0, 1, 0})), up = cross(side, dir);
        Vec3 centre = dir * 138;
        int32_t tip = addVertex(crystal, centre - dir * 14), tail = addVertex(crystal, centre + dir * 9);
        int32_t ring[4];
        for (int i = 0; i < 4; ++i) {
            float b = pi * 0.5f * float(i);
            ring[i] = addVertex(crystal, centre + side * (5 * std::cos(b)) + up * (5 * std::sin(b)));
        }
        for (int i = 0; i < 4; ++i) {
            int32_t p = ring[i], q = ring[(i + 1) % 4];
            addTriangle(crystal, tip, p, q, {0.5f, 0.1f}, {0.3f * float(i), 0.5f}, {0.3f * float(i + 1), 0.5f});
            addTriangle(crystal, tail, q, p, {0.5f, 0.9f}, {0.3f * float(i + 1), 0.5f}, {0.3f * float(i), 0.5f});
        }
        faceOutwards(crystal);
        appendMesh(mesh, crystal);
    }
    return mesh;
}

// A trefoil knot tube: 150 sections of 10 sides, 1500 vertices and 3000 faces. Its loaded texture
// coordinates are the reflection as seen from the front, which the scene replaces from its second frame.
MeshData knot()
{
    const int sections = 150, sides = 10;
    const float size = 19, tube = 12;
    auto curve = [](float t) { return Vec3{std::sin(t) + 2 * std::sin(2 * t), std::cos(t) - 2 * std::cos(2 * t), -std::sin(3 * t)}; };
    auto first = [](float t) { return Vec3{std::cos(t) + 4 * std::cos(2 * t), -std::sin(t) + 4 * std::sin(2 * t), -3 * std::cos(3 * t)}; };
    auto second = [](float t) { return Vec3{-std::sin(t) - 8 * std::sin(2 * t), -std::cos(t) + 8 * std::cos(2 * t), 9 * std::sin(3 * t)}; };
    MeshData mesh = gridSurface(sections, sides, true, [&](int i, int j) {
        float t = 2 * pi * float(i) / float(sections), a = 2 * pi * float(j) / float(sides);
        Vec3 tangent = normalise(first(t)), binormal = normalise(cross(first(t), second(t)));
        Vec3 normal = cross(binormal, tangent);
        return curve(t) * size + normal * (tube * std::cos(a)) + binormal * (tube * std::sin(a));
    }, [](int, int) { return Uv{}; });
    chromeCoordinates(mesh, true, {1, 0, 0}, {0, 1, 0});
    return mesh;
}

}  // namespace

void generateMeshes(const ContentOptions& options, std::vector<ContentEntry>& out)
{
    // The breathing mesh's two slots are copies of one entry.
    out.push_back({meshEntries[shipMesh], encodeMeshEntry(ship())});
    out.push_back({meshEntries[cityMesh], encodeMeshEntry(city(options.seed * 1000 + 500))});
    out.push_back({meshEntries[dddMesh], encodeMeshEntry(sculpture())});
    out.push_back({meshEntries[envMeshRest], encodeMeshEntry(knot())});
}
