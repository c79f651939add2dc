#pragma once
// PCM wave files: the checked reader and the writer of the RIFF "WAVE"
// layout (a "fmt " chunk of format 1, then a "data" chunk).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace audio {

struct Wave {
    int channels = 1;        // 1 or 2
    int bitsPerSample = 16;  // 8 (unsigned) or 16 (signed, little-endian)
    int sampleRate = 22050;
    std::vector<uint8_t> samples;  // interleaved frames
};

constexpr uint16_t PcmFormatTag = 1;

// False with the reason in *error for a file that is not a whole PCM wave:
// chunks running past the end, a format other than plain PCM, a channel
// count or sample size not handled, a partial frame.
bool ReadWave(const uint8_t* bytes, size_t size, Wave* wave, std::string* error);

// The whole file for a wave.
std::vector<uint8_t> EncodeWave(const Wave& wave);

// Length in milliseconds.
int64_t WaveLengthMs(const Wave& wave);

}  // namespace audio
