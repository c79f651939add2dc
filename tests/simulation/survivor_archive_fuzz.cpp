// Fuzz target: archives of the after-battle roster, each group followed by
// its soldiers. Every group read keeps an index inside the table (or -1) and
// a strength count of 0 to 13, and write, read and write again give the same
// bytes; the survivors reader takes what is there and its list releases
// clean.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "archive_fuzz_check.h"
#include "battle/scenario.h"
#include "core/archive.h"
#include "simulation/battle_tables.h"
#include "simulation/full_group.h"
#include "simulation/soldier.h"

namespace {

void CheckGroup(const full_group& group) {
    if (group.index < -1 || group.index >= MaxGroups) std::abort();
    if (group.strength_count < 0 || group.strength_count > 13) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QV_Util::Archive archive;
    if (!archive_fuzz::Read(archive, data, size)) return 0;
    archive_fuzz::ForEachOf<full_group>(archive, CheckGroup);
    archive_fuzz::CheckRewriteIsStable(archive);
    release_saved_groups(read_survivors(archive));
    return 0;
}
