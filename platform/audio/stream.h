#pragma once
// A stream of sound the caller feeds as it decodes it (a video's sound),
// played on the open sound device (OpenDevice's) as it arrives. With no
// device open the frames are counted and dropped.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace audio {

class PcmStream {
public:
    // Interleaved signed 16-bit samples at a rate, 1 or 2 channels; null
    // for a rate or channel count the output cannot take.
    static std::unique_ptr<PcmStream> Open(int rate, int channels);
    ~PcmStream();

    int Rate() const { return rate_; }
    int Channels() const { return channels_; }
    // Queues frames (one sample per channel each) behind those queued.
    void Queue(const int16_t* samples, size_t frames);
    // Frames queued since opening.
    size_t FramesQueued() const { return queued_; }
    // Stops playing and drops what is queued.
    void Stop();
    // True while queued frames are being played.
    bool Playing() const;

private:
    PcmStream(int rate, int channels) : rate_(rate), channels_(channels) {}
    // Frees the buffers already played.
    void Reclaim();
    int rate_, channels_;
    size_t queued_ = 0;
    unsigned source_ = 0;  // 0 without a device
};

}  // namespace audio
