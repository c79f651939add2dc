#pragma once
// The environment seam in the game: translucent parts and trees of the
// presentation, the muzzle flashes, smoke and sound facade made with the
// environment's singletons, the battlefield's buildings, debris and
// element table, the presentation's water and shell holes.
#include "environment/environment_seam.h"

class GameEnvironmentSeam : public EnvironmentSeam {
public:
    void ModelEnteredWorld(kit::Clump* clump) override;
    void LoadTreeModels() override;
    int TracerRoundsPerShot(const weapon_slot& slot) override;

    void CreateMember(Member member) override;
    void EmptyMember(Member member) override;
    void DeleteMember(Member member) override;
    void ListMembers(EnvironmentObjects& table) override;

    void PlantTrees(const std::vector<world::Tree>& records) override;
    bool TakeWater(const char* name, float x, float y, float z, float heading) override;
    void CreateBuildings(const std::vector<WorldBuilding>& buildings) override;
    void DestroyTrees() override;
    void DestroyBuildings() override;

    bool IsBuildingFloor(int element) override;
    int FindBuildingAtCell(int cell) override;
    float BuildingRoofHeight(int building) override;
    void SpawnDebris(const Vec3& position, float size, int model, int animation) override;
    void AddShellHole(const Vec3& position, int kind, float rotation, float size, uint8_t flag) override;
};
extern GameEnvironmentSeam TheGameEnvironmentSeam;
