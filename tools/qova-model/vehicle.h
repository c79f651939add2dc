#pragma once
// The demo's vehicle and gun models. A tank: hull and tracks, road wheels
// (tags 1 and 2 with their circumference), a turret (100) with the main gun
// and its breech (200), a hull machine gun on a limited mount (105), a
// muzzle tagged with the weapon of each mount, the commander's figure (1500)
// and two hatch lids (2000, 3000). A gun: carriage and trails, two wheels,
// shield, barrel with breech and muzzle, and four skinned crewmen in their
// army's uniform. One hierarchy holds every frame below the model's root,
// and the crew rows key every node, so posing resets what the wheel, turret
// and mount rules then turn.
#include <string>
#include <vector>

#include "motions.h"

namespace vehicle_model {

// What the vehicle tables say of a type.
struct Type {
    int model = 0;         // the crew animation set and model id
    int vehicleClass = 0;  // 3 or less drives, 4 or more a gun
    bool german = false;
    int weapons[2][4] = {{-1, -1, -1, -1}, {-1, -1, -1, -1}};  // by mount set
};

struct Part {
    std::string name;
    int parent = -1;         // index into the parts, -1 below the root
    float pos[3] = {0, 0, 0};
    float rest[3] = {0, 0, 0};  // degrees about x, y, z
    std::string tags;
};

struct Box {
    std::string name;
    int part = 0;
    float size[3] = {1, 1, 1};
    float at[3] = {0, 0, 0};  // in the part's space; in the model's when skinned
    std::string look;         // colour, texture, cylinder
    bool skinned = false;
};

struct Model {
    bool gun = false;
    std::vector<Part> parts;  // depth first: the index is the node
    std::vector<Box> boxes;
    int Find(const std::string& name) const;
};

Model Build(const Type& type);
std::string Recipe(const Model& model);
// Every node at time t of the row (its number within the crew set).
void Pose(const Model& model, int number, const motion::Row& row, float t, motion::BoneKey* out);

}  // namespace vehicle_model

// qova-model vehicles: the model of every vehicle type of the vehicle tables
// under MODELS/vehicle, and the rows of its crew set in the animation tables
// keyed for it.
int WriteVehicles(const std::vector<std::string>& vehicleTables, const std::vector<std::string>& animTables,
                  const std::string& modelsFolder);
