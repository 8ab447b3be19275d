// The files a model reader opens beside the model (an OBJ's materials, a glTF's buffers), opened only when
// they are regular files: a named pipe or a device named there would hold the reader for ever.
#pragma once

#include <assimp/DefaultIOSystem.h>

struct RegularFilesOnly : Assimp::DefaultIOSystem {
    using Assimp::DefaultIOSystem::Exists;
    bool Exists(const char* path) const override;
    Assimp::IOStream* Open(const char* path, const char* mode = "rb") override;
};
