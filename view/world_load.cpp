// The view's side of the battle's world load.
#include "view/world_load.h"

#include "environment/environment.h"
#include "presentation/interface_seam.h"
#include "presentation/markers.h"
#include "presentation/order_markers.h"
#include "presentation/soldier_markers.h"
#include "presentation/water.h"

// Makes and deletes the global objects drawn around a battle world. The two pointers here are
// plain copies that change only when CopyEnvironmentObjects runs, so both world creation and
// deletion call it.
EnvironmentSettings* EnvSettings = nullptr;
void* EnvTextureManager = nullptr;

void CopyEnvironmentObjects() {
    EnvironmentObjects objects;
    GetEnvironmentObjects(&objects);
    EnvSettings = objects.settings;
    EnvTextureManager = objects.textureManager;
}

void CreateWorldWater() { TheWaterAnim = new WaterAnimClass; }

void CreateWorldObjects() {
    CopyEnvironmentObjects();
    TheMarkerElementController = new MarkerElementController;
    TheMarkerFactory = new MarkerFactory;
    TheSoldierDataGraphicsController = new SoldierDataGraphicsController;
    BattleInterface().MakeWorldObjects();
    TheOrderMarkers = new OrderMarkersClass;
}

namespace {
// Taking the pointer by reference lets the global itself become null, so a repeated unload just
// deletes null, which does nothing.
template <typename T>
void Delete(T*& object) {
    delete object;
    object = nullptr;
}
}  // namespace

void DeleteWorldObjects() {
    Delete(TheWaterAnim);
    // From here teardown runs in reverse of CreateWorldObjects, except that the marker element
    // controller goes before the factory.
    Delete(TheOrderMarkers);
    BattleInterface().DeleteWorldObjects();
    Delete(TheSoldierDataGraphicsController);
    Delete(TheMarkerElementController);
    Delete(TheMarkerFactory);
    CopyEnvironmentObjects();
}
