// The after-battle group copies: looked up, written with a save game, read
// back for the next battle's forces, and released.
#include <string>

#include "battle/save_game.h"
#include "battle/scenario.h"
#include "core/archive.h"
#include "simulation/full_group.h"
#include "simulation/soldier.h"
#include "win/debug.h"

namespace {

template <class Record>
Record* as(QV_Util::Object* object) {
    return object && object->IsKindOf(&Record::StaticClassInfo()) ? static_cast<Record*>(object) : nullptr;
}

// The one text the reader composes for an object it skips; nothing shows it.
void note_skipped(const char* expected, const QV_Util::Object& object) {
    QV_Util::String text(expected);
    text += object.GetClassInfo()->GetClassName();
    (void)text;
}

}  // namespace

full_group* scenario::find_saved_group(int32_t group_index) const {
    for (full_group* g = first_saved_group; g; g = g->next_group)
        if (g->index == group_index) return g;
    return nullptr;
}

bool scenario::write_survivors(QV_Util::Archive& archive) const {
    int32_t carrying_on = 0;
    for (const full_group* g = first_saved_group; g; g = g->next_group)
        if (g->status == GroupInPlay) ++carrying_on;
    // The archive writes its objects when it is saved, not when they are
    // added: the count goes in a record of its own rather than into this
    // battle's group count for a moment.
    scenario* record = new scenario();
    record->archive_word = 0;
    record->group_count = carrying_on;
    archive.Add(record);
    int32_t first_unfit = -1;
    for (full_group* g = first_saved_group; g; g = g->next_group) {
        if (g->status != GroupInPlay) continue;
        archive.Add(g);
        int32_t men = 0;
        bool fit = true;
        for (soldier* m = g->first_unit; m; m = m->next_in_group) {
            if (m->is_vehicle_unit()) continue;
            archive.Add(m);
            ++men;
            if (wounded_or_worse(*m) || m->surrendered) fit = false;
        }
        if (men != g->strength_count) fit = false;
        if (!fit && first_unfit < 0) first_unfit = g->index;
    }
    // After the refills every man of a group in play is fit: this shows a
    // fault of the battle records, which must not cost the player the save.
    if (first_unfit >= 0)
        win::DebugOutput("Survivors: group " + std::to_string(first_unfit) +
                         " holds a man down or captured, or not its recorded number of men.\n");
    return first_unfit < 0;
}

full_group* read_survivors_file(const QV_Util::String& path) {
    QV_Util::Archive archive;
    // What read before a fault is taken as it stands; a class a save does
    // not hold is refused unmade, and nothing of the file is taken.
    archive.ReadFile(path, nullptr, SaveGameKinds());
    return read_survivors(archive);
}

full_group* read_survivors(const QV_Util::Archive& archive) {
    const uint32_t count = uint32_t(archive.GetCount());
    uint32_t i = 0;
    const scenario* record = nullptr;
    for (; i < count && !record; ++i) record = as<scenario>(archive.GetObject(i));
    if (!record) return nullptr;
    full_group* first = nullptr;
    full_group** tail = &first;
    // The counts only bound the walk: a short or crafted file holds fewer.
    int32_t groups = 0;
    while (groups < record->group_count && i < count) {
        QV_Util::Object* object = archive.GetObject(i++);
        full_group* g = as<full_group>(object);
        if (!g) {
            note_skipped("Expected class full_group, found class ", *object);
            continue;
        }
        g->AddRef();
        g->next_group = nullptr;
        g->first_unit = nullptr;
        *tail = g;
        tail = &g->next_group;
        ++groups;
        soldier** men = &g->first_unit;
        int32_t taken = 0;
        while (taken < g->strength_count && i < count) {
            QV_Util::Object* next = archive.GetObject(i++);
            soldier* m = as<soldier>(next);
            if (!m) {
                note_skipped("Expected class soldier, found class ", *next);
                continue;
            }
            m->AddRef();
            m->next_in_group = nullptr;
            *men = m;
            men = &m->next_in_group;
            ++taken;
        }
    }
    return first;
}

full_group* unlink_group_by_type(full_group*& head, int32_t type_code) {
    for (full_group** link = &head; *link; link = &(*link)->next_group) {
        full_group* g = *link;
        if (g->type_code != type_code) continue;
        *link = g->next_group;
        g->next_group = nullptr;
        return g;
    }
    return nullptr;
}

void release_saved_groups(full_group* first) {
    if (!first) return;
    release_saved_groups(first->next_group);
    // The whole chain, whatever the copy's record says: a list read back
    // holds no vehicle units, and a short file fewer men than recorded.
    for (soldier* m = first->first_unit; m;) {
        soldier* next = m->next_in_group;
        m->Release();
        m = next;
    }
    first->first_unit = nullptr;
    first->Release();
}
