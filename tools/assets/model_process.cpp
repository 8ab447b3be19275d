// Models read in a child process: the Open Asset Import Library's own readers are not safe on hostile
// files (its binary PLY reader reads out of bounds, its 3DS reader asks for any amount of memory), and a
// fault there must end a child, not the tool. The child sends the merged mesh back through a pipe, and the
// parent takes it only once it has checked every count, index and number.
#include "model_import.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The child's report, in this machine's byte order: whether it read the model, then the reason, or the
// vertices, the faces and a textured flag per face.
constexpr size_t longestText = 65536;
constexpr size_t largestReport = 1 + 2 * 4 + longestText + largestMergedFaces * 3 * sizeof(Vec3) +
                                 largestMergedFaces * (sizeof(MeshFace) + 1);
// A reader caught in a loop on a hostile file is stopped after this much processor time.
constexpr rlim_t readerSeconds = 120;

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

// Everything the child sends, up to largestReport bytes; false when it sends more.
bool readReport(int fd, std::vector<uint8_t>& bytes)
{
    uint8_t chunk[65536];
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return true;
        if (bytes.size() + size_t(n) > largestReport)
            return false;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
}

const char* failedReader = "the model reader failed on this file (damaged or unsupported";

}  // namespace

bool readModelFile(const std::string& path, ImportedModel& model, std::string& error)
{
    model = ImportedModel{};
    // The format's name comes from here, so that a refusal names it even when the child sends nothing.
    std::string format = modelFormatName(path);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = std::string("cannot start the model reader: ") + std::strerror(errno);
        return false;
    }
    std::fflush(nullptr);
    pid_t child = fork();
    if (child < 0) {
        error = std::string("cannot start the model reader: ") + std::strerror(errno);
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (child == 0) {
        close(fds[0]);
        // A fault of the reader ends the child by its signal in every build: a sanitizer's handler would
        // turn it into a report and an exit status.
        for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL})
            signal(fault, SIG_DFL);
        struct rlimit limit = {readerSeconds, readerSeconds};
        setrlimit(RLIMIT_CPU, &limit);
        ImportedModel read;
        std::string why;
        bool ok = readModelFileHere(path, read, why);
        _exit(writeAll(fds[1], encodeReport(ok, read, why)) ? 0 : 1);
    }
    close(fds[1]);
    std::vector<uint8_t> report;
    bool bounded = readReport(fds[0], report);
    close(fds[0]);
    if (!bounded)
        kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    model.format = format;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU) {
        error = "the model reader ran for more than " + std::to_string(readerSeconds) + " s on this file and was stopped";
        return false;
    }
    if (WIFSIGNALED(status) && bounded) {
        error = std::string(failedReader) + "; it ended on SIG" + sigabbrev_np(WTERMSIG(status)) + ")";
        return false;
    }
    ImportedModel received;
    std::string why;
    if (!bounded || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !decodeReport(report, received, why)) {
        error = std::string(failedReader) + "; what it sent back makes no mesh)";
        return false;
    }
    model = std::move(received);
    model.format = format;
    error = why;
    return error.empty();
}

