// Ending on a signal: the line and the exit status, the registered temporaries and the child gone first, a
// helper forked behind the program's back ended with it, and a signal ignored at start left ignored.
#include "platform/signals.h"

#include "waiting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Gone, or a zombie that no one reaps: either way it runs no more.
bool stillRunning(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidField, name, state;
    return stat >> pidField >> name >> state && state != "Z" && state != "X";
}

pid_t readPid(const fs::path& file)
{
    std::ifstream in(file);
    pid_t pid = 0;
    in >> pid;
    return pid;
}

class Signals : public testing::Test {
protected:
    void SetUp() override
    {
        // Forked without a new start, so the child writes into this test's folder; the signal thread is
        // started in the child only.
        GTEST_FLAG_SET(death_test_style, "fast");
        std::string pattern = (fs::temp_directory_path() / "afterglow-signals-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

// Holds none of the test's pipes, and ends by itself should nothing end it, once the test is long over.
pid_t idleChild()
{
    pid_t child = fork();
    if (child == 0) {
        for (int fd = 0; fd < 1024; ++fd)
            close(fd);
        alarm(unsigned(120 * timeoutScale()));
        for (;;)
            pause();
    }
    return child;
}

TEST_F(Signals, TemporariesAndChildrenGoBeforeTheExit)
{
    EXPECT_EXIT(
        {
            // Forked before the signals are taken, so that the kernel does not end it with the program.
            pid_t spared = idleChild();
            endOnSignals("tool");
            int fd;
            std::string file = (folder / "out.XXXXXX").string();
            makeTemporaryFile(file, 0, fd);
            std::string work = (folder / "work-XXXXXX").string();
            makeTemporaryFolder(work);
            std::ofstream(fs::path(work) / "inside") << "x";
            std::string kept = (folder / "kept.XXXXXX.mp4").string();
            makeTemporaryFile(kept, 4, fd);
            forgetTemporary(kept);
            // Two children the program knows of, one it knew of once, and one forked behind its back, as
            // SDL forks its boxes.
            pid_t known = idleChild();
            pid_t alsoKnown = idleChild();
            startKilledOnSignal([&] { return spared; });
            startKilledOnSignal([&] { return known; });
            startKilledOnSignal([&] { return alsoKnown; });
            spareOnSignal(spared);
            std::ofstream(folder / "known") << known;
            std::ofstream(folder / "known2") << alsoKnown;
            std::ofstream(folder / "spared") << spared;
            std::ofstream(folder / "unknown") << idleChild();
            kill(getpid(), SIGTERM);
            for (;;)
                pause();
        },
        testing::ExitedWithCode(143), "^tool: ended by SIGTERM\n$");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    ASSERT_EQ(left.size(), 5u) << testing::PrintToString(left);
    EXPECT_EQ(left[0].substr(0, 5), "kept.") << "a forgotten temporary is the program's to keep";
    EXPECT_EQ(left[1], "known");
    EXPECT_EQ(left[2], "known2");
    EXPECT_EQ(left[3], "spared");
    EXPECT_EQ(left[4], "unknown");
    EXPECT_FALSE(stillRunning(readPid(folder / "known")));
    EXPECT_FALSE(stillRunning(readPid(folder / "known2")));
    pid_t spared = readPid(folder / "spared");
    EXPECT_TRUE(stillRunning(spared)) << "a child the program has waited for is no longer its to end";
    kill(spared, SIGKILL);
    // The forked helper gets its end from the kernel as the program ends, once it is next scheduled.
    pid_t unknown = readPid(folder / "unknown");
    EXPECT_TRUE(waitUntil([&] { return !stillRunning(unknown); })) << "the helper forked behind its back runs on";
}

TEST_F(Signals, ASignalIgnoredAtStartStaysIgnored)
{
    EXPECT_EXIT(
        {
            std::signal(SIGHUP, SIG_IGN);
            endOnSignals("tool");
            // A SIGHUP that was taken would end it first, whenever the signal thread runs: the kernel hands
            // sigwait the lowest-numbered of the signals pending.
            kill(getpid(), SIGHUP);
            kill(getpid(), SIGINT);
            for (;;)
                pause();
        },
        testing::ExitedWithCode(130), "^tool: ended by SIGINT\n$");
}

}  // namespace
