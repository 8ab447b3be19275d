#include "clock/music.h"

#include "assets/arena.h"
#include "clock/clock.h"
#include "platform/audio.h"
#include "shell/shell.h"

#include <atomic>
#include <string>

std::mutex musicLock;

static AudioStream musicStreams[2];                    // 0 where a stream could not be created
static std::atomic<AudioStream> currentStream{0};      // read on the clock thread

void initMusic()
{
    openAudioOutput();
}

// A track that is not an MP3 is named once; its stream stays 0, so its position query fails and the
// timeline runs past the end of its part at once.
static AudioStream createTrack(const char* name, const uint8_t* bytes, uint32_t size)
{
    AudioStream stream = createAudioStream(bytes, size);
    if (stream == 0) {
        std::string text = std::string(name) + (size == 0 ? ": not in the pack, or empty" : ": not an MP3 track") +
                           "; the part it plays under ends at once";
        showMessage(programName, text.c_str());
    }
    return stream;
}

void createStream(int32_t index, const EntryBytes& track)
{
    const char* name = index == 0 ? firstTrackStep.entry : secondTrackStep.entry;
    musicStreams[index == 0 ? 0 : 1] = createTrack(name, track.bytes, track.size);
    // The first track plays from scratchBuffer until the part switch stops it; no extraction into the
    // buffer can overwrite it meanwhile.
    if (index == 0 && musicStreams[0] != 0)
        holdScratchBuffer(name);
}

void loadMusic()
{
    createStream(0, loadEntryStep(firstTrackStep));
    createStream(1, loadEntryStep(secondTrackStep));
}

void playMusic(int32_t index)
{
    AudioStream stream = musicStreams[index == 0 ? 0 : 1];
    currentStream.store(stream, std::memory_order_relaxed);
    startAudioOutput();
    playAudioStream(stream);
}

void stopMusic()
{
    stopAudioOutput();
    AudioStream stream = currentStream.load(std::memory_order_relaxed);
    freeAudioStream(stream);
    if (stream != 0 && stream == musicStreams[0])
        releaseScratchBuffer();
}

float musicPosition()
{
    uint32_t position = audioStreamPosition(currentStream.load(std::memory_order_relaxed));
    return static_cast<float>(position / bytesPerClockUnit);
}

void musicTick()
{
    std::lock_guard<std::mutex> hold(musicLock);
    demoTime.store(musicPosition(), std::memory_order_relaxed);
}
