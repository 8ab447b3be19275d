// Importers for content of your own: Wavefront OBJ meshes and PNG or JPEG pictures.
#pragma once

#include <string>

struct MeshImportOptions {
    float scale = 1;
    bool centre = false;   // move the bounding box's centre to the origin (before scaling)
};

struct PictureImportOptions {
    int width = 0, height = 0;   // 0: keep the picture's own size
    int quality = 90;
};

// Each prints what it wrote, or why it refused, naming the file; false on refusal.
bool importMesh(const std::string& objPath, const std::string& outPath, const MeshImportOptions& options);
bool importPicture(const std::string& inPath, const std::string& outPath, const PictureImportOptions& options);
