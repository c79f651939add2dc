// Reading and writing PCM wave files.
#include "audio/wave.h"

#include <cstring>

namespace audio {
namespace {

// Parses RIFF WAVE bytes into a Wave, encodes a Wave back, and works out its duration. ReadWave
// walks the chunks into a local Wave and hands it over only when every check has passed, so a
// failed read leaves the caller's Wave as it was. Numbers are assembled and written byte by byte,
// low byte first, whatever the machine's own order or alignment.
uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Returns false so a check can report and leave in one statement; a null error drops the text.
bool Fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
// A byte at a time: GCC 12 takes the range insert for an overflow (-Wstringop-overflow).
void PutId(std::vector<uint8_t>& out, const char* id) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(id[i]));
}

}  // namespace

bool ReadWave(const uint8_t* bytes, size_t size, Wave* wave, std::string* error) {
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return Fail(error, "not a RIFF WAVE file");
    // The size field leaves out the first 8 bytes. The sum is 64-bit so a huge size cannot wrap
    // past the check; bytes after riffEnd are ignored.
    uint64_t riffEnd = 8ull + U32(bytes + 4);
    if (riffEnd > size) return Fail(error, "the RIFF chunk runs past the end of the file");
    bool haveFormat = false, haveData = false;
    Wave out;
    int blockAlign = 0;
    const uint8_t* data = nullptr;
    uint32_t dataSize = 0;
    uint64_t at = 12;
    while (at + 8 <= riffEnd) {
        const uint8_t* chunk = bytes + at;
        uint64_t chunkSize = U32(chunk + 4);
        if (at + 8 + chunkSize > riffEnd) return Fail(error, "a chunk runs past the end of the file");
        const uint8_t* payload = chunk + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (chunkSize < 16) return Fail(error, "the format chunk is too short");
            if (U16(payload) != PcmFormatTag) return Fail(error, "the format is not plain PCM");
            out.channels = U16(payload + 2);
            out.sampleRate = static_cast<int>(U32(payload + 4));
            blockAlign = U16(payload + 12);
            out.bitsPerSample = U16(payload + 14);
            if (out.channels != 1 && out.channels != 2) return Fail(error, "only mono and stereo are handled");
            if (out.bitsPerSample != 8 && out.bitsPerSample != 16)
                return Fail(error, "only 8- and 16-bit samples are handled");
            // A rate of 2^31 or more turns negative in the cast and is refused here as well.
            if (out.sampleRate <= 0 || out.sampleRate > 384000) return Fail(error, "the sample rate is out of range");
            // 16-bit stereo must give 2 * 16 / 8 = 4. Passing this also keeps blockAlign from
            // being zero in the remainder taken after the loop.
            if (blockAlign != out.channels * out.bitsPerSample / 8)
                return Fail(error, "the block alignment does not match the format");
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0 && !haveData) {
            data = payload;
            dataSize = static_cast<uint32_t>(chunkSize);
            haveData = true;
        }
        // Chunks start on even offsets: one of 5 bytes advances 8 + 5 + 1 = 14. If the last chunk
        // lacks its pad byte, the loop simply ends.
        at += 8 + chunkSize + (chunkSize & 1);
    }
    // Checked after the walk, so the data chunk may come before the format.
    if (!haveFormat) return Fail(error, "no format chunk");
    if (!haveData) return Fail(error, "no data chunk");
    if (dataSize % blockAlign != 0) return Fail(error, "the data ends inside a frame");
    out.samples.assign(data, data + dataSize);
    *wave = std::move(out);
    return true;
}

std::vector<uint8_t> EncodeWave(const Wave& wave) {
    uint32_t dataSize = static_cast<uint32_t>(wave.samples.size());
    uint16_t blockAlign = static_cast<uint16_t>(wave.channels * wave.bitsPerSample / 8);
    std::vector<uint8_t> out;
    out.reserve(44 + dataSize + 1);
    PutId(out, "RIFF");
    // 36 is "WAVE" (4), the format chunk (8 + 16) and the data header (8). With 5 sample bytes
    // this writes 42, for a file of 50.
    Put32(out, 36 + dataSize + (dataSize & 1));
    PutId(out, "WAVE");
    PutId(out, "fmt ");
    Put32(out, 16);
    Put16(out, PcmFormatTag);
    Put16(out, static_cast<uint16_t>(wave.channels));
    Put32(out, static_cast<uint32_t>(wave.sampleRate));
    Put32(out, static_cast<uint32_t>(wave.sampleRate) * blockAlign);
    Put16(out, blockAlign);
    Put16(out, static_cast<uint16_t>(wave.bitsPerSample));
    PutId(out, "data");
    // The unpadded size, so a reader does not take the pad byte for sound.
    Put32(out, dataSize);
    out.insert(out.end(), wave.samples.begin(), wave.samples.end());
    if (dataSize & 1) out.push_back(0);
    return out;
}

int64_t WaveLengthMs(const Wave& wave) {
    int64_t frameBytes = wave.channels * wave.bitsPerSample / 8;
    if (frameBytes <= 0 || wave.sampleRate <= 0) return 0;
    // Dividing by the frame size first drops a partial frame: 176400 bytes of 16-bit stereo are
    // 44100 frames, 1000 ms at 44100 Hz.
    return static_cast<int64_t>(wave.samples.size()) / frameBytes * 1000 / wave.sampleRate;
}

}  // namespace audio
