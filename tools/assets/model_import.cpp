#include "model_import.h"
#include "model_files.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/importerdesc.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

namespace {

// Node trees are walked recursively; files that nest deeper are refused rather than exhaust the stack.
constexpr int deepestNode = 200;

// Compared bit by bit, so 0 and -0 would differ here; vertexAt settles the sign before it builds a
// key.
struct PositionKey {
    float x, y, z;
    bool operator==(const PositionKey& o) const { return std::memcmp(this, &o, sizeof o) == 0; }
};

// Hashes the same bits that equality compares, so equal keys always fall in one bucket.
struct PositionHash {
    size_t operator()(const PositionKey& k) const
    {
        uint32_t words[3];
        std::memcpy(words, &k, sizeof words);
        return (size_t(words[0]) * 73856093u) ^ (size_t(words[1]) * 19349663u) ^ (size_t(words[2]) * 83492791u);
    }
};

struct Merge {
    const aiScene* scene;
    ImportedModel& model;
    std::unordered_map<PositionKey, int32_t, PositionHash> positions;
    std::string error;

    // Only exactly equal positions are merged, with no tolerance: points that differ in the last
    // bit stay two vertices.
    int32_t vertexAt(const aiVector3D& p)
    {
        // -0 and 0 are one position.
        PositionKey key{p.x + 0.0f, p.y + 0.0f, p.z + 0.0f};
        auto found = positions.find(key);
        if (found != positions.end())
            return found->second;
        int32_t index = addVertex(model.mesh, {key.x, key.y, key.z});
        positions.emplace(key, index);
        return index;
    }

    // A mesh without triangles or positions is skipped and still counts as success; false always
    // comes with error set.
    bool addMesh(const aiMesh& mesh, const aiMatrix4x4& transform)
    {
        if (!(mesh.mPrimitiveTypes & aiPrimitiveType_TRIANGLE) || !mesh.mVertices)
            return true;
        // Checked before any face is copied, and on the mesh's full face count: with 7999990 faces
        // held, a mesh of 10 passes and one of 11 is refused.
        if (model.mesh.faces.size() + mesh.mNumFaces > largestMergedFaces) {
            error = "its meshes come to more than " + std::to_string(largestMergedFaces) + " triangles";
            return false;
        }
        // A mirroring transform turns the winding over; the corners are swapped back so that the faces
        // still run counter-clockwise seen from outside.
        bool mirrored = transform.Determinant() < 0;
        const aiVector3D* uvs = mesh.mTextureCoords[0];
        // Merged index of each of the mesh's vertices, -1 until a face first uses it. Each is
        // transformed and looked up once, and vertices no face uses never reach the result.
        std::vector<int32_t> vertexOf(mesh.mNumVertices, -1);
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            const aiFace& face = mesh.mFaces[f];
            if (face.mNumIndices != 3)
                continue;
            MeshFace out{};
            for (int c = 0; c < 3; ++c) {
                unsigned index = face.mIndices[c];
                if (index >= mesh.mNumVertices) {
                    error = "a face names vertex " + std::to_string(index) + " of a mesh of " +
                            std::to_string(mesh.mNumVertices);
                    return false;
                }
                if (vertexOf[index] < 0) {
                    aiVector3D p = transform * mesh.mVertices[index];
                    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
                        error = "a vertex has a position that is not a finite number";
                        return false;
                    }
                    vertexOf[index] = vertexAt(p);
                }
                // Without coordinates, or with one that is not finite, the corner ends up at u 0,
                // v 1 after the flip below.
                float u = uvs ? uvs[index].x : 0, v = uvs ? uvs[index].y : 0;
                if (!std::isfinite(u) || !std::isfinite(v))
                    u = v = 0;
                // The file's v runs up from the picture's bottom; the mesh's from its top row.
                out.corners[c] = {vertexOf[index], u, 1 - v};
            }
            // Whole corners are swapped, so each position keeps its texture coordinates: 0, 1, 2
            // becomes 0, 2, 1.
            if (mirrored)
                std::swap(out.corners[1], out.corners[2]);
            model.mesh.faces.push_back(out);
            // Pushed together with the face, so that both lists share one index.
            model.textured.push_back(uvs != nullptr);
        }
        return true;
    }

    // The root has depth 0, so a node at depth 200 is still taken and one at 201 is refused.
    bool addNode(const aiNode& node, const aiMatrix4x4& parent, int depth)
    {
        if (depth > deepestNode) {
            error = "its nodes nest more than " + std::to_string(deepestNode) + " deep";
            return false;
        }
        aiMatrix4x4 transform = parent * node.mTransformation;
        // A mesh named by several nodes is added once for each, under that node's transform; an
        // index outside the scene's list is passed over.
        for (unsigned i = 0; i < node.mNumMeshes; ++i)
            if (node.mMeshes[i] < scene->mNumMeshes && !addMesh(*scene->mMeshes[node.mMeshes[i]], transform))
                return false;
        for (unsigned i = 0; i < node.mNumChildren; ++i)
            if (node.mChildren[i] && !addNode(*node.mChildren[i], transform, depth + 1))
                return false;
        return true;
    }
};

// What a mesh entry has no place for: animations, skins, cameras and lights. They are removed before the
// library checks the scene, so that a model is not refused for an animation it would lose anyway (games'
// exporters write keys past the animation's stated end).
constexpr int unusedComponents = aiComponent_ANIMATIONS | aiComponent_BONEWEIGHTS | aiComponent_CAMERAS |
                                 aiComponent_LIGHTS;

void configure(Assimp::Importer& importer)
{
    importer.SetIOHandler(new RegularFilesOnly);  // the importer owns it
    // Points and lines are dropped, and so are triangles of no area, which carry no surface to draw.
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
    importer.SetPropertyBool(AI_CONFIG_PP_FD_REMOVE, true);
    importer.SetPropertyInteger(AI_CONFIG_PP_RVC_FLAGS, unusedComponents);
}

// The steps after that removal; the check of the scene's structure runs first among them, before any step
// relies on it.
constexpr unsigned importSteps = aiProcess_Triangulate | aiProcess_JoinIdenticalVertices | aiProcess_SortByPType |
                                 aiProcess_FindDegenerates | aiProcess_GenUVCoords | aiProcess_ValidateDataStructure;

// Texture coordinates that are all one point (an exporter's single "vt 0 0") map no picture onto the
// model: it gets the generated mapping, exactly as a model without any does.
void dropSinglePointCoordinates(ImportedModel& model)
{
    const MeshCorner* first = nullptr;
    for (size_t f = 0; f < model.mesh.faces.size(); ++f) {
        if (!model.textured[f])
            continue;
        for (const MeshCorner& corner : model.mesh.faces[f].corners) {
            if (!first)
                first = &corner;
            else if (corner.u != first->u || corner.v != first->v)
                return;
        }
    }
    for (size_t f = 0; f < model.mesh.faces.size(); ++f) {
        if (!model.textured[f])
            continue;
        model.textured[f] = false;
        for (MeshCorner& corner : model.mesh.faces[f].corners) {
            corner.u = 0;
            corner.v = 1;
        }
    }
}

// "glTF2 Importer" and the like, without the last word.
std::string readerName(const Assimp::Importer& importer, const std::string& extension)
{
    const aiImporterDesc* description = importer.GetImporterInfo(importer.GetImporterIndex(extension.c_str()));
    if (!description || !description->mName)
        return "";
    std::string name = description->mName;
    if (size_t cut = name.rfind(" Importer"); cut != std::string::npos)
        name.erase(cut);
    return name;
}

bool convertScene(const aiScene* scene, const Assimp::Importer& importer, ImportedModel& model, std::string& error)
{
    if (!scene) {
        std::string why = importer.GetErrorString();
        // Said when removing points and lines left nothing.
        if (why.find("No meshes remaining") != std::string::npos)
            why = "it holds no triangles, only points or lines";
        // Said when a size in the file asks for more memory than there is.
        if (why == "std::bad_alloc")
            why = "the model reader ran out of memory on it (damaged, or far too large)";
        error = why.empty() ? "no reader takes it" : why;
        return false;
    }
    Merge merge{scene, model, {}, {}};
    if (scene->mRootNode && !merge.addNode(*scene->mRootNode, aiMatrix4x4(), 0)) {
        error = merge.error;
        return false;
    }
    if (model.mesh.faces.empty()) {
        error = "it holds no triangles (" + std::to_string(scene->mNumMeshes) + " meshes" +
                (scene->mNumMeshes ? ", none with a face of three corners and some area)" : ")");
        return false;
    }
    dropSinglePointCoordinates(model);
    return true;
}

// A dot before the last slash belongs to a directory: "a.b/model" gives "", "a/model.v2.obj" gives
// "obj".
std::string extensionOf(const std::string& path)
{
    size_t dot = path.rfind('.'), slash = path.rfind('/');
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? "" : path.substr(dot + 1);
}

}  // namespace

std::string modelFormatName(const std::string& path)
{
    return readerName(Assimp::Importer(), extensionOf(path));
}

bool readModelFileHere(const std::string& path, ImportedModel& model, std::string& error)
{
    model = ImportedModel{};
    Assimp::Importer importer;
    configure(importer);
    model.format = readerName(importer, extensionOf(path));
    const aiScene* scene = importer.ReadFile(path, aiProcess_RemoveComponent);
    if (scene)
        scene = importer.ApplyPostProcessing(importSteps);
    return convertScene(scene, importer, model, error);
}

