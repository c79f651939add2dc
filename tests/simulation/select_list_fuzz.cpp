// Fuzz target: archives holding selection lists, as packets, replays and
// save games carry them. Every list read must keep its rules, and write,
// read and write again must give the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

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
        if (object->IsKindOf(&QV_AI::SelectList::StaticClassInfo()))
            CheckList(static_cast<const QV_AI::SelectList&>(*object));
    }

    const std::vector<uint8_t> written = Write(archive);
    QV_Util::Archive reread;
    if (!reread.FromBytes(written.data(), static_cast<int32_t>(written.size()), 0) ||
        reread.GetCount() != archive.GetCount())
        std::abort();
    if (Write(reread) != written) std::abort();
    return 0;
}
