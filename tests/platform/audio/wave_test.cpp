// The wave reader takes whole PCM files and refuses anything else with a
// reason, never reading past the bytes it was given.
#include "audio/wave.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// 8-bit mono, 8000 Hz, four samples; a "LIST" chunk of odd size (with its
// pad byte) before the data.
const std::vector<uint8_t> kMono8 = {
    'R', 'I', 'F', 'F', 52, 0, 0, 0, 'W', 'A', 'V', 'E',
    'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0, 1, 0, 8, 0,
    'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0,
    'd', 'a', 't', 'a', 4, 0, 0, 0, 0x80, 0xFF, 0x00, 0x80};

// 16-bit stereo, 22050 Hz, one frame.
const std::vector<uint8_t> kStereo16 = {
    'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E',
    'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 2, 0, 0x22, 0x56, 0, 0, 0x88, 0x58, 1, 0, 4, 0, 16, 0,
    'd', 'a', 't', 'a', 4, 0, 0, 0, 0x01, 0x00, 0xFF, 0x7F};

TEST(Wave, ReadsHandWrittenPcmFiles) {
    audio::Wave w;
    std::string error;
    ASSERT_TRUE(audio::ReadWave(kMono8.data(), kMono8.size(), &w, &error)) << error;
    EXPECT_EQ(w.channels, 1);
    EXPECT_EQ(w.bitsPerSample, 8);
    EXPECT_EQ(w.sampleRate, 8000);
    EXPECT_EQ(w.samples, (std::vector<uint8_t>{0x80, 0xFF, 0x00, 0x80}));

    ASSERT_TRUE(audio::ReadWave(kStereo16.data(), kStereo16.size(), &w, &error)) << error;
    EXPECT_EQ(w.channels, 2);
    EXPECT_EQ(w.bitsPerSample, 16);
    EXPECT_EQ(w.sampleRate, 22050);
    EXPECT_EQ(w.samples, (std::vector<uint8_t>{0x01, 0x00, 0xFF, 0x7F}));
}

TEST(Wave, RefusesBrokenAndNonPcmFiles) {
    struct Case {
        const char* what;
        size_t offset;  // byte changed in kStereo16 (or the length cut to)
        int value;      // -1: cut the file to offset bytes
    };
    const Case cases[] = {
        {"file cut inside the data", 46, -1},
        {"file cut inside the header", 10, -1},
        {"RIFF size past the end", 4, 41},
        {"data chunk size past the end", 40, 6},
        {"data chunk of whole frames past the end", 40, 8},
        {"format chunk size past the end", 16, 200},
        {"float samples (format 3)", 20, 3},
        {"three channels", 22, 3},
        {"24-bit samples", 34, 24},
        {"block alignment not the frame size", 32, 2},
        {"zero sample rate", 24, 0},
        {"not RIFF", 0, 'X'},
        {"data size inside a frame", 40, 3},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = kStereo16;
        if (c.value < 0) {
            bytes.resize(c.offset);
        } else {
            bytes[c.offset] = static_cast<uint8_t>(c.value);
            if (c.offset == 24) bytes[25] = 0;
        }
        audio::Wave w;
        std::string error;
        EXPECT_FALSE(audio::ReadWave(bytes.data(), bytes.size(), &w, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(Wave, WrittenFilesReadBackAndPadOddData) {
    audio::Wave w;
    w.channels = 1;
    w.bitsPerSample = 8;
    w.sampleRate = 11025;
    w.samples = {1, 2, 3};
    std::vector<uint8_t> bytes = audio::EncodeWave(w);
    // 44-byte header, three samples and the pad byte.
    ASSERT_EQ(bytes.size(), 48u);
    EXPECT_EQ(bytes[4], 40);
    audio::Wave back;
    ASSERT_TRUE(audio::ReadWave(bytes.data(), bytes.size(), &back, nullptr));
    EXPECT_EQ(back.samples, w.samples);
    EXPECT_EQ(back.sampleRate, 11025);
    // 22050 frames of 16-bit stereo at 22050 Hz last one second.
    audio::Wave second;
    second.channels = 2;
    second.sampleRate = 22050;
    second.samples.resize(22050 * 4);
    EXPECT_EQ(audio::WaveLengthMs(second), 1000);
}

}  // namespace
