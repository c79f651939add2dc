// The master data-base tables: creation, searches and id resolution.
#include "battlefield/data_base.h"

// Holds the global tables, manages their lifetime and turns the ids in their rows into row
// indices. The tables must exist before a search or the linking, as neither checks for null.
// Searches scan from row 0, so the lowest index wins among duplicate ids. Linking overwrites ids
// in place and must run once, after loading: a second run would look up indices as if they were
// ids.
unit_data_base* Unit_data_base = nullptr;
weapon_data_base* Weapon_data_base = nullptr;
vehicle_data_base* Vehicle_data_base = nullptr;
group_data_base* Group_data_base = nullptr;
AnimRecord* Anim_data_base = nullptr;
int32_t AnimRowTable[MaxAnimRecords];
ElementRecord* elements_data_base = nullptr;
int ElementCount = 0;
bool AnimRecordRead[MaxAnimRecords];

unit_data_base::unit_data_base() {
    for (FactsTemplate& f : facts) {
        f[32] = -1;
        f[33] = -1;
    }
}

// Clearing each pointer makes a repeated call harmless and lets ensure_data_base_tables see what
// to create. AnimRowTable keeps its values.
void free_data_base_tables() {
    delete[] Anim_data_base;
    Anim_data_base = nullptr;
    delete[] elements_data_base;
    elements_data_base = nullptr;
    delete Unit_data_base;
    Unit_data_base = nullptr;
    delete Weapon_data_base;
    Weapon_data_base = nullptr;
    delete Vehicle_data_base;
    Vehicle_data_base = nullptr;
    delete Group_data_base;
    Group_data_base = nullptr;
    ElementCount = 0;
    for (bool& b : AnimRecordRead) b = false;
}

void ensure_data_base_tables() {
    if (!Anim_data_base) Anim_data_base = new AnimRecord[MaxAnimRecords]();
    if (!elements_data_base) elements_data_base = new ElementRecord[MaxElements]();
    if (!Unit_data_base) Unit_data_base = new unit_data_base();
    if (!Weapon_data_base) Weapon_data_base = new weapon_data_base();
    if (!Vehicle_data_base) Vehicle_data_base = new vehicle_data_base();
    if (!Group_data_base) Group_data_base = new group_data_base();
}

void create_data_base_tables() {
    free_data_base_tables();
    ensure_data_base_tables();
}

int find_unit_type(int unitId) {
    for (int i = 0; i < Unit_data_base->count; ++i)
        if (Unit_data_base->rows[i][41] == unitId) return i;
    return -1;
}

int find_weapon(int weaponId) {
    // Id 0 means no weapon, even if a row holds 0 at position 9.
    if (weaponId == 0) return -1;
    for (int i = 0; i < Weapon_data_base->count; ++i)
        if (Weapon_data_base->rows[i][9] == weaponId) return i;
    return -1;
}

int find_vehicle_type(int vehicleId) {
    for (int i = 0; i < Vehicle_data_base->count; ++i)
        if (Vehicle_data_base->rows[i][9] == vehicleId) return i;
    return -1;
}

int unit_db_find_vehicle_type(int vehicleId) { return find_vehicle_type(vehicleId); }

int find_group_type(int groupTypeCode) {
    for (int i = 0; i < Group_data_base->count; ++i)
        if (Group_data_base->rows[i][14] == groupTypeCode) return i;
    return -1;
}

void link_data_bases() {
    for (int i = 0; i < Unit_data_base->count; ++i) {
        UnitTypeRecord& u = Unit_data_base->rows[i];
        for (int p = 17; p <= 20; ++p) u[p] = find_weapon(u[p]);
    }
    for (int i = 0; i < Group_data_base->count; ++i) {
        GroupTypeRecord& g = Group_data_base->rows[i];
        int m = 0;
        for (; m < 12; ++m) {
            int code = g[24 + m];
            // The first 0 ends the member list; codes in later slots are overwritten with -1
            // below.
            if (code == 0) break;
            // The full code is kept first, since the lookup uses only its last five digits: 212345
            // searches for unit 12345. An unknown unit leaves -1 without ending the list.
            g[165 + m] = code;
            g[24 + m] = find_unit_type(code % 100000);
        }
        for (; m < 12; ++m) {
            g[24 + m] = -1;
            g[165 + m] = -1;
        }
        int vehicleId = g[23];
        g[178] = vehicleId;
        // For id 0 position 23 stays 0, which is also the first row's index; position 178 tells
        // the two apart.
        if (vehicleId != 0) g[23] = find_vehicle_type(vehicleId);
    }
    for (int i = 0; i < Vehicle_data_base->count; ++i) {
        VehicleTypeRecord& v = Vehicle_data_base->rows[i];
        for (int set : {40, 72})
            for (int p = set; p < set + 4; ++p)
                if (v[p] != -1) v[p] = find_weapon(v[p]);
    }
}
