/*
 * Turns a model or a picture file into the bytes of a mesh entry or a JPEG entry. Both importers
 * follow the same course: read the whole input, decode it, reshape the result in memory, encode
 * it, and hand the bytes to deliverImport. The summary on standard output comes only after
 * delivery has succeeded. A failure at any step goes through refuse, which prints the reason and
 * supplies the false that the importer returns.
 */
#include "importers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "image_io.h"
#include "mesh_fit.h"
#include "model_counts.h"
#include "model_import.h"
#include "pack_file.h"
#include "shell/file_io.h"
#include "shell/file_kind.h"

namespace {

// The result is false in every case, so that a caller can report and fail in one statement, return
// refuse(...).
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

// The scaling is done on a float canvas, where the bytes 0 to 255 become 0 to 1, and toRgb8 turns
// the result back into bytes.
RgbPicture scaledPicture(const RgbPicture& picture, int width, int height)
{
    Canvas canvas = makeCanvas(picture.width, picture.height);
    // Pixel i takes three bytes from i * 3 on, so pixel 10 is made of bytes 30, 31 and 32.
    for (size_t i = 0; i < canvas.pixels.size(); ++i)
        canvas.pixels[i] = {picture.rgb[i * 3] / 255.0f, picture.rgb[i * 3 + 1] / 255.0f, picture.rgb[i * 3 + 2] / 255.0f};
    Canvas scaled = resizeCanvas(canvas, width, height);
    return {scaled.width, scaled.height, toRgb8(scaled)};
}

// The part of the picture of the given width and height, from its left and top.
RgbPicture cutPicture(const RgbPicture& picture, int left, int top, int width, int height)
{
    // Nothing is clipped here: left + width and top + height must stay within the picture, or the
    // copy reads past its end. With a picture 100 wide, left 10 and top 5, row 2 of the part
    // starts at byte ((5 + 2) * 100 + 10) * 3 = 2130.
    RgbPicture part{width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 3)};
    for (int y = 0; y < height; ++y)
        std::copy_n(&picture.rgb[(size_t(top + y) * size_t(picture.width) + size_t(left)) * 3], size_t(width) * 3,
                    &part.rgb[size_t(y) * size_t(width) * 3]);
    return part;
}

// The picture in the middle of a black one of the given size.
RgbPicture paddedPicture(const RgbPicture& picture, int width, int height)
{
    RgbPicture padded{width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 3, 0)};
    // The picture must be no larger than the frame, or these offsets turn negative. An odd
    // remainder goes to the right or the bottom: 5 spare columns leave 2 on the left and 3 on the
    // right.
    int left = (width - picture.width) / 2, top = (height - picture.height) / 2;
    for (int y = 0; y < picture.height; ++y)
        std::copy_n(&picture.rgb[size_t(y) * size_t(picture.width) * 3], size_t(picture.width) * 3,
                    &padded.rgb[(size_t(top + y) * size_t(width) + size_t(left)) * 3]);
    return padded;
}

// Brings the picture to the size asked for in the shape asked for; returns what was done beyond scaling.
std::string shapePicture(RgbPicture& picture, const PictureImportOptions& options)
{
    const int width = options.width, height = options.height;
    // Both sizes asked for must be above 0, since the shapes are ratios; importPicture comes here
    // only when a width was given.
    double want = double(width) / height, have = double(picture.width) / picture.height;
    // Shapes within about 1% of each other count as the same and are scaled straight to the size,
    // without bars, cuts or a note. 1366 x 768 (1.779) asked for at 1280 x 720 (1.778) is such a
    // case.
    bool wider = have > want * 1.01, narrower = have < want / 1.01;
    std::string done;
    int w = width, h = height;  // the size the picture is scaled to
    if ((wider || narrower) && options.shape == PictureShape::crop) {
        // The middle of the picture at the shape asked for, so that scaling does not distort it.
        int cw = wider ? std::max(1, int(std::lround(picture.height * want))) : picture.width;
        int ch = narrower ? std::max(1, int(std::lround(picture.width / want))) : picture.height;
        done = ", cropped to its middle " + std::to_string(cw) + " x " + std::to_string(ch);
        // A 1920 x 1080 picture asked for at 500 x 500 keeps 1080 x 1080, cut from column 420, and
        // is scaled afterwards.
        picture = cutPicture(picture, (picture.width - cw) / 2, (picture.height - ch) / 2, cw, ch);
    } else if ((wider || narrower) && options.shape == PictureShape::fit) {
        // Only the side that would leave a gap shrinks: 1920 x 1080 into 800 x 800 gives w = 800
        // and h = 450, and the padding then puts 175 black rows above and below. The floor of 1
        // keeps a very thin picture from rounding to nothing.
        if (wider)
            h = std::max(1, int(std::lround(width / have)));
        else
            w = std::max(1, int(std::lround(height * have)));
        done = ", fitted inside with black bars " + std::string(wider ? "above and below" : "left and right");
    } else if (wider || narrower) {
        done = ", stretched";
    }
    // This compares with the picture as it is after a crop, so one already at the size is not
    // resampled.
    if (w != picture.width || h != picture.height)
        picture = scaledPicture(picture, w, h);
    if (w != width || h != height)
        picture = paddedPicture(picture, width, height);
    return done;
}

}  // namespace

bool deliverImport(const std::string& outPath, const std::vector<uint8_t>& bytes, std::vector<uint8_t>* into,
                   std::string& error)
{
    if (!into)
        return writeWholeFile(outPath, bytes, error);
    *into = bytes;
    return true;
}

MadeFile meshMade()
{
    // The two sizes agree only when the bytes passed in are the whole file, so a longer file that
    // merely begins like a mesh entry does not count as one.
    return {"a mesh entry", {"hjb"}, [](const std::vector<uint8_t>& head, uint64_t size) {
                return size == head.size() && holdsMeshEntry(head);
            }};
}

MadeFile pictureMade() { return madeOfFormat("a JPEG picture", "JPEG picture", {"jpg", "jpeg"}); }
MadeFile trackMade() { return madeOfFormat("an MP3 track", "MP3 audio", {"mp3"}); }
MadeFile soundMade() { return madeOfFormat("a WAV sound", "WAV audio", {"wav"}); }

bool importMesh(const std::string& inPath, const std::string& outPath, const MeshImportOptions& options,
                std::vector<uint8_t>* into)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!readWholeFile(inPath, bytes, error))
        return refuse(error);
    FileFormat sniffed = sniffFormat(bytes.data(), bytes.size());
    // Only a format recognised as something else is refused here. An unknown one goes on, and the
    // model reader decides.
    if (sniffed.kind != FileKind::unknown && sniffed.kind != FileKind::model)
        return refuse(inPath, describedFormat(sniffed) + " of " + sizeText(bytes.size()) +
                                  ", not a model (glTF, OBJ, FBX, STL, PLY, 3DS, Collada and others are read)");
    ImportedModel model;
    if (!modelCountsFit(bytes, error)) {
        // The model has not been read yet and model.format is still empty, so the name for the
        // message comes from the path.
        std::string format = modelFormatName(inPath);
        return refuse(inPath, (format.empty() ? "" : format + " file of " + sizeText(bytes.size()) + ": ") + error);
    }
    if (!readModelFile(inPath, model, error))
        return refuse(inPath, (model.format.empty() ? "" : model.format + " file of " + sizeText(bytes.size()) + ": ") +
                                  error);
    MeshData& mesh = model.mesh;
    SimplifyReport simplified;
    // The vertex limit is normalCapacity whatever the options say; maxFaces lowers only the
    // triangle limit.
    if (!simplifyToFit(mesh, model.textured, size_t(normalCapacity), size_t(options.maxFaces), simplified, error))
        return refuse(inPath, std::to_string(simplified.fromVertices) + " vertices and " +
                                  std::to_string(simplified.fromFaces) + " triangles: " + error);
    size_t fromFile = size_t(std::count(model.textured.begin(), model.textured.end(), true));
    // When every flag is set, mapTexture is not called at all. With 300 of 500 set, the message
    // names both sources; with none set, it is mapTexture's answer alone.
    std::string mapping = fromFile == model.textured.size() ? "from the file" : mapTexture(mesh, model.textured);
    if (fromFile > 0 && fromFile < model.textured.size())
        mapping = "from the file, " + mapping + " elsewhere";
    if (options.centre)
        centreMesh(mesh);
    float scale = options.scale;
    if (options.fit > 0) {
        Bounds b = boundsOf(mesh);
        float across = std::max({b.hi.x - b.lo.x, b.hi.y - b.lo.y, b.hi.z - b.lo.z});
        // Written as a negation so that a NaN extent is refused too, which across <= 0 would let
        // through.
        if (!(across > 0))
            return refuse(inPath, "it has no extent to scale to " + std::to_string(options.fit) + " across");
        // A requested fit replaces options.scale. A model of 2 x 5 x 4 with fit 100 gets the
        // factor 20 and ends at 40 x 100 x 80.
        scale = options.fit / across;
    }
    scaleMesh(mesh, scale);
    std::vector<uint8_t> entry = encodeMeshEntry(mesh);
    if (!deliverImport(outPath, entry, into, error))
        return refuse(error);
    if (simplified.simplified)
        std::printf("%s: simplified from %zu vertices and %zu triangles to %zu and %zu, deviating at most %.2f%% of "
                    "its size (%.3g units before scaling)\n",
                    inPath.c_str(), simplified.fromVertices, simplified.fromFaces, mesh.vertices.size(),
                    mesh.faces.size(), simplified.error * 100, simplified.absoluteError);
    Bounds b = boundsOf(mesh);
    // Measured again because the mesh has been scaled since. With expectedMeshSize at 100, the
    // warning below appears above 400 or under 25, and the import still succeeds.
    float across = std::max({b.hi.x - b.lo.x, b.hi.y - b.lo.y, b.hi.z - b.lo.z});
    std::printf("%s: %zu vertices, %zu triangles, %.4g x %.4g x %.4g across, centred at (%.4g, %.4g, %.4g), "
                "texture coordinates %s, %zu bytes\n",
                outPath.c_str(), mesh.vertices.size(), mesh.faces.size(), b.hi.x - b.lo.x, b.hi.y - b.lo.y,
                b.hi.z - b.lo.z, (b.lo.x + b.hi.x) / 2, (b.lo.y + b.hi.y) / 2, (b.lo.z + b.hi.z) / 2, mapping.c_str(),
                entry.size());
    // A model many times too large puts the cameras inside it; one many times too small is a speck.
    if (across > 4 * expectedMeshSize || across < expectedMeshSize / 4)
        std::printf("%s: warning: %.4g units across, where the scenes' cameras expect about %.0f; --fit %.0f "
                    "scales it to that\n",
                    outPath.c_str(), across, expectedMeshSize, expectedMeshSize);
    return true;
}

bool importPicture(const std::string& inPath, const std::string& outPath, const PictureImportOptions& options,
                   std::vector<uint8_t>* into)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!readWholeFile(inPath, bytes, error))
        return refuse(error);
    RgbPicture picture;
    // Carries the wanted size into decodePicture and brings back the file's own size, the scale it
    // was read at and any warnings.
    PictureReading reading;
    reading.width = options.width;
    reading.height = options.height;
    if (!decodePicture(bytes, picture, error, &reading))
        return refuse(inPath, error);
    for (const std::string& warning : reading.warnings)
        std::fprintf(stderr, "afterglow-assets: %s: warning: %s\n", inPath.c_str(), warning.c_str());
    std::string scale;
    if (reading.eighths != 8) {
        // Reduces the fraction for the message: 4 eighths become 1/2 and 6 become 3/4. This has to
        // come before shapePicture, which changes the width and height quoted here.
        int divisor = std::gcd(reading.eighths, 8);
        scale = ", read at " + std::to_string(reading.eighths / divisor) + "/" + std::to_string(8 / divisor) +
                " of its size (" + std::to_string(picture.width) + " x " + std::to_string(picture.height) + ")";
    }
    std::string shaped = options.width > 0 ? shapePicture(picture, options) : "";
    std::vector<uint8_t> jpeg = encodeJpeg(picture, options.quality);
    if (!deliverImport(outPath, jpeg, into, error))
        return refuse(error);
    std::printf("%s: %d x %d, quality %d, %zu bytes, from a %s of %d x %d%s%s\n", outPath.c_str(), picture.width,
                picture.height, options.quality, jpeg.size(), sniffFormat(bytes.data(), bytes.size()).name,
                reading.fileWidth, reading.fileHeight, scale.c_str(), shaped.c_str());
    return true;
}
