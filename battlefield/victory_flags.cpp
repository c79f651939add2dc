// The flags planted on a battle's victory locations.
#include "battlefield/battle_lock_step.h"
#include "battlefield/victory_flags.h"

#include <cmath>
#include <cstdio>

#include "battlefield/sector_map.h"
#include "core/angles.h"
#include "core/random.h"
#include "environment/environment.h"
#include "kit/kit.h"

VictoryFlagsClass* TheVictoryFlags = nullptr;

namespace {

constexpr float kSpinPerTick = 0.02f;
constexpr float kFlagScale = 1.3f;
constexpr int kSectorCells = 4;
constexpr float kSectorSize = 10.0f;
// Impassable for vehicle movement classes 0 to 4.
constexpr uint8_t kBlockedForVehicles = 1 | 2 | 4 | 8 | 16;

VictoryFlagsBattle* g_battle = nullptr;

// A random draw of 0 gives no heading of its own; 0 serves.
float DrawHeading() {
    uint32_t r = DrawKitRand() % 200;
    return r ? TwoPi / float(r) : 0.0f;
}

// "models\\vflags\\vflag_<owner><variant>" with the extension.
void FlagFile(char* out, size_t size, int shownOwner, int value, const char* extension) {
    std::snprintf(out, size, "models\\vflags\\vflag_%d%d.%s", shownOwner, value > 2 ? 1 : 0, extension);
}

// The sector of a location in sector units; -1 when it cannot be one.
int32_t SectorOf(const sector_map& sectors, const Vec3& location) {
    double sector = double(sectors.terrain_width() / kSectorCells) * location.x + location.z;
    if (!(sector > -1.0 && sector < double(sectors.count))) return -1;
    return int32_t(sector);
}

// The 3 x 3 movement-grid cells round the location, read as cell
// coordinates; the grid's first row and column are never marked, nor any
// cell next to its far edges.
void MarkCells(const Vec3& location, int32_t gridWidth) {
    int32_t x = int32_t(location.x), z = int32_t(location.z);
    if (x >= gridWidth - 1 || z >= gridWidth - 1) return;
    for (int32_t cx = x - 1; cx <= x + 1; ++cx)
        for (int32_t cz = z - 1; cz <= z + 1; ++cz)
            if (cx > 0 && cz > 0) g_battle->MarkCell(cx, cz, kBlockedForVehicles);
}

}  // namespace

void SetVictoryFlagsBattle(VictoryFlagsBattle* battle) { g_battle = battle; }

VictoryFlagsClass::VictoryFlagsClass() {
    for (Flag& flag : flags_) flag.heading = DrawHeading();
}

VictoryFlagsClass::~VictoryFlagsClass() {
    for (Flag& flag : flags_) flag.model.UnloadClump();
}

void VictoryFlagsClass::ReadLocations() {
    if (!g_battle || !g_battle->CampaignCurrent()) return;
    int32_t total = g_battle->LocationCount();
    count_ = total < 0 ? 0 : total > MaxFlags ? MaxFlags : int(total);
    for (int i = 0; i < count_; ++i) {
        Flag& flag = flags_[i];
        VictoryFlagsBattle::Location l = g_battle->GetLocation(i);
        flag.location = {float(l.x), 0.0f, float(l.z)};
        flag.value = l.value;
        flag.owner = flag.shown_owner = LockStep().CellOwner(l.x, l.z);
    }
}

void VictoryFlagsClass::Place() {
    for (int i = 0; i < count_; ++i) {
        Flag& flag = flags_[i];
        flag.sector = TheSectorMap ? SectorOf(*TheSectorMap, flag.location) : -1;
        // A location off the sector grid claims nothing.
        if (grid_cell* cell = TheSectorMap ? TheSectorMap->cell(flag.sector) : nullptr) {
            cell->owner = uint8_t(flag.owner);
            if (g_battle) MarkCells(flag.location, TheSectorMap->terrain_width());
        }
        Vec3 point = {flag.location.x * kSectorSize + 5.0f, 0.0f, flag.location.z * kSectorSize + 5.0f};
        float ground;
        if (GetGroundHeight(point.x, point.z, &ground)) point.y = ground;
        point.y -= 1.0f;
        flag.location = point;
    }
    for (int i = 0; i < count_; ++i) {
        Flag& flag = flags_[i];
        flag.model.SetPosition(flag.location.x, flag.location.y, flag.location.z);
        flag.model.SetHeading(flag.heading);
        LoadModel(flag);
    }
    for (int i = 0; i < count_; ++i) LoadAnimation(flags_[i]);
}

void VictoryFlagsClass::LoadModel(Flag& flag) {
    flag.animation = nullptr;
    flag.hierarchy = nullptr;
    char file[64];
    FlagFile(file, sizeof file, flag.shown_owner, flag.value, "dff");
    // A flag stops no shot, so its model has no collision parts.
    flag.model.LoadClump(file, ClumpWrapperClass::NoParts);
}

void VictoryFlagsClass::LoadAnimation(Flag& flag) {
    char file[64];
    FlagFile(file, sizeof file, flag.shown_owner, flag.value, "anm");
    if (!flag.model.GetClump() || !flag.model.LoadAnimation(file)) return;
    flag.animation = flag.model.GetAnimation();
    flag.hierarchy = flag.model.GetHierarchy();
    if (flag.hierarchy) flag.hierarchy->SetTime(0);
}

// Only the sides hear of a change: the grid also answers -2 (contested)
// and -1 (none).
void VictoryFlagsClass::FollowOwner(Flag& flag, int localSide) {
    int32_t owner = TheSectorMap->update_owner(flag.sector);
    if (owner == flag.owner) return;
    if (flag.owner == 0 || flag.owner == 1) g_battle->PostBattleEvent(kEventLocationLost, flag.owner);
    if (owner == 0 || owner == 1) g_battle->PostBattleEvent(kEventLocationCaptured, owner);
    flag.owner = owner;
    int32_t shown = owner == localSide ? owner : NoOwner;
    if (shown == flag.shown_owner) return;
    flag.shown_owner = shown;
    LoadModel(flag);
    LoadAnimation(flag);
}

void VictoryFlagsClass::Update(int localSide, float seconds) {
    if (g_battle && g_battle->BattleRunning() && TheSectorMap)
        for (int i = 0; i < count_; ++i)
            // A flag off the sector grid never changes hands.
            if (TheSectorMap->cell(flags_[i].sector)) FollowOwner(flags_[i], localSide);
    for (int i = 0; i < count_; ++i) {
        Flag& flag = flags_[i];
        if (flag.hierarchy) {
            flag.hierarchy->AddTime(seconds);
            flag.hierarchy->UpdateMatrices();
        }
        if (kit::Clump* clump = flag.model.GetClump(); clump && clump->frame)
            clump->frame->Scale({kFlagScale, kFlagScale, kFlagScale}, kit::CombineOp::Precombine);
        flag.heading += kSpinPerTick;
        flag.model.SetHeading(flag.heading);
    }
}
