// Fuzz target: archive streams from files and network peers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "battlefield/data_base.h"
#include "core/archive.h"
#include "core/archive_test_objects.h"

namespace {

// Whatever was read from bytes[start, end) must write back, and that must
// read back the same.
void CheckRoundTrip(std::vector<uint8_t>& bytes, int32_t start) {
    QV_Util::Archive archive;
    archive.FromBytes(bytes.data(), static_cast<int32_t>(bytes.size()), start);
    std::vector<uint8_t> written;
    if (!archive.ToBytes(written))
        std::abort();
    QV_Util::Archive reread;
    if (!reread.FromBytes(written.data(), static_cast<int32_t>(written.size()), 0) ||
        reread.GetCount() != archive.GetCount())
        std::abort();
    std::vector<uint8_t> again;
    if (!reread.ToBytes(again) || again != written)
        std::abort();
}

}  // namespace

// Player records hold group lists, whose types must lie in the group-type
// table: a small one, so that lists with entries read too.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    create_data_base_tables();
    Group_data_base->count = 16;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return 0;
    // An exact-size copy, so any read past the end is caught.
    std::vector<uint8_t> bytes(data, data + size);
    CheckRoundTrip(bytes, 0);
    // Archive files (options, saves, replays) start their stream after an
    // 8-byte version header.
    if (size >= 8)
        CheckRoundTrip(bytes, 8);
    return 0;
}
