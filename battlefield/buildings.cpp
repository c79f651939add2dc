// The battlefield's buildings: their models and parts, footprints, opening
// up, damage stages, fire and rubble.
#include "battlefield/buildings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "battlefield/data_base.h"
#include "battlefield/mini_data.h"
#include "battlefield/terrain_map.h"
#include "core/angles.h"
#include "core/file_helpers.h"
#include "environment/terrain_element_grid.h"
#include "kit/clump.h"
#include "kit/frame.h"
#include "kit/user_data.h"
#include "win/paths.h"

// The table owns its buildings: CreateWorldBuildings allocates them and CleanupAllBuildings
// deletes them. Loops over it test for null entries.
BuildingClass* Buildings[kMaxBuildings] = {};
int BuildingCount = 0;
int HighlightedBuilding = -1;

namespace {

constexpr char kDefaultHouse[] = "models\\buildings\\house_a_01.dff";
// Models stand this much above the height in the world file. With kRoofAboveFloor added, a record
// at height 10 gets a roof height of 10.56.
constexpr float kFloorLift = 0.36f;
constexpr float kRoofAboveFloor = 0.2f;
constexpr int kElementRubble = 36;
constexpr int32_t kBuildingFloor = 8;
constexpr int kNoFloorFill = 29;  // a floor element the marking never crosses
// In radians, about 35.5 degrees. Walls are hidden only while the view pitch is below this.
constexpr float kLowViewPitch = 0.619252f;
// About 102 degrees, so a closed building keeps its side-on walls and loses only those turned well
// away from the view direction.
constexpr float kClosedWallLimit = 1.7817963f;
constexpr int kLastThresholdStage = DamageStages - 1;

// The comparison is exact, letter case included, so a path spelled differently does not count as
// special.
const char* const kSpecialModels[] = {
    "models\\Buildings\\house_zw_01.DFF", "models\\Buildings\\house_zw_02.DFF", "models\\Buildings\\house_zw_03.DFF",
    "models\\Buildings\\house_zw_04.DFF", "models\\Buildings\\house_zw_05.DFF", "models\\Buildings\\house_zw_06.DFF",
    "models\\Buildings\\industA_01.DFF",  "models\\Buildings\\industB_02.DFF",  "models\\Buildings\\industC_03.DFF",
    "models\\Buildings\\industD_01.DFF",
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The text's first two integers; -1 for each one missing.
void ReadPartNumbers(const char* text, int& first, int& second) {
    int values[2] = {-1, -1};
    const char* p = text;
    for (int& v : values) {
        while (*p && IsBlank(*p)) ++p;
        // A missing number stays -1, while a token without digits becomes 0, because strtol gives
        // 0 for it.
        if (!*p) break;
        const char* start = p;
        while (*p && !IsBlank(*p)) ++p;
        std::string token(start, size_t(p - start));
        long n = std::strtol(token.c_str(), nullptr, 10);
        v = int(std::clamp<long>(n, INT32_MIN, INT32_MAX));
    }
    first = values[0];
    second = values[1];
}

// The first text of the atomic's frame user data, null without one.
const char* PartText(const kit::Atomic* atomic) {
    if (!atomic->frame) return nullptr;
    const kit::UserDataList& data = atomic->frame->user_data;
    for (int j = 0; j < data.Count(); ++j) {
        const kit::UserDataArray* array = data.Get(j);
        if (array->format == kit::UserDataFormat::String) return array->GetString(0);
    }
    return nullptr;
}

// Each group of ten part numbers is one side, a quarter turn from the next. With heading Pi, part
// 12 gives 5 Pi / 2, folded to Pi / 2. Roofs and unnumbered parts get 0. A negative sum is not
// folded here; AngleBetween copes with it.
float FacingOf(int partNumber, float heading) {
    float facing = 0;
    if (partNumber >= 0 && partNumber <= 9) facing = heading + Pi;
    else if (partNumber >= 10 && partNumber <= 19) facing = heading + 3 * Pi / 2;
    else if (partNumber >= 20 && partNumber <= 29) facing = heading;
    else if (partNumber >= 30 && partNumber <= 39) facing = heading + Pi / 2;
    // One remainder in place of a long subtraction loop for a wild heading.
    if (facing >= TwoPi) facing = std::fmod(facing, TwoPi);
    return facing;
}

// The difference of two angles folded into [0, pi].
float AngleBetween(float a, float b) {
    // Angles 0.1 and 6.2 differ by 6.1, which folds to about 0.18, the short way round.
    float d = std::fmod(std::fabs(a - b), TwoPi);
    return d > Pi ? TwoPi - d : d;
}

bool IsWall(int partNumber) { return partNumber >= 0 && partNumber <= 39; }
bool IsRoof(int partNumber) { return partNumber >= 50 && partNumber <= 59; }

int Threshold(int damageClass, int stage) {
    // Both indexes are clamped, so a class or stage beyond the trigger table uses its nearest
    // entry.
    int c = std::clamp(damageClass, 0, BuildingClasses - 1);
    int s = std::clamp(stage, 0, kLastThresholdStage);
    return BuildingDamageTriggers[c][s];
}

bool CanOpen(const std::string& path) {
    FILE* file = win::FOpen(path, "rb");
    if (!file) return false;
    std::fclose(file);
    return true;
}

// The element grid as the terrain map sees it, with its side N.
TerrainElementGrid* Grid() { return TheTerrainMap ? TheTerrainMap->element_grid() : nullptr; }

// Null for any number off the grid, including the -1 PointCell returns, so callers can chain the
// two without a check.
TerrainCell* CellOf(int cell) {
    TerrainElementGrid* grid = Grid();
    int n = TheTerrainMap ? TheTerrainMap->depth : 0;
    if (!grid || n <= 0 || cell < 0 || cell >= TheTerrainMap->cell_count) return nullptr;
    // Cell numbers run along z first: with a depth of 120, cell 250 is x index 2, z index 10.
    return grid->GetCell(cell / n, cell % n);
}

bool IsFloorElement(int element) {
    return elements_data_base && element >= 0 && element < MaxElements &&
           (elements_data_base[element][ElementFlagsColumn] & kBuildingFloor) != 0;
}

bool IsFloor(const TerrainCell* c) { return c && IsFloorElement(c->element); }

// The point's terrain-map cell, -1 off the grid.
int PointCell(const Vec3& point) {
    const terrain_map* map = TheTerrainMap;
    if (!map || map->depth <= 0) return -1;
    // 0.4 is one over the 2.5-unit cell size: a point 13 units past the origin is in cell 5.
    float fi = std::floor((point.x - map->origin_x) * 0.4f);
    float fj = std::floor((point.z - map->origin_z) * 0.4f);
    // Written as a negated range test so that a NaN coordinate also ends here, before the
    // conversion to int.
    if (!(fi >= 0.0f && fi < float(map->width) && fj >= 0.0f && fj < float(map->depth))) return -1;
    return int(fi) * map->depth + int(fj);
}

// L: the side of the window the footprint search, the fire and the rubble
// look in. A wild radius still gives a window the map can list.
int FootprintSide(float radius) {
    float r = std::isfinite(radius) ? std::clamp(radius, 0.0f, 1000.0f) : 0.0f;
    // A radius of 12.3 rounds up to 13, and 0.4 x 13 cuts to 5, giving a side of 7.
    return 2 + int(0.4f * std::ceil(r));
}

struct FootprintHit {
    int cell = -1;
    int id = 0;
};

// Tries ever larger windows around the building and stops at the first floor cell. The id returned
// is whatever that cell holds: the map's own before marking, the building's number afterwards.
FootprintHit SearchFootprint(const BuildingClass& b) {
    terrain_map* map = TheTerrainMap;
    if (!map || !Grid()) return {};
    // Windows past the listed 30 x 30 repeat the last one.
    int last = std::min(FootprintSide(b.radius) - 1, kMaxFootprint);
    for (int f = 1; f <= last; ++f) {
        // Each call refills the shared map->footprint list, so the cells of the previous window
        // are gone.
        int count = map->footprint_cells(b.position, f);
        for (int e = 0; e < count; ++e) {
            const TerrainCell* c = CellOf(map->footprint[e]);
            if (IsFloor(c)) return {map->footprint[e], c->building};
        }
    }
    return {};
}

// Calls visit(cell number) for every floor cell of the L x L window around
// the building that holds the id.
template <typename Visit>
void ForFootprintCells(const BuildingClass& b, int id, Visit visit) {
    // Call this only after SearchFootprint has found a cell, which proves that the map and grid
    // exist. The visitor must not list another window, as the loop is still reading
    // map->footprint.
    terrain_map* map = TheTerrainMap;
    int count = map->footprint_cells(b.position, FootprintSide(b.radius));
    for (int e = 0; e < count; ++e) {
        const TerrainCell* c = CellOf(map->footprint[e]);
        if (IsFloor(c) && c->building == id) visit(map->footprint[e]);
    }
}

void TurnToRubble(const BuildingClass& b) {
    FootprintHit hit = SearchFootprint(b);
    if (hit.cell < 0 || !TheTerrainMap->cells) return;
    ForFootprintCells(b, hit.id, [](int cell) {
        uint32_t& word = TheTerrainMap->cells[cell];
        // The element table needs no null check here: only cells that passed IsFloor are visited,
        // and that test fails without the table.
        int32_t rubble = elements_data_base[word & kCellElementMask][kElementRubble];
        // A rubble element the word cannot hold leaves the ground as it is.
        if (rubble < 0 || uint32_t(rubble) > kCellElementMask) return;
        // Only the element bits change; the rest of the word is kept.
        word = (word & ~kCellElementMask) | uint32_t(rubble);
    });
    // Told once, after all the cells have their new element.
    TheTerrainMap->sight_changed();
}

void SetOnFire(BuildingClass& b, int fireMode) {
    // Buildings at their last stage and those of damage class 2 never catch fire here.
    if (b.stage == b.max_stage || b.damage_class == 2) return;
    FootprintHit hit = SearchFootprint(b);
    if (hit.cell < 0 || !TheTerrainMap->cells) return;
    ForFootprintCells(b, hit.id, [](int cell) { TheTerrainMap->cells[cell] |= kCellBurning; });
    b.burning = fireMode;
}

// Scan-line fill of number over the connected floor cells from (i, j); a
// row runs along the grid's first index. With rowOnly just the start's run.
void FillFootprint(TerrainElementGrid& grid, int i, int j, uint8_t number, bool rowOnly) {
    // The number doubles as the visited mark, which is what ends the fill. If the grid already
    // held that number, every cell would look visited, so rowOnly drops the test and the fill
    // stops after one run.
    auto counts = [&grid, number, rowOnly](int a, int b) {
        const TerrainCell* c = grid.GetCell(a, b);
        return IsFloor(c) && c->element != kNoFloorFill && (rowOnly || c->building != number);
    };
    std::vector<std::pair<int, int>> seeds = {{i, j}};
    while (!seeds.empty()) {
        auto [a, b] = seeds.back();
        seeds.pop_back();
        // A seed may have been filled by another run since it was pushed.
        if (!counts(a, b)) continue;
        int left = a, right = a;
        while (counts(left - 1, b)) --left;
        while (counts(right + 1, b)) ++right;
        for (int x = left; x <= right; ++x) grid.GetCell(x, b)->building = number;
        if (rowOnly) return;
        // Every open neighbour is pushed, even several from one run; the check after popping
        // discards the surplus.
        for (int x = left; x <= right; ++x)
            for (int row : {b - 1, b + 1})
                if (counts(x, row)) seeds.push_back({x, row});
    }
}

}  // namespace

BuildingClass::~BuildingClass() { model.UnloadClump(); }

void BuildingClass::CheckSpecialName(const char* path) {
    special = 0;
    if (!path) return;
    for (const char* name : kSpecialModels)
        if (std::strcmp(path, name) == 0) special = 1;
}

// Run this after every model load, since the parts point at atomics of the loaded clump, and after
// heading is set, since the facings are computed from it.
void BuildingClass::CollectPositions() {
    for (BuildingPart& p : parts) p = BuildingPart{};
    part_count = 0;
    damage_class = 0;
    if (kit::Clump* clump = model.GetClump()) {
        for (kit::Atomic* atomic : clump->atomics) {
            const char* text = PartText(atomic);
            if (!text) continue;
            // The records hold ten; further numbered parts stay as they are.
            if (part_count == MaxParts) break;
            BuildingPart& p = parts[part_count++];
            p.atomic = atomic;
            ReadPartNumbers(text, p.part_number, p.part_value);
            // The last part that carries a value decides the class for the whole building: 27
            // gives class 2.
            if (p.part_value != -1) damage_class = p.part_value / 10;
        }
    }
    radius = model.GetBoundingRadius();
    for (int i = 0; i < part_count; ++i) {
        parts[i].in_use = 1;
        parts[i].facing = FacingOf(parts[i].part_number, heading);
    }
}

// Needs damage_class, so CollectPositions must come first. "house_a_01" ends in two digits and is
// stage 0, with the search starting at "house_a_01d1.dff". A name ending in "d2" is stage 2: the
// two characters are cut from the base name and the search starts at stage 3.
void BuildingClass::LoadModels() {
    stage = damage = max_stage = 0;
    has_damage_models = 0;
    std::string name;
    StripExtension(model.GetName(), name);
    int start = 1;
    size_t n = name.size();
    if (n >= 2 && std::isalpha(uint8_t(name[n - 2])) && std::isdigit(uint8_t(name[n - 1]))) {
        stage = name[n - 1] - '0';
        // A model placed already damaged starts with the threshold of the stage before it as its
        // damage.
        damage = stage > 0 ? Threshold(damage_class, stage - 1) : 0;
        name.resize(n - 2);
        start = stage + 1;
    }
    base_name_ = name;
    int probe = start;
    // The search ends at the first gap: with d1, d2 and d4 present, max_stage is 2.
    while (CanOpen(StageModelPath(probe))) {
        has_damage_models = 1;
        ++probe;
    }
    max_stage = std::max(probe - 1, stage);
}

std::string BuildingClass::StageModelPath(int n) const {
    return n == 0 ? base_name_ + ".dff" : base_name_ + "d" + std::to_string(n) + ".dff";
}

int BuildingClass::StageThreshold() const { return Threshold(damage_class, stage); }

bool BuildingClass::AdvanceStage(int k) {
    if (stage == max_stage) return false;
    int next = std::clamp(stage + k, 0, max_stage);
    // This comes before the model swap, so the footprint is searched with the outgoing model's
    // radius; CollectPositions below replaces it.
    if (next == max_stage) TurnToRubble(*this);
    std::string previous = model.GetName();
    // If the stage's model fails to load, the old one is put back, yet the stage still advances.
    if (!model.LoadClump(StageModelPath(next).c_str(), -1)) model.LoadClump(previous.c_str(), -1);
    // The parts still refer to the replaced model's atomics and must be collected anew.
    CollectPositions();
    model.kind = CollideBuilding;
    stage = next;
    return true;
}

void CreateWorldBuildings(const std::vector<WorldBuilding>& buildings) {
    CleanupAllBuildings();
    int count = int(std::min<size_t>(buildings.size(), kMaxBuildings));
    for (int i = 0; i < count; ++i) {
        const WorldBuilding& w = buildings[size_t(i)];
        BuildingClass* b = new BuildingClass;
        Buildings[i] = b;
        b->index = i;
        BuildingCount = i + 1;
        // A model that cannot be loaded is replaced by the default house, so the index still has a
        // building.
        if (!b->model.LoadClump(w.modelPath.c_str(), -1)) b->model.LoadClump(kDefaultHouse, -1);
        b->model.AddToWorld();
        const float* p = w.record.position;
        b->model.SetPosition(p[0], p[1] + kFloorLift, p[2]);
        b->model.SetHeading(w.record.heading);
        b->roof_height = p[1] + kFloorLift + kRoofAboveFloor;
        // Judged by the path in the world file, even when the default house stands in for it.
        b->CheckSpecialName(w.modelPath.c_str());
        b->position = b->model.GetPosition();
        // The order matters from here: CollectPositions reads the heading, and LoadModels reads
        // the damage class that CollectPositions finds.
        b->heading = w.record.heading;
        b->CollectPositions();
        b->model.kind = CollideBuilding;
        b->LoadModels();
        b->burning = 0;
    }
}

// Buildings with no floor cell in reach keep number 0, and cell lookups never return them.
void MarkBuildingFootprints() {
    TerrainElementGrid* grid = Grid();
    if (!grid || TheTerrainMap->depth <= 0) return;
    for (int i = 0; i < BuildingCount; ++i) {
        BuildingClass* b = Buildings[i];
        if (!b) continue;
        FootprintHit hit = SearchFootprint(*b);
        if (hit.cell < 0) continue;
        b->grid_id = hit.id;
        // Numbers start at 1 because 0 means unmarked. With at most 100 buildings they fit the
        // grid's one-byte field.
        int number = i + 1;
        int n = TheTerrainMap->depth;
        // When the cell already holds this very number, only the run through it is written.
        FillFootprint(*grid, hit.cell / n, hit.cell % n, uint8_t(number), b->grid_id == number);
        b->number = number;
    }
}

int FindBuildingAtCell(int cell) {
    const TerrainCell* c = CellOf(cell);
    if (!c) return -1;
    // An unmarked building's 0 would match every empty cell.
    for (int i = 0; i < BuildingCount; ++i)
        if (Buildings[i] && Buildings[i]->number != 0 && Buildings[i]->number == c->building) return i;
    return -1;
}

int FindBuildingInCell(int cell) { return IsFloor(CellOf(cell)) ? FindBuildingAtCell(cell) : -1; }

int FindBuildingAtPoint(const Vec3& point) { return FindBuildingAtCell(PointCell(point)); }

void PickBuildingAtPoint(const Vec3& point) {
    int cell = PointCell(point);
    // A point off any floor leaves an earlier highlight in place.
    if (IsFloor(CellOf(cell))) HighlightedBuilding = FindBuildingAtCell(cell);
}

int DamageNearestBuilding(const Vec3& point, float amount, int fire_mode) {
    BuildingClass* hit = nullptr;
    // Also the upper limit: a building 1000 units away or more is never hit, whatever its radius.
    float nearest = 1000.0f;
    for (int i = 0; i < BuildingCount; ++i) {
        BuildingClass* b = Buildings[i];
        if (!b) continue;
        float d = Length(b->position - point);
        if (d <= b->radius && d < nearest) {
            nearest = d;
            hit = b;
        }
    }
    if (!hit) return 1;
    if (amount != 0) {
        // Damage saturates rather than wrapping; a fire keeps burning it.
        double total = double(hit->damage) + std::trunc(std::isfinite(amount) ? amount : 0.0f);
        hit->damage = int(std::clamp(total, double(INT32_MIN), double(INT32_MAX)));
        // Damage equal to the threshold is not enough. One hit moves the building up a single
        // stage however far it overshoots, and returns without starting a fire.
        if (hit->damage > hit->StageThreshold()) return hit->AdvanceStage(1) ? hit->index : -1;
    }
    if (fire_mode == 0) return 1;
    SetOnFire(*hit, fire_mode);
    return hit->index;
}

void UpdateBuildingVisibility(const BuildingViewer& viewer) {
    // Recomputed on every pass, so a building closes again as soon as nothing holds it or
    // highlights it.
    for (int i = 0; i < BuildingCount; ++i)
        if (Buildings[i]) Buildings[i]->opened = viewer.held[i] || i == HighlightedBuilding;
    // A closed building with the camera over its floor keeps all its walls.
    int cameraBuilding = FindBuildingInCell(PointCell(viewer.eye));
    bool low = viewer.view_pitch < kLowViewPitch;
    for (int i = 0; i < BuildingCount; ++i) {
        BuildingClass* b = Buildings[i];
        if (!b) continue;
        for (int k = 0; k < b->part_count; ++k) {
            BuildingPart& p = b->parts[k];
            // Every part is made visible again first, so hiding never carries over from the
            // previous tick.
            p.atomic->flags = kit::kAtomicRender | kit::kAtomicCollisionTest;
            bool hide = false;
            // Opened and closed buildings hide opposite walls. At yaw 0 and a low pitch, a wall
            // facing 0 disappears from an opened building and one facing Pi from a closed one.
            // Roofs of opened buildings go at any pitch.
            float away = AngleBetween(p.facing, viewer.view_yaw);
            if (b->opened)
                hide = IsRoof(p.part_number) || (low && IsWall(p.part_number) && away <= Pi / 2);
            else if (!b->special && i != cameraBuilding)
                hide = low && IsWall(p.part_number) && away >= kClosedWallLimit;
            if (hide) p.atomic->flags &= uint8_t(~kit::kAtomicRender);
        }
    }
    // The highlight lasts one pass and must be picked again before the next.
    HighlightedBuilding = -1;
}

void CleanupAllBuildings() {
    // Walks the whole table rather than BuildingCount entries; deleting a null entry does nothing.
    for (BuildingClass*& b : Buildings) {
        delete b;
        b = nullptr;
    }
    BuildingCount = 0;
    HighlightedBuilding = -1;
}

float BuildingRoofHeight(int building) {
    // Accepts the -1 of a failed lookup and answers 0.
    if (building < 0 || building >= BuildingCount || !Buildings[building]) return 0.0f;
    return Buildings[building]->roof_height;
}
