#pragma once
// Unit and vehicle models: their animation state, files and crew.

#include <cstdint>

class ClumpWrapperClass;
namespace kit {
class AnimHierarchy;
class Frame;
}  // namespace kit
class soldier;
class vehicle;
struct Vec3;

// Which level's geometry each of the ten level-of-detail slots draws, by
// table row: a slot whose value lies below its own index draws the level
// the run of slots began with.
extern const int32_t UnitLodSourceTable[1][10];

// Gives every atomic of an infantry model read from an image its ten
// level-of-detail slots: 0-1 the model itself, 2-3 level "n", 4-5 "p", 6-8
// "r", 9 "u", each read from the unit's face-and-skin image of that level.
// A level that cannot be read leaves its slots with the next finer level's
// geometry. A range above 0 becomes the atomics' level-of-detail range.
void SetupUnitModelLevels(ClumpWrapperClass& holder, int levels, int32_t model, int row, float range,
                          const soldier& unit);
// The coarse levels of the unit models loaded since the last call, read:
// a loaded infantry model has only its own level until then, as nothing
// but drawing picks a level. The frame calls this before it draws.
void CompleteUnitModelLevels();
// The coarse levels are read once for each image and shared: the shared
// geometries are let go when the last unit model is unloaded, or here.
void ReleaseUnitModelLevels();
// Whether any unit model is loaded: while one is, the model files are read
// once and kept.
bool UnitModelsInPlay();

// What is drawn of a unit's model holder (0-2): the face-and-skin image of
// the model (else its file) in a clump wrapper kept in the unit's model
// instances, with levels of detail for infantry, its bones posed by the
// animation the lock-step side plays in that holder. Hidden until shown.
// Its coarse levels wait for CompleteUnitModelLevels.
void LoadUnitModelInstance(soldier& unit, int32_t holder, int32_t model, int32_t mode);
// The same, built only when something reads it: the frame before it draws
// (BuildUnitModels), the pointer's hit test, a vehicle's parts shown or its
// flash placed. A man changes models and animations many times between two
// frames, and a battle without a window shows none.
void RequestUnitModelInstance(soldier& unit, int32_t holder, int32_t model, int32_t mode);
void BuildUnitModels();
// The unit's current model, built if it waits; null while it has none.
ClumpWrapperClass* BuiltUnitModel(const soldier& unit);
void UnloadUnitModelInstance(soldier& unit, int32_t holder);
// The holder (0-2) made, empty and hidden, if the unit has none there: a
// battle makes the ones its men's first models take before its first tick.
void PrepareUnitModelInstance(soldier& unit, int32_t holder);
// Every atomic of the current model drawn and hit-tested (render flags 5),
// or neither (0).
void ShowUnitModelInstance(soldier& unit, bool shown);
// The current model placed where the unit stands and faces.
void PlaceUnitModelInstance(soldier& unit);
// A vehicle's crew figures take the render flags; its first hatch part is
// cleared, the second only while the options' trees are off.
void ShowVehicleCrewFigures(const vehicle& v, uint8_t flags);
void ShowVehicleHatchParts(soldier& unit, bool open);
// The drawn atomics of a holder (0-2) skinned by this hierarchy of the
// lock-step side from now on (null: unskinned).
void BindUnitModelHierarchy(soldier& unit, int32_t holder, const kit::AnimHierarchy* hierarchy);

// The drawn model's frame a flash of the mount (0-7) sits on: the one that
// mirrors the mount's muzzle frame of the lock-step model; null when the
// model has none or is not drawn.
kit::Frame* get_mount_flash_frame(const vehicle& v, int mount);

// Reads the turn animations' durations at start-up.
void LoadTurnAnimDurations();
