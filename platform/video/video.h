#pragma once
// Video playback: a file's first video stream decoded frame by frame into a
// texture that is drawn at a rectangle of the frame, its first audio stream
// sent to the default sound output as it is met.
//
// A `Source` is what a player drives; `FileSource` reads a file through the
// path resolver with FFmpeg's libraries, and tests drive players with
// sources of their own.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gfx {
class Device;
class Texture;
}  // namespace gfx
namespace audio {
class PcmStream;
}

namespace video {

// Pixels of the frame; right and bottom are one past the last.
struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Rect&) const = default;
};

class Source {
public:
    virtual ~Source() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // 100 ns units.
    virtual int64_t TimePerFrame() const = 0;
    // Makes what the frames are drawn into, for the rectangle; false when
    // it cannot be made.
    virtual bool SetTarget(const Rect& rect) = 0;
    virtual bool SeekToStart() = 0;
    virtual void SetRunning(bool running) = 0;
    virtual bool Running() const = 0;
    // Decodes the next frame; false at the end of the stream or on an error.
    virtual bool DecodeFrame() = 0;
    // Draws the latest frame at the rectangle (nothing before the first).
    virtual void Draw() = 0;
};

class FileSource : public Source {
public:
    // Null (with a one-line reason in *error) for a missing file, a file
    // with no video stream, no decoder for it, or a picture larger than a
    // texture. device: where frames are drawn, none for decoding only.
    static std::unique_ptr<FileSource> Open(std::string_view windowsPath, gfx::Device* device,
                                            std::string* error = nullptr);
    ~FileSource() override;

    int Width() const override;
    int Height() const override;
    int64_t TimePerFrame() const override;
    bool SetTarget(const Rect& rect) override;
    bool SeekToStart() override;
    void SetRunning(bool running) override;
    bool Running() const override;
    bool DecodeFrame() override;
    void Draw() override;

    bool HasSound() const;
    // The stream the sound goes to; null without sound.
    const audio::PcmStream* Sound() const;
    // The latest frame, 0xAARRGGBB a pixel, top row first.
    const std::vector<uint32_t>& Picture() const;
    int FramesDecoded() const;

private:
    FileSource();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace video
