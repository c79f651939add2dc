// The OpenAL output under its null driver plays and stops sounds like a
// real one; volumes map to gains as hundredths of a decibel.
#include "audio/audio.h"
#include "audio/stream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// Each byte is 0x10, so the samples all hold the same value; only the length and format matter
// here. 100 ms in stereo is 2205 frames of 2 x 2 bytes, 8820 bytes.
audio::Wave Tone(int ms, int channels) {
    audio::Wave w;
    w.channels = channels;
    w.bitsPerSample = 16;
    w.sampleRate = 22050;
    w.samples.assign(static_cast<size_t>(22050 * ms / 1000) * 2 * channels, 0x10);
    return w;
}

TEST(AudioDevice, GainFollowsHundredthsOfADecibel) {
    const struct {
        int volume;
        float gain;
    } cases[] = {{0, 1.0f}, {-2000, 0.1f}, {-6000, 0.001f}, {-10000, 0.0f}, {-99999, 0.0f}, {500, 1.0f}};
    // A gain is 10 to the power volume / 2000: -2000 gives 0.1, -6000 gives 0.001. Volumes above 0
    // are held at gain 1.
    for (const auto& c : cases) EXPECT_NEAR(audio::GainOf(c.volume), c.gain, 1e-5f) << c.volume;
}

TEST(AudioDevice, NullDriverPlaysLoopsAndStops) {
    // Must come before OpenDevice, so that OpenAL Soft picks its null backend; the 1 replaces a
    // value already in the environment.
    setenv("ALSOFT_DRIVERS", "null", 1);
    std::unique_ptr<audio::Device> device = audio::OpenDevice();
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->CreatePath(0));
    ASSERT_TRUE(device->CreatePath(1));
    ASSERT_TRUE(device->FetchPanBuffer(1));
    EXPECT_FALSE(device->Play(1, 1, false));  // nothing loaded
    ASSERT_TRUE(device->CreateSegment(1, Tone(2000, 1)));
    ASSERT_TRUE(device->Download(1, 1));
    EXPECT_FALSE(device->Play(1, 0, false));  // not on that path
    ASSERT_TRUE(device->SetPan(1, 1000));
    ASSERT_TRUE(device->SetVolume(1, -600));
    // Looped, so the sound cannot run out before the checks and only Stop can end it.
    ASSERT_TRUE(device->Play(1, 1, true));
    EXPECT_TRUE(device->IsPlaying(1));
    device->Stop(1);
    EXPECT_FALSE(device->IsPlaying(1));

    ASSERT_TRUE(device->CreateSegment(24, Tone(100, 2)));
    ASSERT_TRUE(device->Download(24, 0));
    ASSERT_TRUE(device->Play(24, 0, false));
    EXPECT_TRUE(device->IsPlaying(24));
    // No Stop comes first: unloading a segment from its path must itself end the sound, here well
    // within its 100 ms.
    device->Unload(24, 0);
    EXPECT_FALSE(device->IsPlaying(24));
    device->DeleteSegment(24);
    device->DeleteSegment(1);
}

// A video's sound: frames fed as they are decoded play on the open device;
// with no device they are only counted.
TEST(AudioStream, FedFramesPlayOnTheOpenDeviceAndStop) {
    std::vector<int16_t> second(44100 * 2);
    // A sawtooth from 0 to 99 * 300 = 29700, which fits in int16_t.
    for (size_t i = 0; i < second.size(); ++i) second[i] = int16_t((i % 100) * 300);

    {
        // No device is open yet: the previous test's one went with its scope. Queue still counts
        // frames, but nothing plays.
        std::unique_ptr<audio::PcmStream> silent = audio::PcmStream::Open(44100, 2);
        ASSERT_NE(silent, nullptr);
        silent->Queue(second.data(), 44100);
        EXPECT_EQ(silent->FramesQueued(), 44100u);
        EXPECT_FALSE(silent->Playing());
    }

    setenv("ALSOFT_DRIVERS", "null", 1);
    std::unique_ptr<audio::Device> device = audio::OpenDevice();
    ASSERT_NE(device, nullptr);
    std::unique_ptr<audio::PcmStream> stream = audio::PcmStream::Open(44100, 2);
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(stream->Playing());
    stream->Queue(second.data(), 44100);
    stream->Queue(second.data(), 44100);
    EXPECT_TRUE(stream->Playing());
    // Frames are counted, not samples: two calls of 44100 stereo frames make 88200, though each
    // buffer holds 88200 values.
    EXPECT_EQ(stream->FramesQueued(), 88200u);
    stream->Stop();
    EXPECT_FALSE(stream->Playing());
    stream->Queue(second.data(), 22050);  // a stopped stream starts again
    EXPECT_TRUE(stream->Playing());
    stream.reset();

    // The device is still open, so these nulls come from the refused rate and channel count.
    EXPECT_EQ(audio::PcmStream::Open(4000, 1), nullptr);
    EXPECT_EQ(audio::PcmStream::Open(44100, 3), nullptr);
}

}  // namespace
