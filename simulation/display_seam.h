#pragma once
// What the lock-step code shows and sounds: voices and effect sounds, muzzle
// flashes, the thrown grenade's flight, the camera's eye, the weather and
// what is drawn around the battle's world. The shell
// implements it over the sound facade, the environment's effect
// controllers and the camera; a windowless run or a test may leave the
// silent default in place or put a recorder there.
//
// The rule for simulation/ and battle/: they reach drawing, sound and the
// camera only through this seam, never by including the shell's or the
// presentation's display headers. The seam is output only: nothing it
// returns may reach state the machines share. The sound slot it gives is
// kept only for the sound (the state list leaves the engine sound's slot
// out), and the camera's eye decides only what is shown or heard. Where
// the battle makes a choice for what is shown (a counted draw, a flight
// time), the lock-step side makes it and only the result comes here.
#include <cstdint>

#include "environment/geometry.h"

class soldier;
class vehicle;
namespace kit { class AnimHierarchy; }

// The slot of a sound that was not played.
constexpr int32_t NoVoiceSlot = 30;

class DisplaySeam {
public:
    virtual ~DisplaySeam() = default;

    // A voice or effect sound (id 1 to 12205) at a world point, spoken in a
    // nation's voice (0 to 4); the positional slot it plays in, 1 to 23, or
    // NoVoiceSlot when none.
    virtual int32_t PlayVoice(int32_t /*id*/, const Vec3& /*at*/, bool /*looped*/, bool /*takeOldest*/,
                              int32_t /*nation*/) {
        return NoVoiceSlot;
    }
    // A playing slot follows its source; keepPlaying false ends it.
    virtual void UpdateSound(int32_t /*slot*/, const Vec3& /*at*/, bool /*keepPlaying*/) {}
    virtual void StopSound(int32_t /*slot*/) {}
    virtual bool IsSoundPlaying(int32_t /*slot*/) { return false; }

    // A shot's flash at a vehicle's weapon mount (position + 4 x set, as the
    // weapon-slot record names it), or at the vehicle's main flash frame when
    // the mount is the current main one.
    virtual void ShotFlash(const vehicle& /*v*/, int32_t /*mount*/, bool /*mainMount*/, float /*size*/,
                             float /*fade*/) {}
    // A grenade of the side flying from start to target over an arc rising
    // apexHeight; its flight time is the battle's, not the drawing's.
    virtual void ThrowGrenade(int32_t /*side*/, float /*apexHeight*/, const Vec3& /*start*/,
                              const Vec3& /*target*/) {}

    // The camera's eye; false when there is no camera.
    virtual bool CameraEye(Vec3* /*eye*/) { return false; }

    // The rain or snow drawn round the camera, made from the battle's
    // weather value at its start (replacing any before) and deleted at its
    // end; deleting none does nothing.
    virtual void CreateWeatherGlobe(int32_t /*weather*/) {}
    virtual void DeleteWeatherGlobe() {}
    // The drawing of the battle's shell holes, made at its start
    // (replacing any before) and deleted at its end.
    virtual void CreateShellHoles() {}
    virtual void DeleteShellHoles() {}

    // What is drawn around the battle's world: the animated water, made
    // before the world file is read (the reader hands it the water
    // surfaces); the markers and the interface's per-world objects, made
    // once it is read; all deleted before the world is emptied.
    virtual void CreateWorldWater() {}
    virtual void CreateWorldObjects() {}
    virtual void DeleteWorldObjects() {}

    // Every battle build: the unit models' skins follow their group type's
    // uniform rather than a running count.
    virtual void SetSkinSelection(bool /*set*/) {}

    // A unit's model holder (0-2) took a model whose file the lock-step
    // side read into the holder's frames; the display loads what is drawn
    // (the face-and-skin image, atomics, levels, textures) with the part
    // mode (2 for a vehicle's crew, -1 else) and binds it to those frames.
    virtual void LoadUnitModel(soldier& /*unit*/, int32_t /*holder*/, int32_t /*model*/, int32_t /*mode*/) {}
    virtual void UnloadUnitModel(soldier& /*unit*/, int32_t /*holder*/) {}
    // At the battle's making: the holder a unit's first model will take,
    // made empty now rather than by the first tick.
    virtual void PrepareUnitModel(soldier& /*unit*/, int32_t /*holder*/) {}
    // The current model's atomics drawn and hit-tested, or neither.
    virtual void ShowUnitModel(soldier& /*unit*/, bool /*shown*/) {}
    // The current model's root frame moved.
    virtual void PlaceUnitModel(soldier& /*unit*/) {}
    // The drawn atomics of a holder (0-2) are skinned by this hierarchy of
    // the lock-step side from now on: the holder's own, or the blend's
    // output while a blend runs. Display only: the hierarchy is read, never
    // written.
    virtual void BindModelHierarchy(soldier& /*unit*/, int32_t /*holder*/, const kit::AnimHierarchy* /*hierarchy*/) {}
    // A vehicle's crew figures (atomics of its drawn model) take the render
    // flags: 5 drawn and hit-tested, 1 hit-tested only, 0 neither.
    virtual void ShowCrewFigures(const vehicle& /*v*/, uint8_t /*flags*/) {}
    // A vehicle unit's two hatch parts shown (open) or cleared.
    virtual void ShowHatchParts(soldier& /*unit*/, bool /*open*/) {}
    // Once a tick for every unit but mounted men: the camera rides behind
    // the unit or its group when the follow mode picks it.
    virtual void FollowCamera(soldier& /*unit*/) {}
    // The game-flow events: pausing stops the music and every sound
    // segment; unpausing starts the ambient loop (a file of the music
    // folder) unless music is playing; the battle's start clears the
    // ownership map's outlines.
    virtual void StopMusic() {}
    virtual void StopAllSegments() {}
    virtual void PlayAmbience(const char* /*fileName*/) {}
    virtual void ClearOwnershipOutlines() {}
    // A player has planned: the ownership map's outlines are drawn and the
    // camera jumps to the next unit of the local side.
    virtual void ShowOwnershipOutlines() {}
    virtual void JumpToNextOwnUnit() {}
    // Every group event of either side with the text it reads (only the
    // local side's reach the message panel): the game's trace logs them,
    // so a run can follow both sides.
    virtual void GroupEvent(int32_t /*side*/, int32_t /*group*/, const char* /*text*/) {}
    // A unit has no model to play its animation on; without a window the
    // text goes to the log.
    virtual void ShowModelError(const char* text);
};

// The seam in use; null restores the silent default.
void SetDisplaySeam(DisplaySeam* seam);
DisplaySeam& BattleDisplay();
