#pragma once
// What the environment library asks of the folders above it: the deferred
// drawing of a model it puts in the world, the tree models, the effect
// controllers it makes and empties with its own singletons, and the world
// file's planted trees and water. The shell's seam forwards to the
// battlefield and the presentation; a test may leave the do-nothing
// default in place or put a recorder there: nothing here changes a battle.
#include <cstdint>
#include <string>
#include <vector>

#include "environment/geometry.h"
#include "environment/world_layout.h"

namespace kit { class Clump; }
struct EnvironmentObjects;
struct PlantedTree;

class EnvironmentSeam {
public:
    virtual ~EnvironmentSeam() = default;

    // The clump wrapper has put the clump in the world.
    virtual void ModelEnteredWorld(kit::Clump* /*clump*/) {}
    // The tree data turned the deferred drawing of translucent parts off.
    virtual void LoadTreeModels() {}

    // The controllers of the folders above that the library makes at
    // start-up, empties with each world and deletes at shutdown, each at
    // its place among the library's own singletons.
    enum class Member { MuzzleFlashes, Smoke, SoundFacade };
    virtual void CreateMember(Member /*member*/) {}
    virtual void EmptyMember(Member /*member*/) {}
    virtual void DeleteMember(Member /*member*/) {}
    // Their entries in the library's table (left null when none).
    virtual void ListMembers(EnvironmentObjects& /*table*/) {}

    // The world file: its trees once planted (to be drawn), a static object
    // that may be animated water (true when taken, so it does not become
    // scenery); and emptying a world deletes the trees and the buildings.
    // The buildings themselves are made by the battle's world load.
    virtual void PlaceTrees(const std::vector<PlantedTree>& /*planted*/) {}
    virtual bool TakeWater(const char* /*name*/, float /*x*/, float /*y*/, float /*z*/, float /*heading*/) {
        return false;
    }
    virtual void DestroyTrees() {}
    virtual void DestroyBuildings() {}
};

// Null puts the do-nothing default back.
void SetEnvironmentSeam(EnvironmentSeam* seam);
EnvironmentSeam& EnvSeam();
