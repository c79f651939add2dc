// A stream of sound fed as it is decoded: one OpenAL source with a queue of
// buffers, one buffer each call, freed once played.
#include "audio/stream.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <vector>

namespace audio {

std::unique_ptr<PcmStream> PcmStream::Open(int rate, int channels) {
    if (rate < 8000 || rate > 192000 || channels < 1 || channels > 2) return nullptr;
    std::unique_ptr<PcmStream> stream(new PcmStream(rate, channels));
    if (alcGetCurrentContext()) {
        alGetError();
        ALuint source = 0;
        alGenSources(1, &source);
        if (alGetError() == AL_NO_ERROR) {
            stream->source_ = source;
            // A video's sound comes from everywhere: no distance, no pan.
            alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
            alSource3f(source, AL_POSITION, 0, 0, 0);
        }
    }
    return stream;
}

PcmStream::~PcmStream() {
    Stop();
    if (source_ && alcGetCurrentContext()) alDeleteSources(1, &source_);
}

void PcmStream::Reclaim() {
    ALint done = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &done);
    if (done <= 0) return;
    std::vector<ALuint> buffers(static_cast<size_t>(done));
    alSourceUnqueueBuffers(source_, done, buffers.data());
    alDeleteBuffers(done, buffers.data());
}

void PcmStream::Queue(const int16_t* samples, size_t frames) {
    queued_ += frames;
    if (!source_ || !samples || frames == 0 || !alcGetCurrentContext()) return;
    const size_t bytes = frames * size_t(channels_) * sizeof(int16_t);
    if (bytes > size_t(1) << 30) return;
    Reclaim();
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) return;
    alBufferData(buffer, channels_ == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, samples, ALsizei(bytes), rate_);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        return;
    }
    alSourceQueueBuffers(source_, 1, &buffer);
    // A stream that ran dry (or never started) starts again on new frames.
    ALint state = AL_STOPPED;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) alSourcePlay(source_);
}

void PcmStream::Stop() {
    if (!source_ || !alcGetCurrentContext()) return;
    alSourceStop(source_);
    Reclaim();  // a stopped source has played every buffer it held
}

bool PcmStream::Playing() const {
    if (!source_ || !alcGetCurrentContext()) return false;
    ALint state = AL_STOPPED;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

}  // namespace audio
