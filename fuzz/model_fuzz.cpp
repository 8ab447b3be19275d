// Any bytes as a model file given to afterglow-assets mesh: read by the Open Asset Import Library under the
// extension the first byte picks, merged, simplified to fit and mapped. Whatever comes out holds only
// finite positions and coordinates within the caps, and encodes to an entry the demo's own check accepts.
#include "mesh_fit.h"
#include "model_import.h"

#include "assets/mesh.h"
#include "fuzz_support.h"

#include <cctype>
#include <cmath>
#include <string>

// Some of the Open Asset Import Library's readers fail on damaged files: the binary PLY reader reads out of
// bounds, the text one can loop for minutes on a header without its end, and the 3DS reader asks for tens
// of gigabytes on a chunk size it does not check. The tool reads models in a child process, whose fault,
// overrun or failed allocation is a refusal (the mesh tool's tests show it); here, in this process, such an
// input would stop the campaign, so whatever those readers could be given is left out: anything naming
// "ply", which the PLY readers look for at the start, and anything starting as a 3DS file does.
static bool reachesFaultyReader(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text.find("ply") != std::string::npos ||
           (size >= 2 && ((data[0] == 0x4D && data[1] == 0x4D) || (data[0] == 0x3D && data[1] == 0xC2)));
}

// The same library leaks on some damaged files it refuses (its STL reader, for one); those leaks are its
// own, end with the tool's child process, and only they are left out of the leak checks.
extern "C" const char* __lsan_default_suppressions() { return "leak:libassimp.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const hints[] = {"", "obj", "stl", "glb", "gltf", "fbx", "dae", "off"};
    if (size < 1 || reachesFaultyReader(data + 1, size - 1))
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
