#include "assets/mesh.h"

Mesh meshTable[meshSlotCount];
float vertexNormals[normalCapacity][3];

void loadMesh(const char*, int32_t) {}

void drawMesh(int32_t) {}

void computeVertexNormals(int32_t) {}
