#pragma once
// The sound output: one music path, positional paths and 2D slots.
//
// A machine without sound gets the null output, which opens always, plays
// nothing and says so; the game then runs silent.
#include <cstdint>
#include <memory>
#include <string>

namespace audio {

class Output {
public:
    virtual ~Output() = default;
    // True for the null output: nothing will be heard.
    virtual bool Silent() const = 0;
    // Plays a sound file once on a free 2D slot, full volume, centred;
    // false when nothing was played.
    virtual bool PlayOnce2D(const std::string& path) = 0;
};

// The output that plays nothing.
std::unique_ptr<Output> OpenNullOutput();

// The machine's sound output for a window, with the given number of
// channels; the null output when no sound device opens.
std::unique_ptr<Output> OpenOutput(uint32_t windowId, int channels);

}  // namespace audio
