// Unit, weapon, vehicle and group tables: the readers that fill a loading
// table field by field, the merges into the master tables and the group
// type indices.
#include <memory>

#include "battlefield/data_base.h"
#include "battlefield/data_base_reader.h"
#include "core/file_helpers.h"

namespace {

// Reads the rows of a type file (three header lines) and hands each line
// that holds a field to store; blank lines are skipped.
template <class Store>
bool read_type_file(std::string_view fileName, const char* versionMessage, Store store) {
    std::string path;
    FILE* file = open_data_base_file(fileName, path);
    // store has not run yet, so a file that fails to open leaves the table unchanged.
    if (!file) return false;
    DataBaseFields* fields = &fresh_data_base_fields();
    // Must come before the row loop, which carries on from where the header check leaves the file.
    check_data_base_header(file, *fields, versionMessage, path);
    std::string line;
    while (read_data_base_line(file, line)) {
        if (split_data_base_row(line.c_str(), *fields) == 0) continue;
        store(*fields, path);
    }
    std::fclose(file);
    // True means the file was opened and read to its end, even if no row was stored.
    return true;
}

}  // namespace

// Appends after the rows already in the table and drops rows past MaxUnitTypes without a message.
// The count rises last, once both the row and its facts are filled.
bool read_unit_data_base(unit_data_base& table, std::string_view fileName) {
    return read_type_file(fileName, "Wrong version of Unit_data_base ", [&](const DataBaseFields& f, const std::string&) {
        if (table.count >= MaxUnitTypes) return;
        UnitTypeRecord& r = table.rows[table.count];
        FactsTemplate& facts = table.facts[table.count];
        r.set_text(0, f.text(0), NameChars);
        r[8] = f.as_int(1);
        // Derived from position 8, so it must follow the line that fills it.
        r[7] = data_base_id_category(r[8]);
        for (int p = 9; p <= 15; ++p) r[p] = f.as_int(p - 6);
        // Each slot takes six fields: one for positions 17-20, then five for its run from 21 on.
        // Slot 2 reads field 22 into r[19] and fields 23-27 into r[31] to r[35].
        for (int slot = 0; slot < 4; ++slot) {
            r[17 + slot] = f.as_int(10 + 6 * slot);
            for (int type = 0; type < 5; ++type) r[21 + 5 * slot + type] = f.as_int(11 + 6 * slot + type);
        }
        // The id that unit_row_already_loaded looks up to spot duplicates.
        r[41] = f.as_int(2);
        facts.set_text(0, "", 27);
        for (int p = 7; p <= 14; ++p) facts[p] = f.as_int(p + 27);
        // Skips field 42, which goes to position 21 below; positions 15-20 take fields 43-48.
        for (int p = 15; p <= 20; ++p) facts[p] = f.as_int(p + 28);
        facts[21] = f.as_int(42);
        ++table.count;
    });
}

bool read_weapon_data_base(weapon_data_base& table, std::string_view fileName) {
    // One box for an oversized file, not one per row past the cap.
    bool toldFull = false;
    return read_type_file(fileName, "Wrong version of Unit_data_base ", [&](const DataBaseFields& f, const std::string& path) {
        if (table.count >= MaxWeapons) {
            if (!toldFull) show_data_error("Data base has more units then game expects " + path);
            toldFull = true;
            return;
        }
        WeaponRow& r = table.rows[table.count];
        r.set_text(0, f.text(0), NameChars);
        // Fields 2 and 3 are stored crosswise: field 2 is the id and goes to position 9, field 3
        // to position 8. The loop then maps fields 4-145 onto positions 10-151.
        r[7] = f.as_int(1);
        r[8] = f.as_int(3);
        r[9] = f.as_int(2);
        for (int p = 10; p <= 151; ++p) r[p] = f.as_int(p - 6);
        ++table.count;
    });
}

// Positions 25-29, 31 and 32 are stored as reals and must be read back as such. Position 30 gets
// no field, which is why the offset changes from 18 to 19. Position 7 is left for
// merge_vehicle_data_base to derive.
bool read_vehicle_data_base(vehicle_data_base& table, std::string_view fileName) {
    return read_type_file(fileName, "Wrong version of Vehicle_data_base ", [&](const DataBaseFields& f, const std::string&) {
        if (table.count >= MaxVehicleTypes) return;
        VehicleTypeRecord& r = table.rows[table.count];
        r.set_text(0, f.text(0), NameChars);
        r[8] = f.as_int(1);
        r[9] = f.as_int(2);
        r[10] = f.as_int(3);
        r.set_text(VehicleTextAt, f.text(4), NameChars);
        r.set_text(VehicleTextAt + NameChars + 1, f.text(5), NameChars);
        r[24] = f.as_int(6);
        for (int p = 25; p <= 29; ++p) r.set_real(p, f.as_real(p - 18));
        r.set_real(31, f.as_real(12));
        r.set_real(32, f.as_real(13));
        for (int p = 33; p <= 161; ++p) r[p] = f.as_int(p - 19);
        ++table.count;
    });
}

// Field 2 lands far out at position 179, and position 13 is derived from it. Fields 3-28 fill
// positions 14-39, so the id that group_row_already_loaded checks, position 14, is field 3.
bool read_group_data_base(group_data_base& table, std::string_view fileName) {
    return read_type_file(fileName, "Wrong version of Group_data_base ", [&](const DataBaseFields& f, const std::string&) {
        if (table.count >= MaxGroupTypes) return;
        GroupTypeRecord& r = table.rows[table.count];
        r.set_text(0, f.text(0), NameChars);
        r.set_text(GroupSecondNameAt, f.text(1), NameChars);
        r[179] = f.as_int(2);
        r[13] = data_base_id_category(r[179]);
        for (int p = 14; p <= 39; ++p) r[p] = f.as_int(p - 11);
        r.set_text(GroupDescriptionAt, f.text(29), GroupDescriptionChars);
        ++table.count;
    });
}

// The row index belongs to the loading table, while the search is for the id in position 41 among
// types already loaded.
bool unit_row_already_loaded(const unit_data_base& table, int row) {
    return Unit_data_base->count > 0 && find_unit_type(table.rows[row][41]) >= 0;
}

// Compares ids in position 9 against the master rows directly. Weapon_data_base must exist.
bool weapon_row_already_loaded(const weapon_data_base& table, int row) {
    // find_weapon refuses id 0; an id of 0 is still a key here.
    int id = table.rows[row][9];
    for (int i = 0; i < Weapon_data_base->count; ++i)
        if (Weapon_data_base->rows[i][9] == id) return true;
    return false;
}

bool vehicle_row_already_loaded(const vehicle_data_base& table, int row) {
    return find_vehicle_type(table.rows[row][9]) >= 0;
}

bool group_row_already_loaded(const group_data_base& table, int row) {
    return find_group_type(table.rows[row][14]) >= 0;
}

// Appends the rows whose id is new and leaves the loading table untouched. A row and its facts
// share one index, so both are copied to the same place before the count rises.
void merge_unit_data_base(const unit_data_base& table) {
    unit_data_base& master = *Unit_data_base;
    for (int i = 0; i < table.count; ++i) {
        if (unit_row_already_loaded(table, i) || master.count >= MaxUnitTypes) continue;
        UnitTypeRecord& r = master.rows[master.count];
        r = table.rows[i];
        // Position 44 gets a second copy of the id, made here because the reader does not fill it.
        r[44] = r[41];
        master.facts[master.count] = table.facts[i];
        ++master.count;
    }
}

// The duplicate check runs against the master as it grows, so of two rows with the same id in one
// file the first is kept. Once the master is full the remaining rows are dropped.
void merge_weapon_data_base(const weapon_data_base& table) {
    weapon_data_base& master = *Weapon_data_base;
    for (int i = 0; i < table.count; ++i) {
        if (weapon_row_already_loaded(table, i) || master.count >= MaxWeapons) continue;
        WeaponRow& r = master.rows[master.count];
        r = table.rows[i];
        // A -1 in position 7 asks for a default chosen by id: 5999 gets 1001, 6000 gets 12001.
        // Position 8 is then reset to 0.
        if (r[7] == -1) {
            r[7] = r[9] < 6000 ? 1001 : 12001;
            r[8] = 0;
        }
        r[157] = r[9];
        ++master.count;
    }
}

void merge_vehicle_data_base(const vehicle_data_base& table) {
    vehicle_data_base& master = *Vehicle_data_base;
    for (int i = 0; i < table.count; ++i) {
        if (vehicle_row_already_loaded(table, i) || master.count >= MaxVehicleTypes) continue;
        VehicleTypeRecord& r = master.rows[master.count];
        r = table.rows[i];
        // The reader leaves this position unfilled; it is worked out from position 8 after the
        // copy, which would otherwise overwrite it.
        r[7] = data_base_id_category(r[8]);
        r[162] = r[9];
        ++master.count;
    }
}

void merge_group_data_base(const group_data_base& table) {
    group_data_base& master = *Group_data_base;
    for (int i = 0; i < table.count; ++i) {
        if (group_row_already_loaded(table, i) || master.count >= MaxGroupTypes) continue;
        GroupTypeRecord& r = master.rows[master.count];
        r = table.rows[i];
        r[177] = r[14];
        int members = 0;
        // Twelve positions are checked and only positive values count, so the total in position
        // 180 runs from 0 to 12.
        for (int p = 24; p <= 35; ++p)
            if (r[p] > 0) ++members;
        r[180] = members;
        ++master.count;
        // Must follow the increment: derive_type_indices refuses an index not below count. Its
        // result is ignored, so a group with an unrecognised code still stays in the table.
        master.derive_type_indices(master.count - 1);
    }
}

// Reads the master table, not the rows of whichever table it is called through. Null master or an
// index out of range gives "Unknown".
const char* group_data_base::get_name(int n) {
    if (!Group_data_base || n < 0 || n >= Group_data_base->count) return "Unknown";
    return Group_data_base->rows[n].text(0);
}

// Splits position 17 into h, the hundreds, and c, the last two digits, then fills positions
// 181-183. For 12003, h is 120 and c is 3: position 181 becomes 4, 182 becomes 5 and the role in
// 183 is 0. Returns false when either part is not recognised.
bool group_data_base::derive_type_indices(int n) {
    if (n < 0 || n >= count) return false;
    GroupTypeRecord& g = rows[n];
    const int h = g[17] / 100;
    const int c = g[17] % 100;
    bool known = true;
    switch (h) {
        case 10: case 11: case 12: case 13:
            g[181] = h - 10;
            g[182] = h - 10;
            break;
        case 120:
            g[181] = 4;
            // Returning here leaves position 181 already set to 4, with 182 and 183 as they were.
            if (c < 0 || c > 9) return false;
            g[182] = c <= 2 ? 4 : c <= 5 ? 5 : c <= 7 ? 6 : 7;
            break;
        default:
            // Positions 181 and 182 keep what the row held, and the role below is still worked out
            // from that 181; the result is false either way.
            known = false;
            break;
    }
    const int k = g[181];
    int role = -1;  // -1: no role for this army code
    // The same c means different roles by army: c 2 gives 3 when k is 0, 0 when k is 1, and 2 when
    // k is 2 or 4.
    switch (c) {
        case 0: role = k == 1 ? 3 : 0; break;
        case 1: role = k == 1 ? 4 : 1; break;
        case 2: role = k == 0 ? 3 : k == 1 ? 0 : (k == 2 || k == 4) ? 2 : -1; break;
        case 3: role = k == 0 ? 4 : k == 1 ? 1 : k == 4 ? 0 : -1; break;
        case 4: role = k == 1 ? 2 : k == 4 ? 1 : -1; break;
        case 5: case 7: case 9: role = k == 4 ? 2 : -1; break;
        case 6: role = k == 4 ? 0 : -1; break;
        case 8: role = k == 4 ? 3 : -1; break;
        default: break;  // a role code beyond 9 names no role
    }
    // An unnamed role is stored as 0, the same as a real role 0; only the return value tells them
    // apart.
    g[183] = role < 0 ? 0 : role;
    return known && role >= 0;
}

namespace {

// The one bounds check behind the GroupTypeTable getters, which therefore accept any type number,
// even before the master table exists.
const GroupTypeRecord* group_type_row(int type) {
    if (!Group_data_base || type < 0 || type >= Group_data_base->count) return nullptr;
    return &Group_data_base->rows[type];
}

// A missing row reads as -1, which a caller cannot tell from a stored -1.
int group_type_value(int type, int position) {
    const GroupTypeRecord* row = group_type_row(type);
    return row ? (*row)[position] : -1;
}

// Returns a pointer into the master row, not a copy, so it must not outlive the table.
const char* group_type_text(int type, int at) {
    const GroupTypeRecord* row = group_type_row(type);
    return row ? row->text(at) : "";
}

}  // namespace

// Zero without a master table, so a loop over the types simply does not run.
int GroupTypeTable::Count() { return Group_data_base ? Group_data_base->count : 0; }
const char* GroupTypeTable::GetFirstName(int type) { return group_type_text(type, 0); }
// Gives the second name of the row; the first, at position 0, comes from GetFirstName.
const char* GroupTypeTable::GetName(int type) { return group_type_text(type, GroupSecondNameAt); }
const char* GroupTypeTable::GetDescription(int type) { return group_type_text(type, GroupDescriptionAt); }
int GroupTypeTable::GetId(int type) { return group_type_value(type, 14); }
int GroupTypeTable::GetCategory(int type) { return group_type_value(type, 21); }
int GroupTypeTable::GetClass(int type) { return group_type_value(type, 20); }
int GroupTypeTable::GetIconNumber(int type) { return group_type_value(type, 22); }
int GroupTypeTable::GetPurchaseCost(int type) { return group_type_value(type, 36); }
// Positions 181 and 182 are filled by derive_type_indices, and 180 by merge_group_data_base, not
// read from the file.
int GroupTypeTable::GetArmyCode(int type) { return group_type_value(type, 181); }
int GroupTypeTable::GetArmyCategory(int type) { return group_type_value(type, 182); }
int GroupTypeTable::GetUnitCount(int type) { return group_type_value(type, 180); }
