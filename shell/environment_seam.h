#pragma once
// The environment seam in the game: translucent parts and trees of the
// presentation, the muzzle flashes, smoke and sound facade made with the
// environment's singletons, the battlefield's buildings, the
// presentation's water.
#include "environment/environment_seam.h"

class GameEnvironmentSeam : public EnvironmentSeam {
public:
    void ModelEnteredWorld(kit::Clump* clump) override;
    void LoadTreeModels() override;

    void CreateMember(Member member) override;
    void EmptyMember(Member member) override;
    void DeleteMember(Member member) override;
    void ListMembers(EnvironmentObjects& table) override;

    void PlaceTrees(const std::vector<PlantedTree>& planted) override;
    bool TakeWater(const char* name, float x, float y, float z, float heading) override;
    void DestroyTrees() override;
    void DestroyBuildings() override;
};
extern GameEnvironmentSeam TheGameEnvironmentSeam;
