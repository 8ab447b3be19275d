/*
 * Logs the audio layer's calls for tests of the music code. Apart from position queries, each call
 * goes through record, which adds the lock state and tick interval of that moment. Queries have
 * their own list and mutex, as they may come from another thread.
 */
#include "audio_recorder.h"

#include "clock/audio.h"
#include "clock/clock.h"
#include "clock/music.h"

#include <future>
#include <mutex>
#include <thread>

std::vector<AudioCall> audioCalls;
std::vector<uint32_t> positionQueries;
std::atomic<bool> holdPositionQueries{false};
std::atomic<int> queriesWaiting{0};
uint32_t stalePosition = 0;
static std::mutex queryRecord;
static uint32_t nextStream = 1;

// Asked from another thread: a thread may not try a mutex it holds itself.
static bool lockHeld()
{
    // The get waits for the probe to finish, so a lock it obtained is free again before the caller
    // goes on.
    return std::async(std::launch::async, [] {
               bool got = musicLock.try_lock();
               if (got)
                   musicLock.unlock();
               return !got;
           }).get();
}

static void record(const char* name, uint32_t stream = 0)
{
    audioCalls.push_back({name, stream, lockHeld(), tickInterval.load()});
}

void openAudioOutput() { record("open"); }

AudioStream createAudioStream(const uint8_t*, uint32_t)
{
    record("create", nextStream);
    return nextStream++;
}

void startAudioOutput() { record("start"); }
void playAudioStream(AudioStream stream) { record("play", stream); }
void stopAudioOutput() { record("stop"); }
void freeAudioStream(AudioStream stream) { record("free", stream); }
uint32_t audioStreamPosition(AudioStream stream)
{
    {
        std::lock_guard<std::mutex> hold(queryRecord);
        positionQueries.push_back(stream);
    }
    if (!holdPositionQueries.load())
        return 0;
    // Raised before the wait, so a test that sees it knows a query is inside. stalePosition is
    // read after release and must be set before then.
    ++queriesWaiting;
    while (holdPositionQueries.load())
        std::this_thread::yield();
    --queriesWaiting;
    return stalePosition;
}
