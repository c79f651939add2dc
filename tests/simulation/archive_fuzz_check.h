#pragma once
// Shared by the fuzz targets of archives: reads the bytes as an archive and
// checks that writing it, reading that back and writing again gives the
// same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "core/archive.h"

namespace archive_fuzz {

inline std::vector<uint8_t> Write(QV_Util::Archive& archive) {
    std::vector<uint8_t> bytes;
    if (!archive.ToBytes(bytes)) std::abort();
    return bytes;
}

// Reads data into archive; false when the input is too large to try.
inline bool Read(QV_Util::Archive& archive, const uint8_t* data, size_t size) {
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
    // An exact-size copy, so any read past the end is caught.
    std::vector<uint8_t> bytes(data, data + size);
    archive.FromBytes(bytes.data(), static_cast<int32_t>(bytes.size()), 0);
    return true;
}

// Calls check on every object of class T (or derived from it).
template <class T, class Check>
void ForEachOf(const QV_Util::Archive& archive, Check check) {
    for (int32_t i = 0; i < archive.GetCount(); ++i) {
        const QV_Util::Object* object = archive.GetObject(static_cast<uint32_t>(i));
        if (object->IsKindOf(&T::StaticClassInfo())) check(static_cast<const T&>(*object));
    }
}

inline void CheckRewriteIsStable(QV_Util::Archive& archive) {
    const std::vector<uint8_t> written = Write(archive);
    QV_Util::Archive reread;
    if (!reread.FromBytes(written.data(), static_cast<int32_t>(written.size()), 0) ||
        reread.GetCount() != archive.GetCount())
        std::abort();
    if (Write(reread) != written) std::abort();
}

}  // namespace archive_fuzz
