// The start-up loading ahead on threads of its own against the start-up loading in order: on good and
// damaged packs alike the same messages in the same order, the same GL calls with the same pixels, the
// same arena layout and free space, the same streams and the same random state. Each start-up runs in a
// process of its own, as in the program. And the start-up counted without being run, as verify --demo
// counts it, stops where the other two stop, with the same message.
#include "demo_check.h"
#include "demo_fixture.h"
#include "demo_pack_entries.h"
#include "test_audio.h"

#include "archive/archive.h"
#include "assets/arena.h"
#include "assets/mesh.h"
#include "assets/pack.h"
#include "clock/music.h"
#include "demo/demo.h"
#include "demo/manifest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Where a pointer into the arena lies, counted from the pack's image; null stays null.
long long offset(const void* p)
{
    return p ? (long long)(static_cast<const uint8_t*>(p) - packArchive().image) : -1;
}

// How many GL calls had come before each message.
std::vector<size_t> messageMoments;

void noteMessage()
{
    messageMoments.push_back(glRecorder.calls.size());
}

std::string describeStartUp()
{
    std::ostringstream out;
    out << "messages:\n";
    for (size_t i = 0; i < testShell.messages.size(); ++i)
        out << "  after GL call " << messageMoments[i] << ": " << testShell.messages[i] << "\n";
    out << "GL calls:\n";
    for (const GlCall& call : glRecorder.calls) {
        out << "  " << call.name;
        bool uploads = call.name == "gluBuild2DMipmaps" || call.name == "glTexImage2D";
        // An upload's pixels are named by their bytes: a picture given back at once may lie elsewhere.
        for (size_t i = 0; i < call.args.size(); ++i)
            if (!(uploads && i + 1 == call.args.size()))
                out << " " << call.args[i];
        if (uploads)
            out << " pixels " << call.pixelsHash;
        out << "\n";
    }
    out << "arena: words " << offset(wordsImage.pixels) << ", screen " << offset(screenImage.pixels) << ", free "
        << arenaFree() << "\npictures:";
    for (const Image& picture : pictureImages)
        out << " " << picture.width << "x" << picture.height << "@" << offset(picture.pixels);
    out << "\nmeshes:";
    for (const Mesh& mesh : meshTable)
        out << " " << mesh.vertexCount << "/" << mesh.faceCount << "@" << offset(mesh.vertices) << ","
            << offset(mesh.faces);
    out << "\nnormals:";
    for (int i = 0; i < 8; ++i)
        out << " " << vertexNormals[i][0] << "," << vertexNormals[i][1] << "," << vertexNormals[i][2];
    out << "\naudio:";
    for (const std::string& call : testAudio.calls)
        out << " " << call;
    for (int k = 0; k < testAudio.streamCount; ++k)
        out << " [stream " << k + 1 << " " << testAudio.streams[k].size << " bytes]";
    out << "\ntextures:";
    for (uint32_t name : textureSlots)
        out << " " << name;
    out << " / " << pictureTextures[0] << ".." << pictureTextures[pictureCount - 1] << " / " << wordStrips[0] << ".."
        << wordStrips[wordStripCount - 1] << " / " << screenTexture;
    out << "\nrandom state " << randomState << "\n";
    return out.str();
}

struct StartUpRun {
    int status;
    std::string record;  // what describeStartUp gives, once the start-up ends
    std::string errors;  // standard error: the held lines, and a fatal error's message
};

std::string readAll(int fd)
{
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(n));
    return text;
}

// A start-up that waits for ever is ended by this alarm, long after any start-up of these packs is done.
unsigned hangLimitSeconds()
{
    const char* scale = std::getenv("AFTERGLOW_TIMEOUT_SCALE");
    return unsigned(60 * (scale ? std::max(1.0, std::atof(scale)) : 1.0));
}

StartUpRun runStartUp(const std::vector<PackEntry>& entries, bool ahead)
{
    int record[2], errors[2];
    EXPECT_EQ(pipe(record), 0);
    EXPECT_EQ(pipe(errors), 0);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        alarm(hangLimitSeconds());
        dup2(errors[1], 2);
        close(record[0]);
        close(errors[0]);
        installTestPack(entries);
        resetTimeline();
        resetTestAudio();
        testShell.onMessage = noteMessage;
        if (ahead)
            startDemoPreload();
        initDemo();
        std::string text = describeStartUp();
        if (write(record[1], text.data(), text.size()) < 0)
            _exit(3);
        removeTestPack();
        _exit(0);
    }
    close(record[1]);
    close(errors[1]);
    StartUpRun run{};
    run.record = readAll(record[0]);
    run.errors = readAll(errors[0]);
    close(record[0]);
    close(errors[0]);
    waitpid(pid, &run.status, 0);
    return run;
}

// The message the counted start-up stops with, as verify --demo tells it; empty where it does not stop.
std::string countedStop(const std::vector<PackEntry>& entries)
{
    std::vector<uint8_t> image = writeArchive(entries, EncodeOptions{true, false});
    scrambleArchive(image, defaultPackSeed);
    descramblePack(image.data(), uint32_t(image.size()));
    const std::string said = "demo start-up stops: ";
    for (const std::string& problem : verifyForDemo(image, "data").problems)
        if (problem.rfind(said, 0) == 0)
            return problem.substr(said.size());
    return "";
}

// The demo's pack with one entry changed; no bytes drop it.
std::vector<PackEntry> withEntry(const char* name, std::vector<uint8_t> bytes)
{
    std::vector<PackEntry> entries;
    for (PackEntry& entry : demoEntries())
        if (entry.name != name)
            entries.push_back(std::move(entry));
        else if (!bytes.empty())
            entries.push_back({name, bytes});
    return entries;
}

// The entries with one more, of size bytes, that the start-up never reads: it only takes room in the pack.
std::vector<PackEntry> padded(std::vector<PackEntry> entries, int64_t size)
{
    entries.push_back({"PAD.BIN", std::vector<uint8_t>(size_t(size), 0x33)});
    return entries;
}

// What the arena has left at the end of a start-up of the entries, as its record gives it.
int64_t freeAtEnd(const std::vector<PackEntry>& entries)
{
    StartUpRun run = runStartUp(entries, false);
    size_t at = run.record.find(", free ");
    EXPECT_NE(at, std::string::npos) << run.record << run.errors;
    return at == std::string::npos ? 0 : std::atoll(run.record.c_str() + at + 7);
}

// A picture of noise whose second half is cut off: the header reads, the decode stops short.
std::vector<uint8_t> halfPicture()
{
    std::vector<uint8_t> bytes = encodeJpeg(
        makeRgb(256, 200, [](int x, int y) { return uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u; }), 256, 200);
    bytes.resize(bytes.size() / 2);
    return bytes;
}

TEST(Preload, LoadingAheadShowsAndLeavesWhatLoadingInOrderDoes)
{
    std::vector<uint8_t> brokenMesh = fanMesh(5);
    brokenMesh[brokenMesh.size() - 12] = 40;  // the last corner names vertex 40 of 5
    // Packs that fill the arena up to a chosen load, so that the start-up runs out of memory there: the
    // second track's buffer, or the first mesh (made large, so that the room left can fall inside it). The
    // padding entry takes its size and a header of a few dozen bytes.
    const int64_t secondTrackFree = freeAtEnd(demoEntries()) + secondTrackCapacity;
    std::vector<PackEntry> largeShip = withEntry("SHIP.HJB", fanMesh(3000));
    const int64_t largeShipBytes = 12 * 3000 + 36 * 2998;
    const int64_t meshesFree = freeAtEnd(largeShip) + secondTrackCapacity + largeShipBytes + 12 * 4 + 36 * 2 +
                               12 * 5 + 36 * 3 + 2 * (12 * 6 + 36 * 4);
    const struct {
        const char* what;
        std::vector<PackEntry> entries;
        const char* shown;  // in the messages or on standard error, when the pack is damaged
        int exitCode;
    } cases[] = {
        {"the whole pack", demoEntries(), nullptr, 0},
        {"no loading picture", withEntry("LOADING.JPG", {}), "LOADING.JPG: not in the pack", 0},
        {"a part-one picture that is no JPEG", withEntry("ENV2.JPG", std::vector<uint8_t>(900, 0x5A)),
         "IJL error #", 0},
        {"a show picture cut short", withEntry("PIC07.JPG", halfPicture()), "PIC07.JPG: Premature end", 0},
        {"a sheet too short for its strips", withEntry("WORDS.JPG", flatJpeg(512, 100, 0xFFFFFF)), "no tile is made",
         0},
        {"a mesh with a corner out of range", withEntry("DDD.HJB", brokenMesh), "DDD.HJB: not a mesh", 0},
        {"a first track that is no MP3", withEntry("MUSIC.MP3", std::vector<uint8_t>(3000, 1)), "not an MP3 track",
         0},
        {"a picture larger than the extraction buffer",
         withEntry("PIC03.JPG", std::vector<uint8_t>(scratchBufferSize + 10, 7)), "PIC03.JPG", 0},
        {"a picture too large for the arena", withEntry("PIC05.JPG", flatJpeg(3000, 2000, 0x102030)),
         "out of memory: PIC05.JPG", 1},
        {"a second track too large for its buffer", withEntry("MUSIC1.MP3", std::vector<uint8_t>(1700000, 0xFF)),
         "MUSIC1.MP3", 0},
        {"no archive entry at all", {}, "holds no archive", 1},
        {"a pack too large for the arena", padded(demoEntries(), demoArenaSize), "too large for the memory arena", 1},
        {"a pack that leaves no room for the first mesh", padded(largeShip, meshesFree - largeShipBytes / 2),
         "out of memory: SHIP.HJB", 1},
        {"a pack that leaves no room for the second track's buffer",
         padded(demoEntries(), secondTrackFree - secondTrackCapacity / 2), "out of memory: MUSIC1.MP3", 1},
    };
    for (const auto& c : cases) {
        StartUpRun inOrder = runStartUp(c.entries, false);
        StartUpRun ahead = runStartUp(c.entries, true);
        ASSERT_TRUE(WIFEXITED(inOrder.status)) << c.what;
        EXPECT_EQ(WEXITSTATUS(inOrder.status), c.exitCode) << c.what << ":\n" << inOrder.errors;
        EXPECT_FALSE(WIFSIGNALED(ahead.status) && WTERMSIG(ahead.status) == SIGALRM)
            << c.what << ": loading ahead never ends; it has shown\n" << ahead.errors;
        EXPECT_EQ(ahead.status, inOrder.status) << c.what << ":\n" << ahead.errors;
        EXPECT_EQ(ahead.errors, inOrder.errors) << c.what;
        EXPECT_EQ(ahead.record, inOrder.record) << c.what;
        std::string stop = countedStop(c.entries);
        if (c.exitCode == 1)
            EXPECT_NE(inOrder.errors.find("afterglow: " + stop + "\n"), std::string::npos)
                << c.what << ": counted, the start-up stops with '" << stop << "'; in order it says\n" << inOrder.errors;
        else
            EXPECT_EQ(stop, "") << c.what << ": counted, the start-up stops; in order it ends well";
        if (c.shown) {
            EXPECT_NE((inOrder.record + inOrder.errors).find(c.shown), std::string::npos)
                << c.what << ": '" << c.shown << "' is not shown in\n" << inOrder.record << inOrder.errors;
        }
    }
}

}  // namespace
