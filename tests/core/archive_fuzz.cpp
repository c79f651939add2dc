// Fuzz target: archive streams from files and network peers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "core/archive.h"
#include "core/archive_test_objects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return 0;
    // An exact-size copy, so any read past the end is caught.
    std::vector<uint8_t> bytes(data, data + size);
    QV_Util::Archive archive;
    archive.FromBytes(bytes.data(), static_cast<int32_t>(bytes.size()), 0);

    // Whatever was read must write back, and that must read back the same.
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
    return 0;
}
