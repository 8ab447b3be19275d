// Mesh drawing, apart from the loading so that programs that only read meshes need no GL.
#include "assets/mesh.h"

#include <GL/gl.h>

void drawMesh(int32_t slot)
{
    const Mesh& mesh = meshTable[slot];
    glBegin(GL_TRIANGLES);
    for (int32_t f = 0; f < mesh.faceCount; ++f)
        for (const MeshCorner& corner : mesh.faces[f].corners) {
            glTexCoord2fv(&corner.u);
            glVertex3fv(mesh.vertices + 3 * corner.vertexIndex);
        }
    glEnd();
}
