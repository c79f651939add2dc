// A stream of sound fed as it is decoded.
#include "audio/stream.h"

namespace audio {

std::unique_ptr<PcmStream> PcmStream::Open(int rate, int channels) {
    if (rate < 8000 || rate > 192000 || channels < 1 || channels > 2) return nullptr;
    return std::unique_ptr<PcmStream>(new PcmStream(rate, channels));
}

PcmStream::~PcmStream() = default;

void PcmStream::Queue(const int16_t*, size_t frames) {
    // stand-in: no sound device back end plays streams yet; the frames are
    // counted and dropped.
    queued_ += frames;
}

void PcmStream::Stop() {
    // stand-in: nothing is playing, so nothing stops.
}

}  // namespace audio
