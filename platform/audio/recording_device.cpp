// The device that plays nothing and notes every call.
#include <algorithm>
#include <cmath>

#include "audio/audio.h"

namespace audio {

// Converts volumes to linear gain and stands in for a sound device by keeping a log and a little
// state per path and slot. Calls that act on the device go through Note, which logs before it
// reports a requested failure, so a failed call still leaves its line. CreateSegment stores the
// wave's length, Play stamps the start from the injected clock, and IsPlaying answers from those
// two without logging.
float GainOf(int volume) {
    if (volume <= MinVolume) return 0.0f;
    if (volume >= 0) return 1.0f;
    return static_cast<float>(std::pow(10.0, volume / 2000.0));
}

RecordingDevice::RecordingDevice(std::function<int64_t()> clockMs) : clock_(std::move(clockMs)) {}

bool RecordingDevice::Note(const std::string& line) {
    calls_.push_back(line);
    std::string word = line.substr(0, line.find(' '));
    // The whole first word must match, so failing "Stop" leaves "StopAtBeat" working.
    return std::find(failing_.begin(), failing_.end(), word) == failing_.end();
}

bool RecordingDevice::CreatePath(int path) { return Note("CreatePath " + std::to_string(path)); }
bool RecordingDevice::FetchPanBuffer(int path) { return Note("FetchPanBuffer " + std::to_string(path)); }

bool RecordingDevice::CreateSegment(int slot, const Wave& wave) {
    if (!Note("CreateSegment " + std::to_string(slot))) return false;
    // Clears the previous wave's playing state too: the new segment is silent until Play.
    slots_[slot] = SlotState{};
    slots_[slot].loaded = true;
    slots_[slot].lengthMs = WaveLengthMs(wave);
    return true;
}

bool RecordingDevice::Download(int slot, int path) {
    return Note("Download " + std::to_string(slot) + " " + std::to_string(path));
}
void RecordingDevice::Unload(int slot, int path) {
    Note("Unload " + std::to_string(slot) + " " + std::to_string(path));
}
void RecordingDevice::DeleteSegment(int slot) {
    Note("DeleteSegment " + std::to_string(slot));
    slots_[slot] = SlotState{};
}

bool RecordingDevice::SetPan(int path, int pan) {
    if (!Note("SetPan " + std::to_string(path) + " " + std::to_string(pan))) return false;
    paths_[path].pan = pan;
    return true;
}

bool RecordingDevice::SetVolume(int path, int volume) {
    if (!Note("SetVolume " + std::to_string(path) + " " + std::to_string(volume))) return false;
    paths_[path].volume = volume;
    return true;
}

bool RecordingDevice::Play(int slot, int path, bool looped) {
    if (!Note("Play " + std::to_string(slot) + " " + std::to_string(path) + (looped ? " looped" : " once")))
        return false;
    SlotState& s = slots_[slot];
    // An empty slot refuses to play, though its line is already logged.
    if (!s.loaded) return false;
    s.playing = true;
    s.looped = looped;
    s.start = clock_();
    return true;
}

void RecordingDevice::Stop(int slot) {
    Note("Stop " + std::to_string(slot));
    slots_[slot].playing = false;
}

void RecordingDevice::StopAtBeat(int slot) {
    Note("StopAtBeat " + std::to_string(slot));
    slots_[slot].playing = false;
}

bool RecordingDevice::IsPlaying(int slot) {
    const SlotState& s = slots_[slot];
    // A 500 ms wave started once at 1000 plays through 1499 and has ended at 1500; a looped one
    // ignores its length.
    return s.playing && (s.looped || clock_() - s.start < s.lengthMs);
}

}  // namespace audio
