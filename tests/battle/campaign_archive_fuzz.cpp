// Fuzz target: one input is read as the stream of a save game's campaign;
// it is refused or read, and what is read must store and read back, and
// store again as the same bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "battle/campaign.h"
#include "core/archive.h"

namespace {

const QV_Util::ClassKinds& Saved() {
    static const QV_Util::ClassKinds kinds{&QV_GameSystem::Campaign::StaticClassInfo(),
                                           &QV_GameSystem::Operation::StaticClassInfo()};
    return kinds;
}

// The bytes stored again; null when they do not read.
bool Restore(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
    QV_Util::Archive archive;
    if (!archive.FromBytes(in.data(), static_cast<int32_t>(in.size()), 0, Saved())) return false;
    if (!archive.ToBytes(out)) std::abort();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::vector<uint8_t> once;
    if (!Restore(std::vector<uint8_t>(data, data + size), once)) return 0;
    // A text holding a zero byte is cut there by the archive, so the first
    // trip may shorten it; from then on the bytes stay the same.
    std::vector<uint8_t> twice, thrice;
    if (!Restore(once, twice) || !Restore(twice, thrice) || twice != thrice) std::abort();
    return 0;
}
