// Start-up driver of the data-base loaders.
#include "battle/data_bases.h"

#include <memory>

#include "battlefield/data_base.h"
#include "battlefield/mini_data.h"

namespace {

// Runs the start-up loaders one after another. Units, weapons, vehicles and groups share one
// template, which reads each file into a table of its own and passes that to the kind's merge, so
// the two files of a kind meet only there.
template <class Table, class Read, class Merge>
void load_kind(const char* usFile, const char* geFile, Read read, Merge merge) {
    for (const char* file : {usFile, geFile}) {
        // Freed at the end of each pass, so a merge must not keep pointers into it.
        auto loading = std::make_unique<Table>();
        read(*loading, file);
        merge(*loading);
    }
}

}  // namespace

void load_data_bases() {
    ensure_data_base_tables();
    init_anim_row_table();
    load_anim_data_bases();
    reset_used_soldier_names();
    load_elements_table();
    load_kind<unit_data_base>("US_UNITS.TXT", "GE_UNITS.TXT", read_unit_data_base, merge_unit_data_base);
    load_kind<weapon_data_base>("US_WEAPONS.TXT", "GE_WEAPONS.TXT", read_weapon_data_base, merge_weapon_data_base);
    load_kind<vehicle_data_base>("US_VEHICLE.TXT", "GE_VEHICLE.TXT", read_vehicle_data_base, merge_vehicle_data_base);
    load_kind<group_data_base>("US_GROUPS.TXT", "GE_GROUPS.TXT", read_group_data_base, merge_group_data_base);
    // Stands after all eight merges, so linking has the rows of both files of each kind.
    link_data_bases();
    load_damage_triggers_and_weather();
}
