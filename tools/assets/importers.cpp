#include "importers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "image_io.h"
#include "mesh_build.h"

namespace {

constexpr float pi = 3.14159265358979f;

bool readFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(file), {});
    return !file.bad();
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    file.close();
    return bool(file);
}

bool refuse(const std::string& path, const std::string& why)
{
    std::fprintf(stderr, "afterglow-assets: %s: %s\n", path.c_str(), why.c_str());
    return false;
}

struct ObjCorner {
    int32_t position;
    int32_t texture;   // -1: none
};

struct ObjData {
    std::vector<Vec3> positions;
    std::vector<Uv> textures;
    std::vector<std::vector<ObjCorner>> faces;
};

// Resolves an OBJ index (1-based, or negative counting back from the last one) against count items.
bool resolveIndex(long index, size_t count, int32_t& out)
{
    long resolved = index > 0 ? index - 1 : long(count) + index;
    if (index == 0 || resolved < 0 || resolved >= long(count))
        return false;
    out = int32_t(resolved);
    return true;
}

bool parseObj(const std::string& path, const std::string& text, ObjData& obj)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream words(line);
        std::string keyword;
        if (!(words >> keyword) || keyword[0] == '#')
            continue;
        auto bad = [&](const std::string& why) { return refuse(path, "line " + std::to_string(number) + ": " + why); };
        if (keyword == "v") {
            float x, y, z;
            if (!(words >> x >> y >> z) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
                return bad("a vertex needs three finite numbers");
            obj.positions.push_back({x, y, z});
        } else if (keyword == "vt") {
            float u, v = 0;
            if (!(words >> u) || !std::isfinite(u))
                return bad("a texture coordinate needs a finite number");
            if (words >> v; !std::isfinite(v))
                return bad("a texture coordinate needs finite numbers");
            obj.textures.push_back({u, v});
        } else if (keyword == "f") {
            std::vector<ObjCorner> face;
            std::string token;
            while (words >> token) {
                // v, v/vt, v//vn or v/vt/vn.
                char* end = nullptr;
                long position = std::strtol(token.c_str(), &end, 10);
                ObjCorner corner{0, -1};
                if (end == token.c_str() || !resolveIndex(position, obj.positions.size(), corner.position))
                    return bad("corner '" + token + "' names no vertex defined before it");
                if (*end == '/' && end[1] != '/' && end[1] != '\0') {
                    const char* start = end + 1;
                    long texture = std::strtol(start, &end, 10);
                    if (end == start || !resolveIndex(texture, obj.textures.size(), corner.texture))
                        return bad("corner '" + token + "' names no texture coordinate defined before it");
                }
                face.push_back(corner);
            }
            if (face.size() < 3)
                return bad("a face needs three corners at least");
            obj.faces.push_back(face);
        }
        // Normals, groups, materials and smoothing carry nothing the mesh format holds.
    }
    if (obj.faces.empty())
        return refuse(path, "no faces");
    return true;
}

// For the faces the file gives no texture coordinates: a roughly round mesh gets a spherical mapping,
// anything flatter a planar one across its two largest extents.
const char* mapTexture(MeshData& mesh, const std::vector<bool>& textured)
{
    Vec3 lo = mesh.vertices[0], hi = mesh.vertices[0];
    for (const Vec3& v : mesh.vertices) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    Vec3 size = hi - lo, centre = (lo + hi) * 0.5f;
    float extents[3] = {size.x, size.y, size.z};
    float largest = std::max({size.x, size.y, size.z}), smallest = std::min({size.x, size.y, size.z});
    bool round = smallest > largest * 0.5f;
    int thin = int(std::min_element(extents, extents + 3) - extents);
    for (size_t f = 0; f < mesh.faces.size(); ++f) {
        if (textured[f])
            continue;
        MeshFace& face = mesh.faces[f];
        for (MeshCorner& corner : face.corners) {
            Vec3 p = mesh.vertices[size_t(corner.vertexIndex)] - centre;
            if (round) {
                Vec3 d = normalise(p);
                corner.u = 0.5f + std::atan2(d.x, d.z) / (2 * pi);
                corner.v = std::acos(std::clamp(d.y, -1.0f, 1.0f)) / pi;
            } else {
                float a = thin == 0 ? p.z : p.x, b = thin == 1 ? p.z : p.y;
                float sa = thin == 0 ? size.z : size.x, sb = thin == 1 ? size.z : size.y;
                corner.u = sa > 0 ? a / sa + 0.5f : 0.5f;
                corner.v = sb > 0 ? 0.5f - b / sb : 0.5f;
            }
        }
        // A face across the spherical seam takes the far side's coordinates past 1, which the texture's
        // wrapping shows as the same picture.
        if (round) {
            float maxU = std::max({face.corners[0].u, face.corners[1].u, face.corners[2].u});
            for (MeshCorner& corner : face.corners)
                if (maxU - corner.u > 0.5f)
                    corner.u += 1;
        }
    }
    return round ? "spherical" : "planar";
}

}  // namespace

bool importMesh(const std::string& objPath, const std::string& outPath, const MeshImportOptions& options)
{
    std::vector<uint8_t> bytes;
    if (!readFile(objPath, bytes))
        return refuse(objPath, "cannot be read");
    ObjData obj;
    if (!parseObj(objPath, std::string(bytes.begin(), bytes.end()), obj))
        return false;
    MeshData mesh;
    mesh.vertices = obj.positions;
    std::vector<bool> textured;
    for (const std::vector<ObjCorner>& face : obj.faces) {
        bool faceTextured = true;
        for (const ObjCorner& corner : face)
            faceTextured = faceTextured && corner.texture >= 0;
        // Polygons are fanned from their first corner, which keeps their winding.
        for (size_t k = 1; k + 1 < face.size(); ++k) {
            const ObjCorner* corners[3] = {&face[0], &face[k], &face[k + 1]};
            MeshFace out{};
            for (int c = 0; c < 3; ++c) {
                Uv uv = corners[c]->texture >= 0 ? obj.textures[size_t(corners[c]->texture)] : Uv{};
                // The file's v runs up from the picture's bottom; the mesh's from its top row.
                out.corners[c] = {corners[c]->position, uv.u, 1 - uv.v};
            }
            mesh.faces.push_back(out);
            textured.push_back(faceTextured);
        }
    }
    if (mesh.vertices.size() > size_t(normalCapacity) || mesh.faces.size() > size_t(normalCapacity))
        return refuse(objPath, std::to_string(mesh.vertices.size()) + " vertices and " + std::to_string(mesh.faces.size()) +
                                   " triangles; a mesh may have " + std::to_string(normalCapacity) + " of each");
    size_t fromFile = size_t(std::count(textured.begin(), textured.end(), true));
    std::string mapping = fromFile == textured.size() ? "from the file" : mapTexture(mesh, textured);
    if (fromFile > 0 && fromFile < textured.size())
        mapping = "from the file, " + mapping + " elsewhere";
    if (options.centre) {
        Vec3 lo = mesh.vertices[0], hi = mesh.vertices[0];
        for (const Vec3& v : mesh.vertices) {
            lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
            hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
        }
        Vec3 centre = (lo + hi) * 0.5f;
        for (Vec3& v : mesh.vertices)
            v = v - centre;
    }
    for (Vec3& v : mesh.vertices)
        v = v * options.scale;
    std::vector<uint8_t> entry = encodeMeshEntry(mesh);
    if (!writeFile(outPath, entry))
        return refuse(outPath, "cannot be written");
    std::printf("%s: %zu vertices, %zu triangles, texture coordinates %s, %zu bytes\n", outPath.c_str(),
                mesh.vertices.size(), mesh.faces.size(), mapping.c_str(), entry.size());
    return true;
}

bool importPicture(const std::string& inPath, const std::string& outPath, const PictureImportOptions& options)
{
    std::vector<uint8_t> bytes;
    if (!readFile(inPath, bytes))
        return refuse(inPath, "cannot be read");
    RgbPicture picture;
    std::string error;
    if (!decodePicture(bytes, picture, error))
        return refuse(inPath, error);
    if (options.width > 0 && (options.width != picture.width || options.height != picture.height)) {
        Canvas canvas = makeCanvas(picture.width, picture.height);
        for (size_t i = 0; i < canvas.pixels.size(); ++i)
            canvas.pixels[i] = {picture.rgb[i * 3] / 255.0f, picture.rgb[i * 3 + 1] / 255.0f, picture.rgb[i * 3 + 2] / 255.0f};
        Canvas scaled = resizeCanvas(canvas, options.width, options.height);
        picture = {scaled.width, scaled.height, toRgb8(scaled)};
    }
    std::vector<uint8_t> jpeg = encodeJpeg(picture, options.quality);
    if (!writeFile(outPath, jpeg))
        return refuse(outPath, "cannot be written");
    std::printf("%s: %d x %d, quality %d, %zu bytes\n", outPath.c_str(), picture.width, picture.height, options.quality,
                jpeg.size());
    return true;
}
