// The output of a machine without sound.
#include "audio/audio.h"

namespace audio {
namespace {

class NullOutput : public Output {
public:
    bool Silent() const override { return true; }
    bool PlayOnce2D(const std::string&) override { return false; }
};

}  // namespace

std::unique_ptr<Output> OpenNullOutput() { return std::make_unique<NullOutput>(); }

}  // namespace audio
