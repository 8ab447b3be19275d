#include "content.h"
#include "importers.h"
void generateMusic(const ContentOptions&, std::vector<ContentEntry>&) {}
void generateGameSounds(const ContentOptions&, std::vector<ContentEntry>&) {}
bool importMesh(const std::string&, const std::string&, const MeshImportOptions&) { return false; }
bool importPicture(const std::string&, const std::string&, const PictureImportOptions&) { return false; }
