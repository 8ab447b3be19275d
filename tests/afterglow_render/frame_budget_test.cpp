// The budget's arithmetic: what the frames in flight take, and how many processes and slots fit.
#include "frame_budget.h"

#include <gtest/gtest.h>

namespace {

// One and a half bytes a pixel, so 640 * 480 gives 460,800 bytes. The stills in the table below
// take four bytes a pixel and spell their sizes out.
constexpr uint64_t frame640 = 640 * 480 * 3 / 2, frameHd = 1440 * 1080 * 3 / 2, frame4k = 3840 * 2160 * 3 / 2,
                   frame8k = uint64_t(8192) * 8192 * 3 / 2;

}  // namespace

TEST(FrameBudget, ProcessesSlotsAndRunsFitTheBudget)
{
    const struct {
        const char* name;
        // In order: a frame's bytes, the encoders, the frames each encoder queues, the processes
        // wanted, the longest run, the budget in bytes. At 3840x2160 a gibibyte holds 86 whole
        // frames; two queues of 36 take 72 of them and leave the 14 slots expected.
        BudgetAsk ask;
        bool fits;
        // A refused ask still reports three slots and runs of one. Zero processes alone is no
        // refusal: the in-order case asks for none and fits.
        int processes, slots, run;
        // The queues and three slots: (2 * 36 + 3) frames of 1440x1080 are 174,960,000 bytes. A
        // budget of just that fits, one byte less does not.
        uint64_t least;
    } cases[] = {
        {"640x480: every process, runs of 32", {frame640, 2, 29, 12, 32, gibibyte}, true, 12, 600, 32,
         (2 * 29 + 3) * frame640},
        {"1440x1080: every process, shorter runs", {frameHd, 2, 36, 12, 32, gibibyte}, true, 12, 384, 20,
         (2 * 36 + 3) * frameHd},
        {"3840x2160: fewer processes", {frame4k, 2, 36, 12, 32, gibibyte}, true, 4, 14, 2, (2 * 36 + 3) * frame4k},
        {"8192x8192: the encoders alone hold more", {frame8k, 2, 36, 12, 32, gibibyte}, false, 0, 3, 1,
         (2 * 36 + 3) * frame8k},
        {"just the least: one process, three slots", {frameHd, 2, 36, 12, 32, (2 * 36 + 3) * frameHd}, true, 1, 3,
         2, (2 * 36 + 3) * frameHd},
        {"a byte short of the least", {frameHd, 2, 36, 12, 32, (2 * 36 + 3) * frameHd - 1}, false, 0, 3, 1,
         (2 * 36 + 3) * frameHd},
        {"in order: the ring of three", {frameHd, 2, 36, 0, 32, gibibyte}, true, 0, 3, 1, (2 * 36 + 3) * frameHd},
        {"stills: no encoder, a run each", {uint64_t(8192) * 8192 * 4, 0, 36, 5, 1, gibibyte}, true, 1, 3, 1,
         3 * uint64_t(8192) * 8192 * 4},
        {"stills, room for all", {640 * 480 * 4, 0, 36, 5, 1, gibibyte}, true, 5, 15, 1, 3 * 640 * 480 * 4},
    };
    for (const auto& c : cases) {
        BudgetShare share = shareBudget(c.ask);
        EXPECT_EQ(share.fits, c.fits) << c.name;
        EXPECT_EQ(share.processes, c.processes) << c.name;
        EXPECT_EQ(share.slots, c.slots) << c.name;
        EXPECT_EQ(share.run, c.run) << c.name;
        EXPECT_EQ(share.least, c.least) << c.name;
        // A refused share is left out because its queues and three slots come to more than the
        // budget.
        if (share.fits) {
            EXPECT_LE(share.encoderQueue + uint64_t(share.slots) * c.ask.frameBytes, c.ask.budget) << c.name;
        }
    }
}

TEST(FrameBudget, TheEncodersQueuesAndTheDefault)
{
    const struct {
        int cores, height;
        const char* preset;
        // Three threads to two cores, rounded down (15 cores give 22), but fewer for low pictures
        // (15 at height 480, one at 48) and 128 for 256 cores. The queue adds the preset's own
        // frames and one more.
        int threads, queue;
    } encoders[] = {
        {15, 480, "veryfast", 15, 15 + 13 + 1}, {15, 1080, "veryfast", 22, 22 + 13 + 1},
        {2, 1080, "fast", 3, 3 + 33 + 1},      {15, 48, "ultrafast", 1, 1 + 0 + 1},
        {256, 8192, "veryslow", 128, 128 + 68 + 1},
    };
    for (const auto& e : encoders) {
        EXPECT_EQ(encoderThreads(e.cores, e.height), e.threads) << e.cores << " cores, height " << e.height;
        EXPECT_EQ(encoderQueueFrames(e.cores, e.height, e.preset), e.queue) << e.preset;
    }
    // A quarter of the machine's memory, held to 1 GiB: 2 GiB gives 512 MiB, while 24 GiB would
    // give 6.
    EXPECT_EQ(defaultBudget(24 * gibibyte), gibibyte);
    EXPECT_EQ(defaultBudget(2 * gibibyte), 512 * mebibyte);
    EXPECT_EQ(defaultBudget(0), gibibyte);  // unknown: as on a machine of at least 4 GiB
}

TEST(FrameBudget, MemoryIsWrittenWithBinaryUnits)
{
    const struct {
        const char* text;
        bool ok;
        uint64_t bytes;
    } cases[] = {
        {"512M", true, 512 * mebibyte}, {"1.5G", true, 3 * gibibyte / 2}, {"2GiB", true, 2 * gibibyte},
        {"800MB", true, 800 * mebibyte}, {"1048576", true, mebibyte},   {"64K", true, 64 * 1024},
        {"", false, 0},                  {"M", false, 0},                {"-1G", false, 0},
        {"1.G", false, 0},               {".5G", false, 0},              {"1e9", false, 0},
        {"1 G", false, 0},               {"12X", false, 0},              {"0", false, 0},
        {"1.2.3G", false, 0},            {"99999999999T", false, 0},
    };
    for (const auto& c : cases) {
        uint64_t bytes = 0;
        EXPECT_EQ(parseMemory(c.text, bytes), c.ok) << "'" << c.text << "'";
        // The 0 in the refused rows is only a filler; what a refused text leaves in bytes is not
        // checked.
        if (c.ok) {
            EXPECT_EQ(bytes, c.bytes) << "'" << c.text << "'";
        }
    }
    EXPECT_EQ(memoryText(3 * gibibyte / 2), "1.5 GiB");
    // Part units round up here: one byte over 340 MiB shows as 341, and 112.5 KiB as 113.
    EXPECT_EQ(memoryText(340 * mebibyte + 1), "341 MiB");
    EXPECT_EQ(memoryText(115200), "113 KiB");
}
