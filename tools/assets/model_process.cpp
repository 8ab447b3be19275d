// Models read in a child process: the Open Asset Import Library's own readers are not safe on hostile
// files (its binary PLY reader reads out of bounds, its 3DS and DirectX readers fill any amount of memory,
// its PLY text reader loops on a header without its end), and a fault there must end a child, not the tool;
// a child that goes over its memory or time is stopped. The child sends the merged mesh back through a
// pipe, and the parent takes it only once it has checked every count, index and number.
#include "model_import.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "limited_child.h"

namespace {

// The child's report, in this machine's byte order: whether it read the model, then the reason, or the
// vertices, the faces and a textured flag per face.
constexpr size_t longestText = 65536;
constexpr size_t largestReport = 1 + 2 * 4 + longestText + largestMergedFaces * 3 * sizeof(Vec3) +
                                 largestMergedFaces * (sizeof(MeshFace) + 1);
// The reader's limits, sized for the largest models users bring (a scan of a few million triangles takes
// about a gigabyte and a few tens of seconds): beyond them a hostile file is stopped, whether it has the
// reader fill memory, loop, or wait on something that never comes. AFTERGLOW_MODEL_MEMORY (megabytes) and
// AFTERGLOW_MODEL_SECONDS (on the clock; the processor time allowed is half of it) change them.
constexpr uint64_t readerMegabytes = 2048;
constexpr int readerSeconds = 240;
// Beyond these a setting is a slip of the keyboard, not a machine.
constexpr uint64_t mostReaderMegabytes = uint64_t(1) << 24;
constexpr uint64_t mostReaderSeconds = 86400;

void putBytes(std::vector<uint8_t>& out, const void* data, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

void putText(std::vector<uint8_t>& out, const std::string& text)
{
    uint32_t size = uint32_t(std::min(text.size(), longestText));
    putBytes(out, &size, 4);
    putBytes(out, text.data(), size);
}

std::vector<uint8_t> encodeReport(bool read, const ImportedModel& model, const std::string& error)
{
    std::vector<uint8_t> out(1, read);
    if (!read) {
        putText(out, error);
        return out;
    }
    uint32_t vertices = uint32_t(model.mesh.vertices.size()), faces = uint32_t(model.mesh.faces.size());
    putBytes(out, &vertices, 4);
    putBytes(out, model.mesh.vertices.data(), vertices * sizeof(Vec3));
    putBytes(out, &faces, 4);
    putBytes(out, model.mesh.faces.data(), faces * sizeof(MeshFace));
    for (bool textured : model.textured)
        out.push_back(textured);
    return out;
}

// Reads the report back, trusting nothing of it: every count against the bytes there are, every index
// against the vertices, every number finite.
struct ReportReader {
    const std::vector<uint8_t>& bytes;
    size_t at = 0;

    bool take(void* data, size_t size)
    {
        if (size > bytes.size() - at)
            return false;
        if (size == 0)
            return true;
        std::memcpy(data, bytes.data() + at, size);
        at += size;
        return true;
    }
    bool takeText(std::string& text)
    {
        uint32_t size = 0;
        if (!take(&size, 4) || size > longestText || size > bytes.size() - at)
            return false;
        text.assign(reinterpret_cast<const char*>(bytes.data() + at), size);
        at += size;
        return true;
    }
    bool takeCount(uint32_t& count, size_t itemSize)
    {
        return take(&count, 4) && count <= (bytes.size() - at) / itemSize;
    }
};

bool decodeReport(const std::vector<uint8_t>& bytes, ImportedModel& model, std::string& error)
{
    ReportReader in{bytes};
    uint8_t read = 0;
    if (!in.take(&read, 1) || read > 1)
        return false;
    if (!read)
        return in.takeText(error) && in.at == bytes.size() && !error.empty();
    uint32_t vertices = 0, faces = 0;
    if (!in.takeCount(vertices, sizeof(Vec3)))
        return false;
    model.mesh.vertices.resize(vertices);
    if (!in.take(model.mesh.vertices.data(), vertices * sizeof(Vec3)) || !in.takeCount(faces, sizeof(MeshFace) + 1) ||
        faces == 0 || faces > largestMergedFaces)
        return false;
    model.mesh.faces.resize(faces);
    std::vector<uint8_t> textured(faces);
    if (!in.take(model.mesh.faces.data(), faces * sizeof(MeshFace)) || !in.take(textured.data(), faces) ||
        in.at != bytes.size())
        return false;
    for (const Vec3& v : model.mesh.vertices)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
            return false;
    for (const MeshFace& face : model.mesh.faces)
        for (const MeshCorner& corner : face.corners)
            if (corner.vertexIndex < 0 || uint32_t(corner.vertexIndex) >= vertices || !std::isfinite(corner.u) ||
                !std::isfinite(corner.v))
                return false;
    for (uint8_t flag : textured) {
        if (flag > 1)
            return false;
        model.textured.push_back(flag == 1);
    }
    return true;
}

bool writeAll(int fd, const std::vector<uint8_t>& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

const char* failedReader = "the model reader failed on this file (damaged or unsupported";

// A setting's value, or the default with a warning when it is not a whole number from 1 to most.
uint64_t setting(const char* name, uint64_t fallback, uint64_t most, const char* unit)
{
    const char* text = std::getenv(name);
    if (!text || !*text)
        return fallback;
    char* end = nullptr;
    errno = 0;
    unsigned long long value = std::strtoull(text, &end, 10);
    if (errno == 0 && *end == 0 && std::isdigit(static_cast<unsigned char>(*text)) && value >= 1 && value <= most)
        return value;
    static bool warned = false;
    if (!warned)
        std::fprintf(stderr, "afterglow-assets: %s=%s is not a number of %s from 1 to %llu; the model reader takes "
                             "%llu\n", name, text, unit, static_cast<unsigned long long>(most),
                     static_cast<unsigned long long>(fallback));
    warned = true;
    return fallback;
}

ChildLimits readerLimits()
{
    uint64_t megabytes = setting("AFTERGLOW_MODEL_MEMORY", readerMegabytes, mostReaderMegabytes, "megabytes");
    int seconds = int(setting("AFTERGLOW_MODEL_SECONDS", readerSeconds, mostReaderSeconds, "seconds"));
    return {megabytes << 20, std::max(1, seconds / 2), seconds};
}

}  // namespace

bool readModelFile(const std::string& path, ImportedModel& model, std::string& error)
{
    model = ImportedModel{};
    // The format's name comes from here, so that a refusal names it even when the child sends nothing.
    std::string format = modelFormatName(path);
    const ChildLimits limits = readerLimits();
    ChildOutcome outcome;
    auto read = [&path](int fd) {
        ImportedModel read;
        std::string why;
        bool ok = readModelFileHere(path, read, why);
        return writeAll(fd, encodeReport(ok, read, why)) ? 0 : 1;
    };
    if (!runLimitedChild(limits, largestReport, read, outcome, error)) {
        error = "cannot start the model reader: " + error;
        return false;
    }
    model.format = format;
    if (std::string limit = limitMet(limits, outcome); !limit.empty()) {
        error = "the model reader " + limit + " on this file and was stopped (";
        error += outcome.end == ChildEnd::memory ? "damaged, or far too large; AFTERGLOW_MODEL_MEMORY sets the limit "
                                                   "in megabytes)"
                 : outcome.end == ChildEnd::clockTime ? "damaged, far too large, or waiting for a file it names; "
                                                        "AFTERGLOW_MODEL_SECONDS sets the time limits)"
                                                      : "damaged, or far too large; AFTERGLOW_MODEL_SECONDS sets the "
                                                        "time limits)";
        return false;
    }
    if (outcome.end == ChildEnd::signalled) {
        error = std::string(failedReader) + "; it ended on SIG" + sigabbrev_np(outcome.status) + ")";
        return false;
    }
    ImportedModel received;
    std::string why;
    if (outcome.end != ChildEnd::exited || outcome.status != 0 || !decodeReport(outcome.sent, received, why)) {
        error = std::string(failedReader) + "; what it sent back makes no mesh)";
        return false;
    }
    model = std::move(received);
    model.format = format;
    error = why;
    return error.empty();
}
