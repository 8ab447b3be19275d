/*
 * Answers every mesh or picture import with false, writing no file.
 */
#include "content.h"
#include "importers.h"
bool importMesh(const std::string&, const std::string&, const MeshImportOptions&) { return false; }
bool importPicture(const std::string&, const std::string&, const PictureImportOptions&) { return false; }
