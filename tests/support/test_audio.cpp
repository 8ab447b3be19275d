#include "test_audio.h"

#include "platform/audio.h"

TestAudio testAudio;

void resetTestAudio()
{
    // Reset field by field: the atomic position makes the struct impossible to assign as a whole.
    testAudio.outputOpen = testAudio.outputRunning = false;
    testAudio.streamCount = 0;
    for (TestAudioStream& stream : testAudio.streams) {
        stream.bytes = nullptr;
        stream.size = 0;
        stream.playing = stream.freed = false;
        stream.position.store(0);
    }
    testAudio.calls.clear();
    testAudio.hook = nullptr;
}

static void record(const std::string& call)
{
    // Logged before the hook runs, so the hook finds its own call last in the list.
    testAudio.calls.push_back(call);
    if (testAudio.hook)
        testAudio.hook(call);
}

static TestAudioStream* find(AudioStream stream)
{
    // Handle 0 is the failure value. A freed slot is not handed out again before a reset, so an
    // old handle gives null rather than another stream.
    if (stream == 0 || int(stream) > testAudio.streamCount || testAudio.streams[stream - 1].freed)
        return nullptr;
    return &testAudio.streams[stream - 1];
}

static bool looksLikeMp3(const uint8_t* bytes, uint32_t size)
{
    // A frame sync is eleven set bits: FF FB passes, FF 1B does not. The size test comes first, so
    // that no byte past the end is read.
    return size >= 3 && ((bytes[0] == 'I' && bytes[1] == 'D' && bytes[2] == '3') ||
                         (bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0));
}

void openAudioOutput()
{
    testAudio.outputOpen = true;
    record("open");
}

AudioStream createAudioStream(const uint8_t* bytes, uint32_t size)
{
    // Freed streams still count towards the capacity of 8, so a ninth create fails until the next
    // reset.
    if (!testAudio.outputOpen || !looksLikeMp3(bytes, size) || testAudio.streamCount == testAudioStreamCapacity) {
        record("create 0");
        return 0;
    }
    TestAudioStream& stream = testAudio.streams[testAudio.streamCount++];
    stream.bytes = bytes;
    stream.size = size;
    record("create " + std::to_string(testAudio.streamCount));
    return AudioStream(testAudio.streamCount);
}

void startAudioOutput()
{
    testAudio.outputRunning = true;
    record("start");
}

void playAudioStream(AudioStream handle)
{
    // Recorded before the lookup, so a call with an unknown handle is logged too, and the hook
    // sees the stream as it was before.
    record("play " + std::to_string(handle));
    if (TestAudioStream* stream = find(handle)) {
        stream->playing = true;
        stream->position.store(0);
    }
}

void stopAudioOutput()
{
    testAudio.outputRunning = false;
    record("stop");
}

void freeAudioStream(AudioStream handle)
{
    record("free " + std::to_string(handle));
    if (TestAudioStream* stream = find(handle)) {
        stream->playing = false;
        stream->freed = true;
    }
}

uint32_t audioStreamPosition(AudioStream handle)
{
    // Only the hook hears of a query: calls has no lock, and this may run on another thread.
    if (testAudio.hook)
        testAudio.hook("position " + std::to_string(handle));
    TestAudioStream* stream = find(handle);
    return stream ? stream->position.load() : 0xFFFFFFFFu;
}
