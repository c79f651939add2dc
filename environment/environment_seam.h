#pragma once
// What the environment library asks of the folders above it: the deferred
// drawing of a model it puts in the world, the tree models and a tracer's
// rounds per shot, the effect controllers it makes and empties with its
// own singletons, and the world file's trees, water and buildings. The
// shell's seam forwards to the battlefield and the presentation; a test may leave the do-nothing default in place or put
// a recorder there.
#include <cstdint>
#include <string>
#include <vector>

#include "environment/geometry.h"
#include "environment/world_layout.h"

namespace kit { class Clump; }
struct EnvironmentObjects;
struct weapon_slot;

// One building of the world file: its model path (the default house when
// the file's name was unreadable) and its record.
struct WorldBuilding {
    std::string modelPath;
    world::Object record;
};

class EnvironmentSeam {
public:
    virtual ~EnvironmentSeam() = default;

    // The clump wrapper has put the clump in the world.
    virtual void ModelEnteredWorld(kit::Clump* /*clump*/) {}
    // The tree data turned the deferred drawing of translucent parts off.
    virtual void LoadTreeModels() {}
    // The rounds one shot of the slot's weapon uses.
    virtual int TracerRoundsPerShot(const weapon_slot& /*slot*/) { return 1; }

    // The controllers of the folders above that the library makes at
    // start-up, empties with each world and deletes at shutdown, each at
    // its place among the library's own singletons.
    enum class Member { MuzzleFlashes, Smoke, SoundFacade };
    virtual void CreateMember(Member /*member*/) {}
    virtual void EmptyMember(Member /*member*/) {}
    virtual void DeleteMember(Member /*member*/) {}
    // Their entries in the library's table (left null when none).
    virtual void ListMembers(EnvironmentObjects& /*table*/) {}

    // The world file: its trees, a static object that may be animated water
    // (true when taken, so it does not become scenery), its buildings; and
    // emptying a world deletes the trees and the buildings.
    virtual void PlantTrees(const std::vector<world::Tree>& /*records*/) {}
    virtual bool TakeWater(const char* /*name*/, float /*x*/, float /*y*/, float /*z*/, float /*heading*/) {
        return false;
    }
    virtual void CreateBuildings(const std::vector<WorldBuilding>& /*buildings*/) {}
    virtual void DestroyTrees() {}
    virtual void DestroyBuildings() {}
};

// Null puts the do-nothing default back.
void SetEnvironmentSeam(EnvironmentSeam* seam);
EnvironmentSeam& EnvSeam();
