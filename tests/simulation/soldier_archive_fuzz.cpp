// Fuzz target: archives holding units, as save games, the after-battle
// roster and peers carry them. Every unit read keeps a terminated name of at
// most 27 characters and a group inside the table, and write, read and
// write again give the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "archive_fuzz_check.h"
#include "core/archive.h"
#include "simulation/battle_tables.h"
#include "simulation/soldier.h"

namespace {

void CheckUnit(const soldier& unit) {
    if (std::memchr(unit.facts.name, 0, 28) == nullptr || std::strlen(unit.facts.name) > 27) std::abort();
    if (unit.group < -1 || unit.group >= MaxGroups) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QV_Util::Archive archive;
    if (!archive_fuzz::Read(archive, data, size)) return 0;
    archive_fuzz::ForEachOf<soldier>(archive, CheckUnit);
    archive_fuzz::CheckRewriteIsStable(archive);
    return 0;
}
