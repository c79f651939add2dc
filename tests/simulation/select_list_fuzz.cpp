// Fuzz target: archives holding selection lists, as packets, replays and
// save games carry them. Every list read must keep its rules, and write,
// read and write again must give the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "archive_fuzz_check.h"
#include "core/archive.h"
#include "simulation/battle_tables.h"
#include "simulation/selection.h"

namespace {

void CheckList(const QV_AI::SelectList& list) {
    if (list.GetCount() > MaxGroups) std::abort();
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        const int32_t group = list.GetAt(i);
        if (group < 0 || group >= MaxGroups) std::abort();
        if (i > 0 && group <= list.GetAt(i - 1)) std::abort();
    }
    // No battle runs here: a list read has no soldier, and a primary exactly
    // when it has groups.
    if (list.GetSelectedIndex() != -1) std::abort();
    if (list.GetCount() == 0 ? list.GetPrimaryIndex() != -1 : !list.Contains(list.GetPrimaryIndex()))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QV_Util::Archive archive;
    if (!archive_fuzz::Read(archive, data, size)) return 0;
    archive_fuzz::ForEachOf<QV_AI::SelectList>(archive, CheckList);
    archive_fuzz::CheckRewriteIsStable(archive);
    return 0;
}
