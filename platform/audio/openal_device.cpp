// The machine's sound output through OpenAL Soft.
//
// Each segment slot is one OpenAL source; a path is a volume and a pan that
// every source downloaded to it takes. The pan turns a mono source round the
// listener; stereo waves play as they are.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/efx.h>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "audio/audio.h"

namespace audio {
namespace {

// "The next beat": a fade this long, then the stop.
constexpr int64_t FadeMs = 120;

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

class OpenAlDevice : public Device {
public:
    OpenAlDevice(ALCdevice* device, ALCcontext* context) : device_(device), context_(context) {}

    ~OpenAlDevice() override {
        for (int i = 0; i < SlotCount; ++i) {
            if (slots_[i].source) {
                alSourceStop(slots_[i].source);
                alSourcei(slots_[i].source, AL_BUFFER, 0);
                alDeleteSources(1, &slots_[i].source);
            }
            if (slots_[i].buffer) alDeleteBuffers(1, &slots_[i].buffer);
        }
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        alcCloseDevice(device_);
    }

    bool CreatePath(int path) override {
        paths_[path] = PathState{};
        paths_[path].created = true;
        return true;
    }

    bool FetchPanBuffer(int path) override { return paths_[path].created; }

    bool CreateSegment(int slot, const Wave& wave) override {
        Pump();
        DeleteSegment(slot);
        ALenum format = wave.channels == 1 ? (wave.bitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16)
                                           : (wave.bitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16);
        alGetError();
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        if (alGetError() != AL_NO_ERROR) return false;
        alBufferData(buffer, format, wave.samples.data(), static_cast<ALsizei>(wave.samples.size()),
                     wave.sampleRate);
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &buffer);
            return false;
        }
        slots_[slot].buffer = buffer;
        return true;
    }

    bool Download(int slot, int path) override {
        SlotState& s = slots_[slot];
        if (!s.buffer || !paths_[path].created) return false;
        alGetError();
        if (!s.source) {
            alGenSources(1, &s.source);
            if (alGetError() != AL_NO_ERROR) {
                s.source = 0;
                return false;
            }
            alSourcei(s.source, AL_SOURCE_RELATIVE, AL_TRUE);
        }
        alSourcei(s.source, AL_BUFFER, static_cast<ALint>(s.buffer));
        s.path = path;
        Apply(slot);
        return alGetError() == AL_NO_ERROR;
    }

    void Unload(int slot, int) override {
        SlotState& s = slots_[slot];
        if (!s.source) return;
        alSourceStop(s.source);
        alSourcei(s.source, AL_BUFFER, 0);
        s.path = -1;
    }

    void DeleteSegment(int slot) override {
        SlotState& s = slots_[slot];
        if (s.source) {
            alSourceStop(s.source);
            alSourcei(s.source, AL_BUFFER, 0);
        }
        if (s.buffer) alDeleteBuffers(1, &s.buffer);
        s.buffer = 0;
        s.path = -1;
        s.fadeStart = -1;
    }

    bool SetPan(int path, int pan) override {
        paths_[path].pan = std::clamp(pan, -10000, 10000);
        ApplyPath(path);
        return true;
    }

    bool SetVolume(int path, int volume) override {
        paths_[path].volume = volume;
        ApplyPath(path);
        return true;
    }

    bool Play(int slot, int path, bool looped) override {
        Pump();
        SlotState& s = slots_[slot];
        if (!s.source || !s.buffer || s.path != path) return false;
        s.fadeStart = -1;
        Apply(slot);
        alGetError();
        alSourcei(s.source, AL_LOOPING, looped ? AL_TRUE : AL_FALSE);
        alSourceRewind(s.source);
        alSourcePlay(s.source);
        return alGetError() == AL_NO_ERROR;
    }

    void Stop(int slot) override {
        SlotState& s = slots_[slot];
        if (s.source) alSourceStop(s.source);
        s.fadeStart = -1;
    }

    void StopAtBeat(int slot) override {
        SlotState& s = slots_[slot];
        if (!s.source || s.fadeStart >= 0) return;
        // Not looping any more: the sound ends by itself even if no later
        // call finishes the fade.
        alSourcei(s.source, AL_LOOPING, AL_FALSE);
        s.fadeStart = NowMs();
        Pump();
    }

    bool IsPlaying(int slot) override {
        Pump();
        SlotState& s = slots_[slot];
        if (!s.source) return false;
        ALint state = 0;
        alGetSourcei(s.source, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }

private:
    struct PathState {
        bool created = false;
        int volume = 0, pan = 0;
    };
    struct SlotState {
        ALuint source = 0, buffer = 0;
        int path = -1;
        int64_t fadeStart = -1;
    };

    // Gain and direction of a slot's source from its path (and its fade).
    void Apply(int slot) {
        SlotState& s = slots_[slot];
        if (!s.source || s.path < 0) return;
        const PathState& p = paths_[s.path];
        float gain = GainOf(p.volume);
        if (s.fadeStart >= 0) gain *= std::max(0.0f, 1.0f - static_cast<float>(NowMs() - s.fadeStart) / FadeMs);
        alSourcef(s.source, AL_GAIN, gain);
        // A pan of 1000 (-10 dB on the far side) is turned a third of the
        // way round; full pan is hard to one side.
        float turn = std::clamp(p.pan / 3000.0f, -1.0f, 1.0f) * 1.5707963f;
        alSource3f(s.source, AL_POSITION, std::sin(turn), 0.0f, -std::cos(turn));
    }

    void ApplyPath(int path) {
        for (int i = 0; i < SlotCount; ++i)
            if (slots_[i].path == path) Apply(i);
    }

    // Carries the fades on, stopping the ones that have run out.
    void Pump() {
        for (int i = 0; i < SlotCount; ++i) {
            SlotState& s = slots_[i];
            if (s.fadeStart < 0) continue;
            if (NowMs() - s.fadeStart >= FadeMs) {
                alSourceStop(s.source);
                s.fadeStart = -1;
            } else {
                Apply(i);
            }
        }
    }

    ALCdevice* device_;
    ALCcontext* context_;
    PathState paths_[PathCount];
    SlotState slots_[SlotCount];
};

}  // namespace

namespace {

// ALSA's complaints go to the standard error by default: on a machine with
// no sound card every start printed a screenful of them.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

std::unique_ptr<Device> OpenDevice() {
    // The game logs in one line that it plays silent; OpenAL's own error
    // lines and ALSA's are not the game's log. A log level the user set
    // stands.
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    snd_lib_error_set_handler(QuietAlsa);
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) return nullptr;
    // The game sends nothing to effect slots; each voice's send state would
    // otherwise hold memory for every one of the context's voices.
    const ALCint attributes[] = {ALC_MAX_AUXILIARY_SENDS, 0, 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        return nullptr;
    }
    return std::make_unique<OpenAlDevice>(device, context);
}

}  // namespace audio
