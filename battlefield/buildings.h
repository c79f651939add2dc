#pragma once
// The battlefield's buildings: placed models whose parts carry numbers in
// their user data (walls by the side they face, 0-39, and roof parts,
// 50-59). At battle start each building marks its footprint in the
// terrain-element grid's second byte with its number (table index + 1), so
// units, the camera and explosions find it by cell. A building opens up
// (roof and the walls toward the camera hidden) while it is highlighted or
// holds units; explosions push it through its damage-stage models
// ("<name>d1.dff", "<name>d2.dff" ...), and at the last stage its floor
// turns to rubble. Fire marks its floor cells burning.
#include <cstdint>
#include <string>
#include <vector>

#include "environment/clump.h"
#include "environment/geometry.h"
#include "environment/world_file.h"
#include "environment/world_layout.h"

namespace kit { class Atomic; }

constexpr int kMaxBuildings = world::kMaxBuildings;

// One numbered part of a building's model.
struct BuildingPart {
    kit::Atomic* atomic = nullptr;
    int part_number = -1;  // walls 0-9, 10-19, 20-29, 30-39 by side; roof 50-59
    int part_value = -1;   // -1 when absent; / 10 gives the damage class
    int in_use = 0;
    float facing = 0;      // the way a wall faces, radians
};

class BuildingClass {
public:
    static constexpr int MaxParts = 10;

    BuildingClass() = default;
    // Takes the model out of the world before the wrapper goes.
    ~BuildingClass();
    BuildingClass(const BuildingClass&) = delete;
    BuildingClass& operator=(const BuildingClass&) = delete;

    // special = 1 for the ten models that never hide walls when closed.
    void CheckSpecialName(const char* path);
    // The numbered parts of the current model (the first ten), the damage
    // class, the radius and each wall's facing.
    void CollectPositions();
    // The stage the model's name shows and how many stage models follow it.
    void LoadModels();
    // Up by k stages, at most max_stage: the stage's model replaces the
    // current one, and the last stage turns the floor to rubble. False when
    // already at max_stage.
    bool AdvanceStage(int k);
    // The damage threshold of the building's class at its current stage.
    int StageThreshold() const;

    BuildingPart parts[MaxParts];
    Vec3 position = {0, 0, 0};
    float heading = 0;
    float radius = 0;
    float roof_height = 0;  // explosions inside the footprint are lifted to it
    ClumpWrapperClass model;
    int part_count = 0;
    int index = 0;
    int opened = 0;
    uint8_t has_damage_models = 0;
    int damage = 0;
    int stage = 0;
    int max_stage = 0;
    int damage_class = 0;  // 0-3
    int burning = 0;       // fire mode, 0 none
    int number = 0;        // written into the element grid; 0 while unmarked
    int grid_id = 0;       // the id the grid held before marking
    int special = 0;

private:
    std::string StageModelPath(int n) const;

    std::string base_name_;  // the model path without extension and stage
};

// The building table, each building at its world-file index, and the count.
extern BuildingClass* Buildings[kMaxBuildings];
extern int BuildingCount;
// Opened for one tick, set by PickBuildingAtPoint; -1 none.
extern int HighlightedBuilding;

// Replaces the table with the buildings of a world file's building chunk,
// at most 100, each at its index.
void CreateWorldBuildings(const std::vector<WorldBuilding>& buildings);

// Battle start, once the terrain map is built: every building's number over
// its connected floor cells.
void MarkBuildingFootprints();

// Cells are terrain-map cell numbers (x index x N + z index). Each returns
// a building index, -1 for none, a cell off the grid or no terrain map.
int FindBuildingAtCell(int cell);
// Only on a cell whose element is a building floor.
int FindBuildingInCell(int cell);
int FindBuildingAtPoint(const Vec3& point);
// Highlights the building under the point for the next visibility pass.
void PickBuildingAtPoint(const Vec3& point);

// Damages the nearest building whose radius holds the point, setting it on
// fire when fire_mode is non-zero. The building's index; -1 when it was
// already at its last stage; 1 when no building is near or nothing
// happened.
int DamageNearestBuilding(const Vec3& point, float amount, int fire_mode);

// What the visibility pass reads of the camera and the units, which lie
// above the battlefield.
struct BuildingViewer {
    float view_yaw = 0;
    float view_pitch = 0;
    Vec3 eye = {0, 0, 0};
    // Buildings holding a unit that opens them (the local side's, or any
    // unit while the options say so).
    bool held[kMaxBuildings] = {};
};
// Once per tick: shows every part, then hides roofs and walls as the
// buildings' opening and the view angles ask; clears the highlight.
void UpdateBuildingVisibility(const BuildingViewer& viewer);
void CleanupAllBuildings();
// The roof height of a building FindBuildingAtCell found.
float BuildingRoofHeight(int building);
