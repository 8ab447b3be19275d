#include "virtual_audio.h"

#include "platform/audio.h"

static VirtualTrack tracks[2];
static int trackCount = 0;

const VirtualTrack* virtualTrack(int index)
{
    return index >= 0 && index < trackCount ? &tracks[index] : nullptr;
}

void openAudioOutput() {}

// Like a real output, a stream exists only for bytes that decode as MP3; the bytes are kept either way so
// that the renderer can say which track failed.
AudioStream createAudioStream(const uint8_t* bytes, uint32_t size)
{
    if (trackCount == 2)
        return 0;
    VirtualTrack& track = tracks[trackCount++];
    track.bytes = bytes;
    track.size = size;
    track.playable = size > 0 && probeMp3(bytes, size, track.info) && bytesPerSecond(track.info.format) > 0;
    return track.playable ? AudioStream(trackCount) : 0;
}

void startAudioOutput() {}
void playAudioStream(AudioStream) {}
void stopAudioOutput() {}
void freeAudioStream(AudioStream) {}

// The renderer sets demoTime itself for every frame; nothing asks the streams where they are.
uint32_t audioStreamPosition(AudioStream)
{
    return 0;
}
