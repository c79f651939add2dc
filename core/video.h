#pragma once
// Video playback in the utility library.

namespace QV_Util {
class Video {
public:
    // The folder every video file name is taken from.
    static void SetFolder(const char* folder);
};
}  // namespace QV_Util
