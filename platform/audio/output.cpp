// Opening the machine's sound output.
#include "audio/audio.h"

namespace audio {

std::unique_ptr<Output> OpenOutput(uint32_t, int) {
    // stand-in: no sound device back end exists yet; every machine runs silent.
    return OpenNullOutput();
}

}  // namespace audio
