// Any bytes as a mesh entry. loadMesh takes exactly what checkMeshEntry accepts, copies it unchanged into
// arena blocks of exactly its size, and leaves the slot empty otherwise; computeVertexNormals and drawMesh
// then stay inside the mesh, and every normal is finite.
#include "assets/arena.h"
#include "assets/mesh.h"

#include "fuzz_support.h"
#include "gl_recorder.h"
#include "test_shell.h"

#include <cmath>
#include <cstring>
#include <string>

static int32_t readInt32(const uint8_t* bytes)
{
    int32_t value;
    std::memcpy(&value, bytes, 4);
    return value;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > scratchBufferSize)
        return 0;
    resetTestShell();
    glRecorderReset();
    bool valid = checkMeshEntry(data, uint32_t(size)).empty();
    int32_t vertexCount = valid ? readInt32(data) : 0;
    int32_t faceCount = valid ? readInt32(data + 4 + 12 * vertexCount) : 0;
    // An arena of exactly the mesh's two blocks, followed at once by scratchBuffer with the entry in it: a
    // copy that overran its block would show as a changed entry.
    initExactArena(12 * vertexCount + 36 * faceCount, scratchBufferSize);
    attachSingleEntry("FUZZ.HJB", data, size);
    loadMesh("FUZZ.HJB", 0);
    const Mesh& mesh = meshTable[0];
    fuzzRequire(std::memcmp(scratchBuffer, data, size) == 0, "loading wrote past its arena blocks");
    if (!valid) {
        fuzzRequire(mesh.vertexCount == 0 && mesh.faceCount == 0, "a refused mesh left its slot filled");
        fuzzRequire(testShell.messages.size() == 1 && testShell.messages[0].find("FUZZ.HJB") != std::string::npos,
                    "a refused mesh was not named in one message");
        return 0;
    }
    fuzzRequire(testShell.messages.empty(), "a sound mesh was refused");
    fuzzRequire(mesh.vertexCount == vertexCount && mesh.faceCount == faceCount, "the counts differ from the entry");
    fuzzRequire(std::memcmp(mesh.vertices, data + 4, 12 * size_t(vertexCount)) == 0 &&
                    std::memcmp(mesh.faces, data + 8 + 12 * vertexCount, 36 * size_t(faceCount)) == 0,
                "the mesh is not the entry's copy");

    computeVertexNormals(0);
    for (int32_t i = 0; i < vertexCount; ++i)
        for (float component : vertexNormals[i])
            fuzzRequire(std::isfinite(component), "a vertex normal is not finite");
    drawMesh(0);
    fuzzRequire(glRecorderCalls("glVertex").size() == 3 * size_t(faceCount), "not three corners per face drawn");
    return 0;
}
