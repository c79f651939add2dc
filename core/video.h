#pragma once
// Video playback in the utility library: a video opened from the video
// folder, shown at its own size in the centre of the frame, decoded as the
// screen's time advances.
//
// Typical use by a screen: Open when it opens; every tick Advance with the
// tick's seconds, then Update; when Update returns false the video has ended
// (or failed) and the screen moves on and deletes it. While it plays the
// screen draws the latest frame with Draw in its frame.
#include <cstdint>
#include <memory>

#include "core/object.h"
#include "core/string.h"
#include "video/video.h"

namespace QV_Util {

class Video : public Object {
    QV_DECLARE_CLASS(Video)

public:
    ~Video() override;

    // The folder every video file name is taken from; empty at start.
    static void SetFolder(const char* folder);
    static const String& GetFolder();

    // Opens folder + name on the utility library's device and starts it;
    // null on any failure. The caller owns the result.
    static Video* Open(const String& name);
    // The same on a source of the caller's, for a target of that size.
    static Video* Open(std::unique_ptr<video::Source> source, int targetWidth, int targetHeight);

    // Target time += whole milliseconds of the seconds, in 100 ns units.
    bool Advance(float seconds);
    // Decodes frames while the target time exceeds the time per frame;
    // false (and the stream stopped) at the end or on an error.
    bool Update();
    void Draw();

    int64_t TargetTime() const { return targetTime_; }
    // Where playback should have got, in 100 ns units (tests start here).
    void SetTargetTime(int64_t time) { targetTime_ = time; }
    int64_t TimePerFrame() const { return timePerFrame_; }
    const video::Rect& Rect() const { return rect_; }
    video::Source* GetSource() const { return source_.get(); }

private:
    Video() = default;
    int64_t targetTime_ = 0;
    int64_t timePerFrame_ = 0;
    video::Rect rect_;
    std::unique_ptr<video::Source> source_;
};

}  // namespace QV_Util
