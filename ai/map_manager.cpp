// The map manager.
#include "ai/map_manager.h"

#include "battle/campaign.h"
#include "battle/state_fields.h"

namespace QAI {

uint8_t DebugTerritorySwitch = 0;
// Constant-initialised, so it is already null before g_mapManager's constructor runs. The static
// methods test it and can therefore be called at that stage.
CMapManager* TheMapManager = nullptr;

namespace {

// Its constructor publishes the object through TheMapManager and makes the first map. The static
// interface reaches it only through that pointer.
CMapManager g_mapManager;

}  // namespace

CMapManager::CMapManager() {
    // Has to come before Init, which is static and finds its instance through this pointer. With a
    // null pointer Init would return true without making a map.
    TheMapManager = this;
    Init();
}

CMapManager::~CMapManager() {
    // Shutdown also goes through the pointer, so it runs before the pointer is cleared.
    Shutdown();
    if (TheMapManager == this) TheMapManager = nullptr;
}

namespace {

// The current map; null after Shutdown (or while static objects go).
COwnershipMap* Current() { return TheMapManager ? TheMapManager->GetCurrentMap() : nullptr; }

}  // namespace

// Starts from Shutdown, so afterwards there is exactly one map. Pointers from GetCurrentMap and
// references from GetCells taken earlier are dead after this call.
bool CMapManager::Init() {
    Shutdown();
    CMapManager* m = TheMapManager;
    if (!m) return true;
    m->maps_.push_back(std::make_unique<COwnershipMap>());
    m->current_ = m->maps_.back().get();
    m->initialised_ = true;
    return true;
}

bool CMapManager::InitForBattle() {
    const bool made = Init();
    // VisitState looks the map up when it is called, so the registration stays good when a later
    // Init replaces the map.
    register_battle_state_part(battle_state_part::ownership_map, VisitState);
    return made;
}

void CMapManager::Shutdown() {
    CMapManager* m = TheMapManager;
    if (!m) return;
    m->initialised_ = false;
    m->maps_.clear();
    // current_ is a plain pointer into what maps_ owned and would dangle after the clear.
    m->current_ = nullptr;
}

void CMapManager::Update() {
    CMapManager* m = TheMapManager;
    if (m && m->initialised_ && m->current_) m->current_->Update();
}

bool CMapManager::IsInitialised() { return TheMapManager && TheMapManager->initialised_; }

void CMapManager::Activate() {
    if (COwnershipMap* map = Current()) map->SetActive(true);
}

void CMapManager::Deactivate() {
    if (COwnershipMap* map = Current()) map->SetActive(false);
}

void CMapManager::CreateGrid(int32_t width, int32_t height) {
    COwnershipMap* map = Current();
    if (!map) return;
    // Only stores the size, which Build then reads. Build also clears the active flag and the
    // victory locations, so importing and Activate come after CreateGrid.
    map->SetSize(width, height);
    map->Build();
}

bool CMapManager::AddControlLocation(const CSideRecord& record, int32_t) {
    COwnershipMap* map = Current();
    // The test sees the owners as they stand now, so the order of adding counts: of two adjoining
    // locations of opposite sides, the first stays and the second is refused.
    if (!map || !map->CanAddControl(record)) return false;
    map->SetControlValue(record);
    return true;
}

bool CMapManager::ImportControlLocations() {
    const QV_GameSystem::Campaign* campaign = QV_GameSystem::TheCampaign;
    if (!campaign || campaign->GetControlCount() == 0) return false;
    for (int32_t i = 0; i < campaign->GetControlCount(); ++i) {
        const QV_GameSystem::ControlLocation c = campaign->GetControl(i);
        // Value 1 against 0 for the other side is enough to win the cell. A refused location is
        // skipped, and the import still returns true.
        AddControlLocation({c.x, c.y, 1, c.side}, 0);
    }
    return true;
}

bool CMapManager::ImportVictoryLocations() {
    const QV_GameSystem::Campaign* campaign = QV_GameSystem::TheCampaign;
    if (!campaign) return false;
    for (int32_t i = 0; i < campaign->GetVictoryLocationCount(); ++i) {
        const QV_GameSystem::LocationPosition p = campaign->GetVictoryLocation(i);
        const QV_GameSystem::LocationValue v = campaign->GetVictoryLocationValue(i);
        // The controller is the present owner of the ground, so control locations have to be
        // imported first. In side 1's territory, control 2 and 100 points give {1, 2, 100}.
        SetVictoryLocation(p.x, p.y, {GetCellOwner(p.x, p.y), v.control, v.points});
    }
    return true;
}

void CMapManager::SetVictoryLocation(int32_t x, int32_t y, const VictoryLocationData& data) {
    if (COwnershipMap* map = Current()) map->SetVictoryLocation(x, y, data);
}

bool CMapManager::AddVictoryLocation(const EditorVictoryRecord& record) {
    // Controller and control start equal, so a record for side 0 scores for side 0 at once, while
    // one with control 2 scores for neither side yet.
    SetVictoryLocation(record.x, record.y, {record.control, record.control, record.points});
    return true;
}

void CMapManager::ClearVictoryLocation(int32_t x, int32_t y) {
    if (COwnershipMap* map = Current()) map->ClearVictoryLocation(x, y);
}

void CMapManager::ComputeCellCorners() {
    if (COwnershipMap* map = Current()) map->ComputeCellCorners();
}

void CMapManager::BuildFrontLines() {
    if (COwnershipMap* map = Current()) map->BuildFrontLines();
}

int32_t CMapManager::GetWidth() {
    const COwnershipMap* map = Current();
    return map ? map->GetWidth() : 0;
}

int32_t CMapManager::GetHeight() {
    const COwnershipMap* map = Current();
    return map ? map->GetHeight() : 0;
}

CMapCell CMapManager::GetCell(int32_t x, int32_t y) {
    const COwnershipMap* map = Current();
    return map ? map->GetCell(x, y) : CMapCell();
}

const std::vector<CMapCell>& CMapManager::GetCells() {
    // Static, so the reference returned without a map stays valid.
    static const std::vector<CMapCell> none;
    const COwnershipMap* map = Current();
    return map ? map->GetCells() : none;
}

int32_t CMapManager::GetCellOwner(int32_t x, int32_t y) {
    const COwnershipMap* map = Current();
    return map ? map->GetCellOwner(x, y) : -1;
}

COwnershipMap* CMapManager::GetCurrentMap() { return TheMapManager ? TheMapManager->current_ : nullptr; }

void CMapManager::MapToWorld(float& x, float& y) {
    if (const COwnershipMap* map = Current())
        map->MapToWorld(x, y);
    else
        x = y = 0.0f;
}

int32_t CMapManager::GetVictoryScore(int32_t side) {
    const COwnershipMap* map = Current();
    return map ? map->GetVictoryScore(side) : 0;
}

bool CMapManager::AllVictoryLocationsHeldBy(int32_t side) {
    const COwnershipMap* map = Current();
    // No map answers false, whereas a map with no victory locations answers true.
    return map && map->AllVictoryLocationsHeldBy(side);
}

bool CMapManager::IsInOwnTerritory(float worldX, float worldY, float worldZ) {
    // Tested before the map is looked up, so the switch also works without a map.
    if (DebugTerritorySwitch) return true;
    const COwnershipMap* map = Current();
    return map && map->IsInOwnTerritory(worldX, worldY, worldZ);
}

void CMapManager::DrawDebugLines() {
    if (COwnershipMap* map = Current()) map->DrawDebugLines();
}

void CMapManager::ClearDebugLines() {
    if (COwnershipMap* map = Current()) map->ClearDebugLines();
}

void CMapManager::VisitState(StateFieldVisitor& visitor) {
    CMapManager* m = TheMapManager;
    StateFields f(visitor);
    bool none = false;
    // Both branches are bool variables, so the expression is the field itself and not a temporary
    // copy.
    f("initialised", m ? m->initialised_ : none);
    // Written ahead of the map's fields, so a state without a map differs from one with a map.
    f.value("map", Current() ? 1 : 0);
    if (COwnershipMap* map = Current()) map->VisitState(visitor);
}

}  // namespace QAI
