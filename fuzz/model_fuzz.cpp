// Any bytes as a model file given to afterglow-assets mesh: read by the Open Asset Import Library under the
// extension the first byte picks, merged, simplified to fit and mapped. Whatever comes out holds only
// finite positions and coordinates within the caps, and encodes to an entry the demo's own check accepts.
#include "mesh_fit.h"
#include "model_import.h"

#include "assets/mesh.h"
#include "fuzz_support.h"

#include <cmath>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const hints[] = {"", "obj", "stl", "ply", "glb", "gltf", "fbx", "dae", "3ds", "off"};
    if (size < 1)
        return 0;
    const char* hint = hints[data[0] % std::size(hints)];
    ImportedModel model;
    std::string error;
    if (!readModelBytes(data + 1, size - 1, hint, model, error)) {
        fuzzRequire(!error.empty(), "a refused model gave no reason");
        return 0;
    }
    fuzzRequire(!model.mesh.faces.empty() && model.textured.size() == model.mesh.faces.size(),
                "a model was read without faces or without a flag per face");
    SimplifyReport report;
    if (!simplifyToFit(model.mesh, model.textured, normalCapacity, normalCapacity, report, error)) {
        fuzzRequire(!error.empty(), "a model that does not fit gave no reason");
        return 0;
    }
    mapTexture(model.mesh, model.textured);
    for (const Vec3& v : model.mesh.vertices)
        fuzzRequire(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z), "a position is not finite");
    for (const MeshFace& face : model.mesh.faces)
        for (const MeshCorner& corner : face.corners)
            fuzzRequire(std::isfinite(corner.u) && std::isfinite(corner.v), "a texture coordinate is not finite");
    std::vector<uint8_t> entry = encodeMeshEntry(model.mesh);
    fuzzRequire(checkMeshEntry(entry.data(), uint32_t(entry.size())).empty(), "the entry made does not load");
    return 0;
}
