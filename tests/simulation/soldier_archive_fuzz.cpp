// Fuzz target: archives holding units, as save games, the after-battle
// roster and peers carry them. Every unit read keeps a terminated name of at
// most 27 characters and a group inside the table, and write, read and
// write again give the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "core/archive.h"
#include "simulation/battle_tables.h"
#include "simulation/soldier.h"

namespace {

void CheckUnit(const soldier& unit) {
    if (std::memchr(unit.facts.name, 0, 28) == nullptr || std::strlen(unit.facts.name) > 27) std::abort();
    if (unit.group < -1 || unit.group >= MaxGroups) std::abort();
}

std::vector<uint8_t> Write(QV_Util::Archive& archive) {
    std::vector<uint8_t> bytes;
    if (!archive.ToBytes(bytes)) std::abort();
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return 0;
    // An exact-size copy, so any read past the end is caught.
    std::vector<uint8_t> bytes(data, data + size);
    QV_Util::Archive archive;
    archive.FromBytes(bytes.data(), static_cast<int32_t>(bytes.size()), 0);
    for (int32_t i = 0; i < archive.GetCount(); ++i) {
        const QV_Util::Object* object = archive.GetObject(static_cast<uint32_t>(i));
        if (object->IsKindOf(&soldier::StaticClassInfo())) CheckUnit(static_cast<const soldier&>(*object));
    }

    const std::vector<uint8_t> written = Write(archive);
    QV_Util::Archive reread;
    if (!reread.FromBytes(written.data(), static_cast<int32_t>(written.size()), 0) ||
        reread.GetCount() != archive.GetCount())
        std::abort();
    if (Write(reread) != written) std::abort();
    return 0;
}
