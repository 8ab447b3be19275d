#include "importers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "file_io.h"
#include "file_kind.h"
#include "image_io.h"
#include "mesh_fit.h"
#include "model_import.h"

namespace {

bool refuse(const std::string& path, const std::string& why)
{
    std::fprintf(stderr, "afterglow-assets: %s: %s\n", path.c_str(), why.c_str());
    return false;
}

// The file functions' messages name the file already.
bool refuse(const std::string& why)
{
    std::fprintf(stderr, "afterglow-assets: %s\n", why.c_str());
    return false;
}

}  // namespace

bool importMesh(const std::string& inPath, const std::string& outPath, const MeshImportOptions& options)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!readWholeFile(inPath, bytes, error))
        return refuse(error);
    FileFormat sniffed = sniffFormat(bytes.data(), bytes.size());
    if (sniffed.kind != FileKind::unknown && sniffed.kind != FileKind::model)
        return refuse(inPath, std::string("a ") + sniffed.name + " of " + sizeText(bytes.size()) +
                                  ", not a model (glTF, OBJ, FBX, STL, PLY, 3DS, Collada and others are read)");
    ImportedModel model;
    if (!readModelFile(inPath, model, error))
        return refuse(inPath, (model.format.empty() ? "" : model.format + " file of " + sizeText(bytes.size()) + ": ") +
                                  error);
    MeshData& mesh = model.mesh;
    SimplifyReport simplified;
    if (!simplifyToFit(mesh, model.textured, size_t(normalCapacity), size_t(options.maxFaces), simplified, error))
        return refuse(inPath, std::to_string(simplified.fromVertices) + " vertices and " +
                                  std::to_string(simplified.fromFaces) + " triangles: " + error);
    size_t fromFile = size_t(std::count(model.textured.begin(), model.textured.end(), true));
    std::string mapping = fromFile == model.textured.size() ? "from the file" : mapTexture(mesh, model.textured);
    if (fromFile > 0 && fromFile < model.textured.size())
        mapping = "from the file, " + mapping + " elsewhere";
    if (options.centre)
        centreMesh(mesh);
    float scale = options.scale;
    if (options.fit > 0) {
        Bounds b = boundsOf(mesh);
        float across = std::max({b.hi.x - b.lo.x, b.hi.y - b.lo.y, b.hi.z - b.lo.z});
        if (!(across > 0))
            return refuse(inPath, "it has no extent to scale to " + std::to_string(options.fit) + " across");
        scale = options.fit / across;
    }
    scaleMesh(mesh, scale);
    std::vector<uint8_t> entry = encodeMeshEntry(mesh);
    if (!writeWholeFile(outPath, entry, error))
        return refuse(error);
    if (simplified.simplified)
        std::printf("%s: simplified from %zu vertices and %zu triangles to %zu and %zu, deviating at most %.2f%% of "
                    "its size (%.3g units before scaling)\n",
                    inPath.c_str(), simplified.fromVertices, simplified.fromFaces, mesh.vertices.size(),
                    mesh.faces.size(), simplified.error * 100, simplified.absoluteError);
    Bounds b = boundsOf(mesh);
    std::printf("%s: %zu vertices, %zu triangles, %.4g x %.4g x %.4g across, texture coordinates %s, %zu bytes\n",
                outPath.c_str(), mesh.vertices.size(), mesh.faces.size(), b.hi.x - b.lo.x, b.hi.y - b.lo.y,
                b.hi.z - b.lo.z, mapping.c_str(), entry.size());
    return true;
}

bool importPicture(const std::string& inPath, const std::string& outPath, const PictureImportOptions& options)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!readWholeFile(inPath, bytes, error))
        return refuse(error);
    RgbPicture picture;
    if (!decodePicture(bytes, picture, error))
        return refuse(inPath, error);
    int fromWidth = picture.width, fromHeight = picture.height;
    std::string cropped;
    if (options.crop && options.width > 0) {
        // The middle of the picture at the aspect asked for, so that scaling does not distort it.
        double want = double(options.width) / options.height, have = double(picture.width) / picture.height;
        int w = picture.width, h = picture.height;
        if (have > want * 1.01)
            w = std::max(1, int(std::lround(h * want)));
        else if (have < want / 1.01)
            h = std::max(1, int(std::lround(w / want)));
        if (w != picture.width || h != picture.height) {
            cropped = ", cropped to its middle " + std::to_string(w) + " x " + std::to_string(h);
            RgbPicture middle{w, h, std::vector<uint8_t>(size_t(w) * size_t(h) * 3)};
            int left = (picture.width - w) / 2, top = (picture.height - h) / 2;
            for (int y = 0; y < h; ++y)
                std::copy_n(&picture.rgb[(size_t(top + y) * size_t(picture.width) + size_t(left)) * 3], size_t(w) * 3,
                            &middle.rgb[size_t(y) * size_t(w) * 3]);
            picture = std::move(middle);
        }
    }
    if (options.width > 0 && (options.width != picture.width || options.height != picture.height)) {
        Canvas canvas = makeCanvas(picture.width, picture.height);
        for (size_t i = 0; i < canvas.pixels.size(); ++i)
            canvas.pixels[i] = {picture.rgb[i * 3] / 255.0f, picture.rgb[i * 3 + 1] / 255.0f, picture.rgb[i * 3 + 2] / 255.0f};
        Canvas scaled = resizeCanvas(canvas, options.width, options.height);
        picture = {scaled.width, scaled.height, toRgb8(scaled)};
    }
    std::vector<uint8_t> jpeg = encodeJpeg(picture, options.quality);
    if (!writeWholeFile(outPath, jpeg, error))
        return refuse(error);
    std::printf("%s: %d x %d, quality %d, %zu bytes, from a %s of %d x %d%s\n", outPath.c_str(), picture.width,
                picture.height, options.quality, jpeg.size(), sniffFormat(bytes.data(), bytes.size()).name, fromWidth,
                fromHeight, cropped.c_str());
    return true;
}
