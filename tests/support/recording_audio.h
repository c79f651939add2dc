#pragma once
// The audio layer's device made as a recording one on a fake clock that the
// test moves: its calls ("Play 1 1 once") are what the sounds asked for.
#include <cstdint>
#include <memory>
#include <string>

#include "audio/audio.h"

struct RecordingAudio {
    static inline int64_t now = 0;
    static inline audio::RecordingDevice* device = nullptr;

    static int64_t Now() { return now; }
    static std::unique_ptr<audio::Device> MakeDevice() {
        auto d = std::make_unique<audio::RecordingDevice>(&Now);
        device = d.get();
        return d;
    }
    // True when the device saw exactly this call.
    static bool Called(const std::string& call) {
        for (const std::string& c : device->Calls())
            if (c == call) return true;
        return false;
    }
};
