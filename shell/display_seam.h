#pragma once
// The display seam in the game: voices and sounds through the sound facade,
// flashes and thrown grenades through the environment's controllers, the
// eye of the battlefield camera, the presentation's weather globe, and the
// view's objects around the battle's world.
#include "simulation/display_seam.h"

class GameDisplaySeam : public DisplaySeam {
public:
    int32_t PlayVoice(int32_t id, const Vec3& at, bool looped, bool takeOldest, int32_t nation) override;
    void UpdateSound(int32_t slot, const Vec3& at, bool keepPlaying) override;
    void StopSound(int32_t slot) override;
    bool IsSoundPlaying(int32_t slot) override;
    void ShotFlash(const vehicle& v, int32_t mount, bool mainMount, float size, float fade) override;
    void ThrowGrenade(int32_t side, float apexHeight, const Vec3& start, const Vec3& target) override;
    bool CameraEye(Vec3* eye) override;
    void CreateWeatherGlobe(int32_t weather) override;
    void DeleteWeatherGlobe() override;
    void CreateShellHoles() override;
    void DeleteShellHoles() override;
    void CreateWorldWater() override;
    void CreateWorldObjects() override;
    void DeleteWorldObjects() override;
    void SetSkinSelection(bool set) override;
    void LoadUnitModel(soldier& unit, int32_t holder, int32_t model, int32_t mode) override;
    void UnloadUnitModel(soldier& unit, int32_t holder) override;
    void PrepareUnitModel(soldier& unit, int32_t holder) override;
    void ShowUnitModel(soldier& unit, bool shown) override;
    void PlaceUnitModel(soldier& unit) override;
    void BindModelHierarchy(soldier& unit, int32_t holder, const kit::AnimHierarchy* hierarchy) override;
    void FollowCamera(soldier& unit) override;
    void ShowCrewFigures(const vehicle& v, uint8_t flags) override;
    void ShowHatchParts(soldier& unit, bool open) override;
    void StopMusic() override;
    void StopAllSegments() override;
    void PlayAmbience(const char* fileName) override;
    void ClearOwnershipOutlines() override;
    void ShowOwnershipOutlines() override;
    void JumpToNextOwnUnit() override;
    void GroupEvent(int32_t side, int32_t group, const char* text) override;
    // The box the first time a battle meets a unit without a model; the
    // log after that.
    void ShowModelError(const char* text) override;

    // A windowless run (StartWindowless) draws no world: it makes none of
    // the view's objects around it.
    void SetWindowless(bool windowless) { windowless_ = windowless; }

private:
    bool modelErrorShown_ = false;
    bool windowless_ = false;
};

// The one the game installs.
extern GameDisplaySeam TheGameDisplaySeam;
