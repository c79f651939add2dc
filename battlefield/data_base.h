#pragma once
// The data bases: unit, weapon, vehicle and group types, animation records
// and terrain elements, read once at start-up from the tab-separated files of
// "data\\base\\" into fixed-size global tables and read by index everywhere.
//
// Every record is a row of 32-bit positions counted from 0; the rest of the
// game names positions by number (a unit type's weapon slots at 17-20, a
// weapon's class code at 9, ...). Texts sit inside the positions as bytes,
// reals as 32-bit floats. Positions no file fills are 0.
//
// Load order (load_data_bases): animation row defaults, every "*.azz" file
// in sorted name order, used soldier names cleared, "3d_elements.txt", then
// per kind the US file and the GE file, each read into a loading table and
// merged (the first row of an id wins), then ids become indices
// (link_data_bases), then the tuning file's thresholds and weather.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

template <int Positions>
struct DataRow {
    static constexpr int Size = Positions;
    int32_t pos[Positions] = {};

    int32_t& operator[](int p) { return pos[p]; }
    int32_t operator[](int p) const { return pos[p]; }

    float real(int p) const {
        float f;
        std::memcpy(&f, &pos[p], sizeof f);
        return f;
    }
    void set_real(int p, float f) { std::memcpy(&pos[p], &f, sizeof f); }

    // Text stored from byte offset `at` of the row.
    const char* text(int at) const { return reinterpret_cast<const char*>(pos) + at; }
    // Copies at most maxChars characters; the rest of the maxChars + 1 bytes
    // becomes zero, so the text is always terminated.
    void set_text(int at, std::string_view s, int maxChars) {
        char* dst = reinterpret_cast<char*>(pos) + at;
        size_t n = s.size() < static_cast<size_t>(maxChars) ? s.size() : static_cast<size_t>(maxChars);
        std::memset(dst, 0, static_cast<size_t>(maxChars) + 1);
        std::memcpy(dst, s.data(), n);
    }
};

using UnitTypeRecord = DataRow<45>;
using FactsTemplate = DataRow<51>;
using WeaponRow = DataRow<198>;
using VehicleTypeRecord = DataRow<188>;
using GroupTypeRecord = DataRow<184>;
using AnimRecord = DataRow<10>;
using ElementRecord = DataRow<41>;

constexpr int MaxUnitTypes = 500;
constexpr int MaxWeapons = 500;
constexpr int MaxVehicleTypes = 200;
constexpr int MaxGroupTypes = 500;
constexpr int MaxAnimRecords = 25000;
constexpr int MaxElements = 500;

// Text fields as the tables store them (byte offsets and lengths).
constexpr int NameChars = 25;          // every type name
constexpr int VehicleTextAt = 11 * 4;  // two texts of 25 characters, 26 bytes each
constexpr int GroupSecondNameAt = 26;
constexpr int GroupDescriptionAt = 40 * 4;
constexpr int GroupDescriptionChars = 499;
constexpr int ElementNameChars = 24;   // positions 0-5; position 6 stays 0
// The element's flag bits, made from the file's flag columns as it is read.
constexpr int ElementFlagsColumn = 34;

struct unit_data_base {
    int count = 0;
    UnitTypeRecord rows[MaxUnitTypes];
    FactsTemplate facts[MaxUnitTypes];
    unit_data_base();  // facts templates: 32 and 33 are -1, the rest 0
};

struct weapon_data_base {
    WeaponRow rows[MaxWeapons];
    int count = 0;
};

struct vehicle_data_base {
    VehicleTypeRecord rows[MaxVehicleTypes];
    int count = 0;
};

struct group_data_base {
    int count = 0;
    GroupTypeRecord rows[MaxGroupTypes];

    // Army code, type index and role index (positions 181-183) of record n
    // from its formation code (position 17); false when the code is not one
    // of the known ones (the fields may still have changed).
    bool derive_type_indices(int n);
    // The type name of row n; "Unknown" for a row outside the table.
    static const char* get_name(int n);
};

// The values of a group type that the computer player, the screens and the
// editor read, by table index. A type outside the table (or no table) gives
// -1, and "" for the texts.
struct GroupTypeTable {
    static int Count();  // 0 without a table
    static const char* GetFirstName(int type);
    static const char* GetName(int type);  // the second name, shown on panels and maps
    static const char* GetDescription(int type);
    static int GetId(int type);            // the type code battle files name
    static int GetCategory(int type);      // value 7
    static int GetClass(int type);         // value 6, 0 to 3
    static int GetIconNumber(int type);    // value 8: the number in the group-icon picture names
    static int GetPurchaseCost(int type);  // value 9: points to buy one group from a reserve
    static int GetArmyCode(int type);      // 0 US, 1 British, 2 Canadian, 3 French, 4 German
    static int GetArmyCategory(int type);  // 0 to 7
    static int GetUnitCount(int type);     // member units, from the 12 member slots
};

// The master tables; null until create_data_base_tables.
extern unit_data_base* Unit_data_base;
extern weapon_data_base* Weapon_data_base;
extern vehicle_data_base* Vehicle_data_base;
extern group_data_base* Group_data_base;
extern AnimRecord* Anim_data_base;          // MaxAnimRecords, record k is animation id k
extern int32_t AnimRowTable[MaxAnimRecords]; // animation id -> record to play
extern ElementRecord* elements_data_base;    // MaxElements, element n is data row n
extern int ElementCount;                     // element rows read
extern bool AnimRecordRead[MaxAnimRecords];  // set for ids some ".azz" file defined

// Frees whichever tables exist and creates empty ones.
void create_data_base_tables();
void free_data_base_tables();
// Creates any table that does not exist yet.
void ensure_data_base_tables();

// The folder every data-base file is read from.
constexpr std::string_view DataBaseFolder = "data\\base\\";

// One split data row. Fields beyond the current line's keep what an earlier
// line of the same file put there.
constexpr int MaxDataLineChars = 9999;  // longer lines are cut
constexpr int MaxFieldChars = 499;      // longer fields are cut
constexpr int MaxDataFields = 160;      // further fields of a line are cut
struct DataBaseFields {
    char field[MaxDataFields][MaxFieldChars + 1] = {};
    int count = 0;

    const char* text(int i) const { return field[i]; }
    int as_int(int i) const;     // the C run-time's text-to-integer rule
    float as_real(int i) const;  // the C run-time's text-to-double rule
};

// Splits at tab, CR and LF; runs of separators count as one. Returns the
// number of fields (0 for a line without any).
int split_data_base_row(const char* line, DataBaseFields& fields);

// code / 1000 - 1.
int data_base_id_category(int code);

// Linear searches of the master tables; -1 when absent.
int find_unit_type(int unitId);
int find_weapon(int weaponId);  // -1 for id 0 too
int find_vehicle_type(int vehicleId);
int unit_db_find_vehicle_type(int vehicleId);  // same, for unit creation
int find_group_type(int groupTypeCode);

// Readers: fill a loading table from "data\\base\\" + fileName. False when
// the file cannot be opened (the opener has shown its box).
bool read_unit_data_base(unit_data_base& table, std::string_view fileName);
bool read_weapon_data_base(weapon_data_base& table, std::string_view fileName);
bool read_vehicle_data_base(vehicle_data_base& table, std::string_view fileName);
bool read_group_data_base(group_data_base& table, std::string_view fileName);

bool unit_row_already_loaded(const unit_data_base& table, int row);
bool weapon_row_already_loaded(const weapon_data_base& table, int row);
bool vehicle_row_already_loaded(const vehicle_data_base& table, int row);
bool group_row_already_loaded(const group_data_base& table, int row);

// Append the loading rows whose id the master table lacks.
void merge_unit_data_base(const unit_data_base& table);
void merge_weapon_data_base(const weapon_data_base& table);
void merge_vehicle_data_base(const vehicle_data_base& table);
void merge_group_data_base(const group_data_base& table);

// Replaces ids by table indices; once, after every file is merged.
void link_data_bases();

// Animation records.
void init_anim_row_table();
void load_anim_data_bases();
bool read_anim_data_base(std::string_view fileName);
// Next animation of a record (position 7), -1 for none. A negative value
// other than -1 (possible for ids 8,001-16,000) also means none.
int anim_next_animation(const AnimRecord& record);

// Terrain elements.
bool load_elements_table();
bool read_elements_data_base(std::string_view fileName);
// The element's record has the building-floor flag (its flags column, bit 3);
// false for an element outside the table or with no table.
bool ElementIsBuildingFloor(int element);

// Soldier names: "Unknown" when nothing can be picked. out holds 26 bytes.
constexpr int SoldierNameChars = 25;
void pick_soldier_name(int nationality, char* out);
void reset_used_soldier_names();
