#pragma once
// The round trip the battle fuzz targets check: what was read is stored,
// read back through the class factory and stored again; the bytes must
// then stay the same.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/archive.h"

namespace stored_fuzz {

inline std::vector<uint8_t> Stored(QV_Util::Object* object) {
    QV_Util::Archive archive;
    archive.Add(object);
    std::vector<uint8_t> bytes;
    if (!archive.ToBytes(bytes)) std::abort();
    return bytes;
}

// The stored bytes of the one object the bytes hold; what is stored must read.
inline std::vector<uint8_t> Restored(const std::vector<uint8_t>& bytes, const QV_Util::ClassKinds& kinds) {
    QV_Util::Archive archive;
    if (!archive.FromBytes(bytes.data(), static_cast<int32_t>(bytes.size()), 0, kinds) || archive.GetCount() != 1)
        std::abort();
    return Stored(archive.GetObject(0));
}

inline void CheckRoundTrip(QV_Util::Object* object, const QV_Util::ClassKinds& kinds) {
    // A text holding a zero byte is cut there by the archive, so the first
    // trip may shorten it; from then on the bytes stay the same.
    const std::vector<uint8_t> once = Restored(Stored(object), kinds);
    if (Restored(once, kinds) != once) std::abort();
}

}  // namespace stored_fuzz
