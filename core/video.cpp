// Video playback.
#include "core/video.h"

void QV_Util::Video::SetFolder(const char*) {
    // stand-in: no video is ever played, so no folder is kept.
}
