// The breathing mesh of the third scene: the deformed copy rebuilt every frame from the rest shape, scaled
// per axis, with reflection-map texture coordinates from the rest shape's normals seen by the camera.
#include "assets/mesh.h"
#include "clock/clock.h"
#include "demo/timeline.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

void deformEnvMesh()
{
    const Mesh& rest = meshTable[envMeshRest];
    Mesh& deformed = meshTable[envMeshDeformed];
    double time = demoTime.load(std::memory_order_relaxed);
    float sx = float(1 + 0.21 * std::sin(time / 180 - 2));
    float sy = float(1 + 0.1 * std::sin(time / 180) + 0.15 * std::cos(time / 200 + 10));
    float sz = float(1 + 0.23 * std::sin(time / 175 + 1));
    int vertexCount = std::min(rest.vertexCount, deformed.vertexCount);
    for (int i = 0; i < vertexCount; ++i) {
        deformed.vertices[i * 3 + 0] = sx * rest.vertices[i * 3 + 0];
        deformed.vertices[i * 3 + 1] = sy * rest.vertices[i * 3 + 1];
        deformed.vertices[i * 3 + 2] = sz * rest.vertices[i * 3 + 2];
    }

    // u and v are the normal's eye-space x and y mapped from [-1, 1] to [0, 1]: the first two rows of the
    // matrix's rotation part; its translation does not move a direction.
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    for (int f = 0; f < deformed.faceCount; ++f)
        for (MeshCorner& corner : deformed.faces[f].corners) {
            const float* n = vertexNormals[corner.vertexIndex];
            corner.u = (1 + n[0] * m[0] + n[1] * m[4] + n[2] * m[8]) * 0.5f;
            corner.v = (1 + n[0] * m[1] + n[1] * m[5] + n[2] * m[9]) * 0.5f;
        }
}
