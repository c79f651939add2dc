// The environment seam in the game.
#include "shell/environment_seam.h"

#include "battlefield/buildings.h"
#include "battlefield/data_base.h"
#include "battlefield/mini_data.h"
#include "environment/environment.h"
#include "presentation/muzzle_flashes.h"
#include "presentation/smoke.h"
#include "presentation/translucent_parts.h"
#include "presentation/trees.h"
#include "presentation/water.h"
#include "shell/sound_facade.h"

// Supplies the environment with its flash, smoke and sound objects and passes tree, water and
// building requests on to their own code. The three objects sit in file-level pointers:
// CreateMember fills them, ListMembers copies them into the environment's table, from which the
// display seam takes its flashes, and DeleteMember frees them.
GameEnvironmentSeam TheGameEnvironmentSeam;

namespace {

// Made and deleted with the environment's singletons; every instance of the
// seam shares them.
MuzzleFlashController* g_muzzleFlashes = nullptr;
SmokeController* g_smokes = nullptr;
SoundFacade* g_soundFacade = nullptr;

// Overwrites the pointer without deleting what it held, so a member must be freed before it is
// made again.
template <class T>
void Make(T*& object) {
    object = new T;
}

// Resetting to null makes a second free harmless and lets ListMembers report the member as absent.
template <class T>
void Free(T*& object) {
    delete object;
    object = nullptr;
}

}  // namespace

void GameEnvironmentSeam::ModelEnteredWorld(kit::Clump* clump) {
    // With tree sorting off, the model is left untouched.
    if (!TreeAlphaSort) return;
    AlphaSortAddTranslucentAtomics(clump);
    AlphaSortSetRenderCallback(clump, true);
}

void GameEnvironmentSeam::LoadTreeModels() { ::LoadTreeModels(); }

void GameEnvironmentSeam::CreateMember(Member member) {
    switch (member) {
        case Member::MuzzleFlashes: return Make(g_muzzleFlashes);
        case Member::Smoke: return Make(g_smokes);
        case Member::SoundFacade: return Make(g_soundFacade);
    }
}

void GameEnvironmentSeam::EmptyMember(Member member) {
    // The drawn smoke holds nothing of a world: the battle clears its own
    // smoke when it unloads its world.
    if (member == Member::MuzzleFlashes && g_muzzleFlashes) g_muzzleFlashes->RemoveAll();
}

void GameEnvironmentSeam::DeleteMember(Member member) {
    switch (member) {
        case Member::MuzzleFlashes: return Free(g_muzzleFlashes);
        case Member::Smoke: return Free(g_smokes);
        case Member::SoundFacade: return Free(g_soundFacade);
    }
}

// Writes only these three entries and leaves the rest of the table as it was. The pointers are
// copies, so a table filled before DeleteMember must not be used afterwards.
void GameEnvironmentSeam::ListMembers(EnvironmentObjects& table) {
    table.muzzleFlashes = g_muzzleFlashes;
    table.smokes = g_smokes;
    table.soundFacade = g_soundFacade;
}

void GameEnvironmentSeam::PlaceTrees(const std::vector<PlantedTree>& planted) { ::PlaceTrees(planted); }

bool GameEnvironmentSeam::TakeWater(const char* name, float x, float y, float z, float heading) {
    return AddWaterModel(name, x, y, z, heading);
}

void GameEnvironmentSeam::DestroyTrees() { ::DestroyTrees(); }

void GameEnvironmentSeam::DestroyBuildings() { CleanupAllBuildings(); }

