// The model reader's guards: the counts a PLY or OFF header announces against the bytes after it, and the
// child process held to its memory and time, each limit met by a child made to meet it.
#include "limited_child.h"
#include "model_counts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Checks two guards with small tables and live children. The first half builds PLY and OFF files
// in memory, passes them to modelCountsFit as bytes, and compares both the verdict and a piece of
// the refusal text. The second half forks off work through runChild and looks at how the child
// ended, what it sent and how limitMet words it. The limit tests copy one generous set of limits
// and tighten a single field, so the ending can be traced to that field.
std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// Three floats make 12 bytes a vertex in a binary body. In text the least is 6: three one-digit
// numbers, each with a separator.
const char plyVertices[] = "property float x\nproperty float y\nproperty float z\n";
// In a binary body this face takes 13 bytes: one for the list length, then three 4-byte indices.
// It closes the header, so it has to be appended last.
const char plyFaces[] = "element face 1\nproperty list uchar int vertex_indices\nend_header\n";

struct CountCase {
    const char* name;
    std::string file;
    bool fits;
    const char* reason;   // part of the refusal
};

TEST(ModelCounts, HeadersAreCheckedAgainstTheBytesAfterThem)
{
    const std::string binary = "ply\nformat binary_little_endian 1.0\n";
    const std::string ascii = "ply\r\nformat ascii 1.0\r\n";
    // 3 vertices of 12 bytes and a face of 13: 49 bytes.
    const std::string binaryBody(49, '\0');
    // The last line has no newline, so a text body that ends right after its final digit must
    // still be accepted.
    const std::string asciiBody = "0 0 0\n1 0 0\n0 1 0\n3 0 1 2";
    // The OFF refusal's figure follows from the least sizes: 200000000 vertices of 6 bytes and one
    // face of 4 make 1200000004, against the 6 bytes of "0 0 0\n".
    const CountCase cases[] = {
        {"binary PLY that holds its counts", binary + "element vertex 3\n" + plyVertices + plyFaces + binaryBody, true,
         ""},
        {"binary PLY claiming two billion vertices", binary + "element vertex 2000000000\n" + plyVertices + plyFaces +
         binaryBody, false, "2000000000 vertex elements of at least 12 bytes each, more than the 49 bytes"},
        {"text PLY with CR LF lines that holds its counts", ascii + "element vertex 3\r\nproperty float x\r\n"
         "property float y\r\nproperty float z\r\nelement face 1\r\nproperty list uchar int v\r\nend_header\r\n" +
         asciiBody, true, ""},
        {"text PLY claiming more than it holds", "ply\nformat ascii 1.0\nelement vertex 200000000\n" +
         std::string(plyVertices) + plyFaces + asciiBody, false, "200000000 vertex elements of at least 6 bytes"},
        {"PLY cut inside its header", "ply\nformat ascii 1.0\nelemen", false, "has no end_header line"},
        {"PLY whose count is no number", binary + "element vertex lots\n" + plyVertices + plyFaces, false,
         "\"element vertex lots\" gives no count"},
        {"PLY count past any file", binary + "element vertex 99999999999999999999\n" + plyVertices + plyFaces, false,
         "gives no count"},
        {"PLY of no elements", binary + "end_header\n", true, ""},
        {"OFF that holds its counts", "OFF\n# a triangle\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", true, ""},
        {"OFF claiming two hundred million vertices", "OFF\n200000000 1 0\n0 0 0\n", false,
         "200000000 vertices and 1 face, which take at least 1200000004 bytes, more than the 6 bytes"},
        {"coloured OFF with its counts on the keyword's line", "COFF 1 300000000 0\n0 0 0 1 1 1 1\n", false,
         "1 vertex and 300000000 faces"},
        {"OFF of four dimensions", "4OFF\n2 0 0\n0 0 0 0\n1 1 1 1\n", true, ""},
        {"binary OFF, left to the reader", "OFF BINARY\n999999999 1 0\n", true, ""},
        {"OFF whose counts end the file", "OFF 3 100000", false, "3 vertices and 100000 faces"},
        {"a Wavefront file", "v 0 0 0\nf 1 1 1\n", true, ""},
        {"nothing", "", true, ""},
    };
    for (const CountCase& c : cases) {
        std::string error;
        EXPECT_EQ(modelCountsFit(bytesOf(c.file), error), c.fits) << c.name << ": " << error;
        // An empty reason is found at position 0 of any string, so accepted cases pass here
        // whatever the error holds.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": expected \"" << c.reason << "\" in \""
                                                           << error << "\"";
    }
}

// The second number in statm is the resident size in pages, hence the multiplication by the page
// size. If the file can't be opened, the test is marked failed and 0 comes back.
uint64_t ownResidentBytes()
{
    FILE* statm = std::fopen("/proc/self/statm", "r");
    unsigned long long pages = 0, resident = 0;
    EXPECT_TRUE(statm && std::fscanf(statm, "%llu %llu", &pages, &resident) == 2);
    if (statm)
        std::fclose(statm);
    return resident * uint64_t(sysconf(_SC_PAGESIZE));
}

ChildOutcome runChild(const ChildLimits& limits, size_t mostSent, const std::function<int(int)>& work)
{
    ChildOutcome outcome;
    std::string error;
    // EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that returns
    // a value.
    EXPECT_TRUE(runLimitedChild(limits, mostSent, work, outcome, error)) << error;
    return outcome;
}

// The cast comes before the shift because 4 << 30 doesn't fit in a 32-bit int.
const ChildLimits roomy = {uint64_t(4) << 30, 300, 600};

TEST(LimitedChild, WhatTheChildSendsAndHowItEndedComeBack)
{
    // The 3 shows that the callback's result becomes the exit status; 9 would mean a short or
    // failed write.
    ChildOutcome sent = runChild(roomy, 100, [](int fd) { return write(fd, "mesh", 4) == 4 ? 3 : 9; });
    EXPECT_EQ(sent.end, ChildEnd::exited);
    EXPECT_EQ(sent.status, 3);
    EXPECT_EQ(std::string(sent.sent.begin(), sent.sent.end()), "mesh");
    EXPECT_EQ(limitMet(roomy, sent), "");

    // A fault ends the child by its signal, in the sanitizer builds too.
    ChildOutcome faulted = runChild(roomy, 100, [](int) {
        raise(SIGSEGV);
        return 0;
    });
    EXPECT_EQ(faulted.end, ChildEnd::signalled);
    EXPECT_EQ(faulted.status, SIGSEGV);

    ChildOutcome talkative = runChild(roomy, 1000, [](int fd) {
        // Sixteen blocks make 65536 bytes against the 1000 allowed, so the first block is already
        // over.
        std::vector<char> block(4096, 'x');
        for (int i = 0; i < 16; ++i)
            if (write(fd, block.data(), block.size()) < 0)
                return 1;
        return 0;
    });
    EXPECT_EQ(talkative.end, ChildEnd::tooMuchOutput);
}

TEST(LimitedChild, EachLimitStopsAChildThatMeetsIt)
{
    // Memory: resident pages, counted above what the child starts with (this process's own).
    ChildLimits memory = roomy;
    memory.residentBytes = ownResidentBytes() + (uint64_t(128) << 20);
    ChildOutcome filled = runChild(memory, 100, [](int) {
        // The loop is bounded so that a limit that fails to act ends in a plain exit and a failed
        // expectation, not in an exhausted machine.
        for (int megabytes = 0; megabytes < 2048; ++megabytes) {
            char* block = static_cast<char*>(std::malloc(1 << 20));
            // Writing is what makes the pages resident. The | 1 keeps the byte nonzero, even at
            // 256, where it is 1: a zero fill could be merged with malloc into calloc, which may
            // leave pages untouched.
            std::memset(block, megabytes | 1, 1 << 20);
            // Kept, as far as the compiler knows: an allocation nothing reads could be left out.
            asm volatile("" : : "r"(block) : "memory");
        }
        return 0;
    });
    EXPECT_EQ(filled.end, ChildEnd::memory);
    EXPECT_EQ(limitMet(memory, filled), "took more than " + std::to_string(memory.residentBytes >> 20) +
                                            " MB of memory");

    // Processor time, however long the busy machine takes to give the child a second of it.
    ChildLimits processor = roomy;
    processor.processorSeconds = 1;
    ChildOutcome spun = runChild(processor, 100, [](int) {
        // Atomic operations keep the endless loop well defined; the compiler may assume that a
        // loop without side effects finishes.
        std::atomic<uint64_t> turns{0};
        for (;;)
            turns.fetch_add(1, std::memory_order_relaxed);
        // Never reached, but it gives the lambda the int result that the std::function needs.
        return 0;
    });
    EXPECT_EQ(spun.end, ChildEnd::processorTime);
    EXPECT_EQ(limitMet(processor, spun), "used more than 1 s of processor time");

    // The clock, for a child that waits on something that never comes.
    ChildLimits clock = roomy;
    clock.clockSeconds = 1;
    ChildOutcome waited = runChild(clock, 100, [](int) {
        // Sleeping uses next to no processor time, so the clock is the limit that gets met.
        pause();
        return 0;
    });
    EXPECT_EQ(waited.end, ChildEnd::clockTime);
    EXPECT_EQ(limitMet(clock, waited), "took more than 1 s");
}

}  // namespace
