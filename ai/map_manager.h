#pragma once
// The map manager: the one door to the computer player's ownership map.
// Battle creation builds the grid and imports the battle's control and
// victory locations through it; the tick updates the map; the in-battle
// screen activates it; the maps of the interface, order plotting, the
// scoring and the computer player read it.
//
// One instance, TheMapManager, a static object: a map (empty, inactive)
// exists from program start. The interface is static and works on that
// instance. After Shutdown there is no current map and every reading
// answers as an empty map (no cells, owner -1, score 0, not all held, own
// territory only under the debug switch).
//
// Lock-step: the map's territory and victory locations are the battle's
// "ownership_map" state part, registered by the battle's life cycle; its
// outline ids are the local drawing's.
#include <cstdint>
#include <memory>
#include <vector>

#include "ai/ownership_map.h"

class StateFieldVisitor;

// Names the fields the battle's state list leaves out (its every-byte test).
struct StateListAccess;

namespace QAI {

// The shell's debug territory switch: F12 toggles it while the shell's
// debug flag is set. While it is on every point is own territory. Held
// here, below the shell, so the map manager can read it.
extern uint8_t DebugTerritorySwitch;

// What the scenario editor keeps of a victory location.
struct EditorVictoryRecord {
    int32_t x = 0;
    int32_t y = 0;
    int32_t points = 0;
    int32_t control = 0;
};

class CMapManager {
public:
    // Becomes TheMapManager and makes its first map.
    CMapManager();
    ~CMapManager();
    CMapManager(const CMapManager&) = delete;
    CMapManager& operator=(const CMapManager&) = delete;

    // Life cycle: Init drops every map and makes a new empty, inactive one;
    // Shutdown drops them all. Update runs the map's refresh while
    // initialised.
    static bool Init();
    // Init for a battle: the map's state becomes the battle's "ownership_map"
    // part. The editor's map belongs to no battle and takes plain Init.
    static bool InitForBattle();
    static void Shutdown();
    static void Update();
    static bool IsInitialised();
    static void Activate();
    static void Deactivate();

    // Building and importing.
    static void CreateGrid(int32_t width, int32_t height);
    // False (nothing changes) when the map refuses the record; the radius
    // has no effect.
    static bool AddControlLocation(const CSideRecord& record, int32_t radius);
    // The current battle's locations, side 0's first; false without a
    // campaign or without a control location.
    static bool ImportControlLocations();
    // Each starts controlled by its territory's owner (-1 outside the
    // grid); false without a campaign.
    static bool ImportVictoryLocations();
    static void SetVictoryLocation(int32_t x, int32_t y, const VictoryLocationData& data);
    static bool AddVictoryLocation(const EditorVictoryRecord& record);
    // The cell's entry becomes {-1, -1, 0} and it is no victory location.
    static void ClearVictoryLocation(int32_t x, int32_t y);
    static void ComputeCellCorners();
    static void BuildFrontLines();

    // Reading.
    static int32_t GetWidth();
    static int32_t GetHeight();
    static CMapCell GetCell(int32_t x, int32_t y);
    // Every cell, read in place (the maps draw them every frame); empty
    // without a map, valid until the grid is made again.
    static const std::vector<CMapCell>& GetCells();
    // 0, 1, 2 neither; -1 outside the grid.
    static int32_t GetCellOwner(int32_t x, int32_t y);
    // Null after Shutdown.
    static COwnershipMap* GetCurrentMap();
    static void MapToWorld(float& x, float& y);
    static int32_t GetVictoryScore(int32_t side);
    static bool AllVictoryLocationsHeldBy(int32_t side);
    static bool IsInOwnTerritory(float worldX, float worldY, float worldZ);

    // The territory outlines, drawn at deployment and cleared at the start.
    static void DrawDebugLines();
    static void ClearDebugLines();

    // The battle's "ownership_map" state part: size, active flag, every
    // cell's territory and victory entry, the victory-location list.
    static void VisitState(StateFieldVisitor& visitor);

private:
    friend struct ::StateListAccess;
    bool initialised_ = false;
    std::vector<std::unique_ptr<COwnershipMap>> maps_;
    COwnershipMap* current_ = nullptr;
};

// The one map manager; null only while static objects are made or freed.
extern CMapManager* TheMapManager;

}  // namespace QAI
