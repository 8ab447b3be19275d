/*
 * Reduces a mesh until it meets a vertex and a face limit, and separately measures, moves, scales
 * and texture-maps meshes. For the reduction, corners become wedges, the simplifier picks a subset
 * of wedge triangles, and these are turned back into a mesh with shared vertices. The mesh and its
 * per-face textured flags are replaced together, so mapTexture can still match them by face number
 * afterwards. Limits and parts are counted by vertex position, not by wedge.
 */
#include "mesh_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>

#include <meshoptimizer.h>

namespace {

constexpr float pi = 3.14159265358979f;

// A corner as the simplifier sees it: a vertex of its own wherever the texture coordinates differ, so that
// the simplifier finds texture seams as vertices of one position that it must keep together.
struct Wedge {
    int32_t position;
    float u, v;
    // Part of the ordering, so an untextured corner never merges with a textured one that happens
    // to hold the same coordinates.
    bool textured;
    bool operator<(const Wedge& o) const
    {
        return std::tie(position, u, v, textured) < std::tie(o.position, o.u, o.v, o.textured);
    }
};

struct WedgeMesh {
    std::vector<Wedge> wedges;
    std::vector<float> positions;       // x, y, z of each wedge
    std::vector<unsigned int> indices;  // three wedges per face
};

WedgeMesh toWedges(const MeshData& mesh, const std::vector<bool>& textured)
{
    WedgeMesh out;
    std::map<Wedge, unsigned int> known;
    for (size_t f = 0; f < mesh.faces.size(); ++f)
        for (const MeshCorner& corner : mesh.faces[f].corners) {
            Wedge wedge{corner.vertexIndex, corner.u, corner.v, bool(textured[f])};
            // The number offered is the next free one; if the wedge is already known, emplace
            // leaves the map alone and returns the entry with its first number.
            auto [at, added] = known.emplace(wedge, unsigned(out.wedges.size()));
            if (added) {
                out.wedges.push_back(wedge);
                const Vec3& p = mesh.vertices[size_t(corner.vertexIndex)];
                out.positions.insert(out.positions.end(), {p.x, p.y, p.z});
            }
            out.indices.push_back(at->second);
        }
    return out;
}

// The faces the simplifier kept, renumbered to the positions they use.
void fromWedges(const WedgeMesh& wedges, const std::vector<unsigned int>& indices, const MeshData& original,
                MeshData& mesh, std::vector<bool>& textured)
{
    // Built aside because simplifyToFit passes the same mesh as original and as destination, and
    // the original's vertices are read until the last face is done.
    MeshData out;
    std::vector<bool> outTextured;
    // -1 marks a vertex not yet taken over. Vertices are added at their first use, so those no
    // kept face refers to drop out.
    std::vector<int32_t> renumbered(original.vertices.size(), -1);
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        MeshFace face{};
        // One untextured corner makes the whole face untextured, so that mapTexture later sets all
        // three corners from one mapping.
        bool allTextured = true;
        for (int c = 0; c < 3; ++c) {
            const Wedge& wedge = wedges.wedges[indices[i + size_t(c)]];
            int32_t& vertex = renumbered[size_t(wedge.position)];
            if (vertex < 0)
                vertex = addVertex(out, original.vertices[size_t(wedge.position)]);
            face.corners[c] = {vertex, wedge.u, wedge.v};
            allTextured = allTextured && wedge.textured;
        }
        out.faces.push_back(face);
        outTextured.push_back(allTextured);
    }
    mesh = std::move(out);
    textured = std::move(outTextured);
}

// Counts what fromWedges will produce: a seam vertex split into two wedges counts once, since both
// lead back to one position.
size_t positionsUsed(const WedgeMesh& wedges, const std::vector<unsigned int>& indices, size_t vertexCount)
{
    std::vector<bool> used(vertexCount, false);
    size_t count = 0;
    for (unsigned int index : indices) {
        size_t position = size_t(wedges.wedges[index].position);
        count += used[position] ? 0 : 1;
        used[position] = true;
    }
    return count;
}

// Parts of the mesh that share no vertex, counted over the faces by their positions.
size_t partCount(const WedgeMesh& wedges, const std::vector<unsigned int>& indices, size_t vertexCount)
{
    std::vector<size_t> parent(vertexCount);
    for (size_t i = 0; i < vertexCount; ++i)
        parent[i] = i;
    // Finds the representative of a position's set, pointing entries at their grandparents on the
    // way to keep later walks short.
    auto root = [&](size_t i) {
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    };
    std::vector<bool> used(vertexCount, false);
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        size_t a = root(size_t(wedges.wedges[indices[i]].position));
        for (size_t c = 0; c < 3; ++c) {
            size_t p = size_t(wedges.wedges[indices[i + c]].position);
            used[p] = true;
            // The three corners join one set under a, which stays its own parent throughout the
            // loop and so remains the root.
            parent[root(p)] = a;
        }
    }
    size_t count = 0;
    for (size_t i = 0; i < vertexCount; ++i)
        count += used[i] && root(i) == i ? 1 : 0;
    return count;
}

}  // namespace

bool simplifyToFit(MeshData& mesh, std::vector<bool>& textured, size_t maxVertices, size_t maxFaces,
                   SimplifyReport& report, std::string& error)
{
    // Filled in before the early return, so the original sizes are reported on success and failure
    // alike.
    report = SimplifyReport{mesh.vertices.size(), mesh.faces.size(), false, 0, 0};
    if (mesh.vertices.size() <= maxVertices && mesh.faces.size() <= maxFaces)
        return true;
    WedgeMesh wedges = toWedges(mesh, textured);
    size_t wedgeCount = wedges.wedges.size();
    // Sized for the full index count, since the simplifier may write that many when it removes
    // little.
    std::vector<unsigned int> result(wedges.indices.size());
    // The face limit is asked for first; where the faces then use too many vertices, the target comes
    // down in proportion until both fit. Any deviation is accepted on the way: the size is what counts,
    // and the error the simplifier reports is said afterwards.
    size_t target = std::min(maxFaces, mesh.faces.size());
    size_t lastFaces = SIZE_MAX;
    for (int attempt = 0; attempt < 40 && target > 0; ++attempt) {
        float relative = 0;
        // Each attempt starts again from the full mesh rather than the last result, so the
        // reported error is measured against the original shape.
        size_t count = meshopt_simplify(result.data(), wedges.indices.data(), wedges.indices.size(),
                                        wedges.positions.data(), wedgeCount, sizeof(float) * 3, target * 3, 1.0f, 0,
                                        &relative);
        size_t faces = count / 3;
        std::vector<unsigned int> kept(result.begin(), result.begin() + std::ptrdiff_t(count));
        size_t vertices = positionsUsed(wedges, kept, mesh.vertices.size());
        if (faces <= maxFaces && vertices <= maxVertices && faces > 0) {
            // Small closed parts can collapse to nothing on the way; a model that only fits without some
            // of its parts cannot fit.
            size_t parts = partCount(wedges, wedges.indices, mesh.vertices.size());
            size_t keptParts = partCount(wedges, kept, mesh.vertices.size());
            if (keptParts < parts) {
                error = "simplified to " + std::to_string(faces) + " triangles it would lose " +
                        std::to_string(parts - keptParts) + " of its " + std::to_string(parts) +
                        " separate parts; a mesh may have " + std::to_string(maxFaces) + " triangles and " +
                        std::to_string(maxVertices) + " vertices";
                return false;
            }
            float scale = meshopt_simplifyScale(wedges.positions.data(), wedgeCount, sizeof(float) * 3);
            report.simplified = true;
            report.error = relative;
            report.absoluteError = relative * scale;
            fromWedges(wedges, kept, mesh, mesh, textured);
            return true;
        }
        // Gives up when a lower target no longer helps: nothing is left, the count did not fall
        // since the last attempt, or the simplifier stopped above the target.
        if (faces == 0 || faces >= lastFaces || faces > target) {
            error = "it cannot be simplified below " + std::to_string(faces) + " triangles and " +
                    std::to_string(vertices) +
                    " vertices without losing parts of it; a mesh may have " + std::to_string(maxFaces) +
                    " triangles and " + std::to_string(maxVertices) + " vertices";
            return false;
        }
        lastFaces = faces;
        // Only the vertex limit can have failed here, as faces is within the target. With 3000
        // faces on 3300 vertices and a limit of 3000, the next target is 3000 * 3000 / 3300 *
        // 0.98, cut to 2672.
        target = std::min(faces - 1, size_t(double(faces) * double(maxVertices) / double(vertices) * 0.98));
    }
    // Reached after 40 attempts or once the target is 0, which a face limit of 0 gives at the
    // outset.
    error = "the simplifier found no size under " + std::to_string(maxFaces) + " triangles and " +
            std::to_string(maxVertices) + " vertices";
    return false;
}

Bounds boundsOf(const MeshData& mesh)
{
    if (mesh.vertices.empty())
        return {};
    // Starts from a real vertex, not from zero, so that a mesh lying away from the origin does not
    // get bounds stretched to include it.
    Bounds b{mesh.vertices[0], mesh.vertices[0]};
    for (const Vec3& v : mesh.vertices) {
        b.lo = {std::min(b.lo.x, v.x), std::min(b.lo.y, v.y), std::min(b.lo.z, v.z)};
        b.hi = {std::max(b.hi.x, v.x), std::max(b.hi.y, v.y), std::max(b.hi.z, v.z)};
    }
    return b;
}

void centreMesh(MeshData& mesh)
{
    Bounds b = boundsOf(mesh);
    Vec3 centre = (b.lo + b.hi) * 0.5f;
    for (Vec3& v : mesh.vertices)
        v = v - centre;
}

// Scales about the origin, so a mesh that centreMesh has centred stays centred.
void scaleMesh(MeshData& mesh, float factor)
{
    for (Vec3& v : mesh.vertices)
        v = v * factor;
}

const char* mapTexture(MeshData& mesh, const std::vector<bool>& textured)
{
    Bounds b = boundsOf(mesh);
    Vec3 size = b.hi - b.lo, centre = (b.lo + b.hi) * 0.5f;
    float extents[3] = {size.x, size.y, size.z};
    float largest = std::max({size.x, size.y, size.z}), smallest = std::min({size.x, size.y, size.z});
    // Round means the smallest extent is over half the largest: 10 x 8 x 6 is mapped spherically,
    // 10 x 8 x 4 flat.
    bool round = smallest > largest * 0.5f;
    // The axis of the smallest extent, 0 for x, 1 for y and 2 for z, which the planar mapping
    // looks along and leaves out.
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
                // Rounding can leave a normalised component just past 1, where acos would give
                // NaN; v runs from 0 at the top (+y) to 1 at the bottom.
                corner.v = std::acos(std::clamp(d.y, -1.0f, 1.0f)) / pi;
            } else {
                // Across and up are z and y when x is thin, x and z when y is thin, and x and y
                // when z is thin.
                float a = thin == 0 ? p.z : p.x, c = thin == 1 ? p.z : p.y;
                float sa = thin == 0 ? size.z : size.x, sc = thin == 1 ? size.z : size.y;
                // Offsets from the centre span half the extent either way, giving 0 to 1; an
                // extent of zero takes the middle instead of dividing by it.
                corner.u = sa > 0 ? a / sa + 0.5f : 0.5f;
                corner.v = sc > 0 ? 0.5f - c / sc : 0.5f;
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
