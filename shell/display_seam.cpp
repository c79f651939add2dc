// The display seam in the game.
#include "shell/display_seam.h"

#include "ai/map_manager.h"
#include "environment/environment.h"
#include "environment/projectiles.h"
#include "presentation/faces.h"
#include "presentation/muzzle_flashes.h"
#include "presentation/shell_holes.h"
#include "presentation/skirt.h"
#include "presentation/unit_models.h"
#include "presentation/weather_globe.h"
#include "services/audio.h"
#include "shell/sound_facade.h"
#include "shell/test_switches.h"
#include "simulation/soldier.h"
#include "simulation/vehicle.h"
#include "view/camera.h"
#include "view/world_load.h"
#include "win/message_box.h"

// Carries the simulation's display and sound requests to the subsystems that fulfil them. Most
// methods forward straight to a free function or to the sound facade; flashes and grenades go
// through controllers looked up in the environment's table at each call. The globe, skirt and
// shell holes are globals that this code creates and deletes itself. Two flags alter the
// behaviour: one keeps a windowless run from making world objects, the other limits the model
// error box to one for each battle set-up.
GameDisplaySeam TheGameDisplaySeam;

namespace {

// 50 and 80 degrees a second.
constexpr float GrenadeSpinRates[2] = {0.8726646f, 1.3962634f};

// Fetched anew for each request, so no controller pointer is kept here after the environment
// deletes its objects. Callers test the entry they need for null.
EnvironmentObjects Environment() {
    EnvironmentObjects objects;
    GetEnvironmentObjects(&objects);
    return objects;
}

}  // namespace

int32_t GameDisplaySeam::PlayVoice(int32_t id, const Vec3& at, bool looped, bool takeOldest, int32_t nation) {
    return SoundFacade::PlayVoice(id, at, looped, takeOldest, nation);
}

void GameDisplaySeam::UpdateSound(int32_t slot, const Vec3& at, bool keepPlaying) {
    SoundFacade::UpdateSound(slot, at, keepPlaying);
}

void GameDisplaySeam::StopSound(int32_t slot) { SoundFacade::StopSound(slot); }

bool GameDisplaySeam::IsSoundPlaying(int32_t slot) { return SoundFacade::IsSoundPlaying(slot); }

void GameDisplaySeam::ShotFlash(const vehicle& v, int32_t mount, bool mainMount, float size, float fade) {
    MuzzleFlashController* flashes = Environment().muzzleFlashes;
    if (!flashes) return;
    // The muzzle frame stands at the barrel's mouth: the main gun's flash
    // needs no further offset along it.
    kit::Frame* frame = get_mount_flash_frame(v, mount);
    // The mount is passed along only when a frame was found; without one both pointers are null.
    const int slot = mainMount ? flashes->AddFlash(frame, 0.0f, size, 1)
                               : flashes->AddUnitFlash(frame, frame ? &v.mounts[mount] : nullptr, 1, size);
    // A negative slot means no flash was added, so there is nothing to fade.
    if (slot >= 0) flashes->SetFade(slot, fade, true);
}

void GameDisplaySeam::ThrowGrenade(int32_t side, float apexHeight, const Vec3& start, const Vec3& target) {
    ProjectileController* projectiles = Environment().projectiles;
    if (!projectiles) return;
    // Launch returns the index of the grenade's slot, and the spin is written over that slot after
    // the launch has filled it.
    ProjectileSlot& slot = projectiles->Slot(projectiles->Launch(side, apexHeight, start, target));
    slot.spin_rate[0] = GrenadeSpinRates[0];
    slot.spin_rate[1] = GrenadeSpinRates[1];
}

// On false the eye is left unwritten, so callers must check the result before using it.
bool GameDisplaySeam::CameraEye(Vec3* eye) {
    if (!CameraExists()) return false;
    *eye = CameraClass::GetPosition();
    return true;
}

// The world skirt lives beside the globe, so every battle's land meets the
// sky at a horizon; nothing of the battle reads it.
void GameDisplaySeam::CreateWeatherGlobe(int32_t weather) {
    // Deleting first lets a battle be set up again without a matching delete call; on the first
    // call the pointers are null and delete does nothing.
    delete TheWeatherGlobe;
    TheWeatherGlobe = new WeatherGlobeClass(weather);
    delete TheSkirt;
    TheSkirt = new SkirtClass;
}

void GameDisplaySeam::DeleteWeatherGlobe() {
    delete TheWeatherGlobe;
    TheWeatherGlobe = nullptr;
    delete TheSkirt;
    // The null matters beyond this class: the console's "skirt" command tests TheSkirt to tell
    // whether there is one to show or hide.
    TheSkirt = nullptr;
}

void GameDisplaySeam::CreateShellHoles() {
    delete TheShellHoles;
    TheShellHoles = new ShellHole;
}

void GameDisplaySeam::DeleteShellHoles() {
    delete TheShellHoles;
    TheShellHoles = nullptr;
}

void GameDisplaySeam::CreateWorldWater() {
    // The leading :: picks the free function; without it the method would call itself.
    if (!windowless_) ::CreateWorldWater();
}

void GameDisplaySeam::CreateWorldObjects() {
    if (!windowless_) ::CreateWorldObjects();
}

// None made: none deleted.
void GameDisplaySeam::DeleteWorldObjects() { ::DeleteWorldObjects(); }

// Whichever value is passed, this also lets ShowModelError open its box again.
void GameDisplaySeam::SetSkinSelection(bool set) {
    SetSkinSelectionFlag(set);
    // A new battle is being built: its first model error shows again.
    modelErrorShown_ = false;
}

void GameDisplaySeam::LoadUnitModel(soldier& unit, int32_t holder, int32_t model, int32_t mode) {
    RequestUnitModelInstance(unit, holder, model, mode);
}

void GameDisplaySeam::UnloadUnitModel(soldier& unit, int32_t holder) { UnloadUnitModelInstance(unit, holder); }
void GameDisplaySeam::PrepareUnitModel(soldier& unit, int32_t holder) { PrepareUnitModelInstance(unit, holder); }
void GameDisplaySeam::ShowUnitModel(soldier& unit, bool shown) { ShowUnitModelInstance(unit, shown); }
void GameDisplaySeam::PlaceUnitModel(soldier& unit) { PlaceUnitModelInstance(unit); }
void GameDisplaySeam::BindModelHierarchy(soldier& unit, int32_t holder, const kit::AnimHierarchy* hierarchy) {
    BindUnitModelHierarchy(unit, holder, hierarchy);
}
void GameDisplaySeam::FollowCamera(soldier& unit) { CameraFollowUnit(unit); }
void GameDisplaySeam::ShowCrewFigures(const vehicle& v, uint8_t flags) { ShowVehicleCrewFigures(v, flags); }
void GameDisplaySeam::ShowHatchParts(soldier& unit, bool open) { ShowVehicleHatchParts(unit, open); }

void GameDisplaySeam::StopMusic() { stop_music(); }
void GameDisplaySeam::StopAllSegments() { stop_all_segments(); }

void GameDisplaySeam::PlayAmbience(const char* fileName) {
    // Music that is already playing is left alone; the ambience starts only in silence.
    if (fileName && !is_music_playing()) play_music(fileName);
}

void GameDisplaySeam::ClearOwnershipOutlines() { QAI::CMapManager::ClearDebugLines(); }
void GameDisplaySeam::ShowOwnershipOutlines() { QAI::CMapManager::DrawDebugLines(); }
void GameDisplaySeam::JumpToNextOwnUnit() {
    // Must follow the jump, which would otherwise move the camera off the test's view.
    CameraClass::JumpToNextOwnUnit();
    // A test's QOVA_VIEW stands over the planning's jump.
    KeepTestView();
}

void GameDisplaySeam::GroupEvent(int32_t side, int32_t group, const char* text) {
    // The text is joined to a std::string, so it must not be null.
    Trace("group event side " + std::to_string(side) + " group " + std::to_string(group) + ": " + text);
}

void GameDisplaySeam::ShowModelError(const char* text) {
    if (modelErrorShown_) {
        DisplaySeam::ShowModelError(text);
        return;
    }
    // Set before the box opens, so a further error raised while it is up goes to the base class
    // and opens no second box.
    modelErrorShown_ = true;
    win::MessageBox(text, "Load Anim Error", win::MessageBoxIcon::Error);
}
