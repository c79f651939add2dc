#pragma once
// The sound device in the terms the game plays sound in: audio paths, each
// with a volume in hundredths of a decibel and a pan in DirectSound units
// (-10000 left to 10000 right), and segment slots holding one wave each,
// downloaded to a path and played once or looped.
//
// OpenDevice gives the machine's output through OpenAL Soft (its null
// output when ALSOFT_DRIVERS=null); RecordingDevice plays nothing and notes
// every call, for tests.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/wave.h"

namespace audio {

constexpr int PathCount = 24;
constexpr int SlotCount = 30;
// The quietest volume a path takes; anything lower is silence.
constexpr int MinVolume = -10000;

// Linear gain of a volume in hundredths of a decibel.
float GainOf(int volume);

class Device {
public:
    virtual ~Device() = default;
    // A path for sound on its own volume and pan.
    virtual bool CreatePath(int path) = 0;
    // The buffer that carries a positional path's pan.
    virtual bool FetchPanBuffer(int path) = 0;
    virtual bool CreateSegment(int slot, const Wave& wave) = 0;
    virtual bool Download(int slot, int path) = 0;
    virtual void Unload(int slot, int path) = 0;
    virtual void DeleteSegment(int slot) = 0;
    virtual bool SetPan(int path, int pan) = 0;
    virtual bool SetVolume(int path, int volume) = 0;
    virtual bool Play(int slot, int path, bool looped) = 0;
    virtual void Stop(int slot) = 0;
    // Stops with a short fade rather than a click.
    virtual void StopAtBeat(int slot) = 0;
    virtual bool IsPlaying(int slot) = 0;
};

// The machine's sound output; null when no device opens.
std::unique_ptr<Device> OpenDevice();

// Plays nothing; writes one line per call to Calls() ("Play 3 3 looped"),
// and counts a segment as playing until stopped or, unless looped, until its
// length has passed on the given clock (milliseconds).
class RecordingDevice : public Device {
public:
    explicit RecordingDevice(std::function<int64_t()> clockMs);
    bool CreatePath(int path) override;
    bool FetchPanBuffer(int path) override;
    bool CreateSegment(int slot, const Wave& wave) override;
    bool Download(int slot, int path) override;
    void Unload(int slot, int path) override;
    void DeleteSegment(int slot) override;
    bool SetPan(int path, int pan) override;
    bool SetVolume(int path, int volume) override;
    bool Play(int slot, int path, bool looped) override;
    void Stop(int slot) override;
    void StopAtBeat(int slot) override;
    bool IsPlaying(int slot) override;

    const std::vector<std::string>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }
    // The call whose line starts with this word fails from now on ("CreatePath").
    void FailCall(const std::string& name) { failing_.push_back(name); }
    // The volume and pan each path was last given (0 before any).
    int PathVolume(int path) const { return paths_[path].volume; }
    int PathPan(int path) const { return paths_[path].pan; }

private:
    bool Note(const std::string& line);
    struct PathState {
        int volume = 0, pan = 0;
    };
    struct SlotState {
        bool loaded = false, playing = false, looped = false;
        int64_t start = 0, lengthMs = 0;
    };
    std::function<int64_t()> clock_;
    std::vector<std::string> calls_;
    std::vector<std::string> failing_;
    PathState paths_[PathCount];
    SlotState slots_[SlotCount];
};

}  // namespace audio
