// The battlefield camera's kit camera.
#include "view/camera.h"

#include <algorithm>
#include <cmath>

#include "ai/player_manager.h"
#include "battle/options.h"
#include "battle/scenario.h"
#include "battlefield/buildings.h"
#include "battlefield/data_base.h"
#include "battlefield/map_bounds.h"
#include "core/angles.h"
#include "environment/clump.h"
#include "environment/environment.h"
#include "environment/terrain_element_grid.h"
#include "input/input.h"
#include "kit/kit.h"
#include "presentation/interface_seam.h"
#include "presentation/water.h"
#include "presentation/weather_globe.h"
#include "services/direct_input.h"
#include "simulation/battle_tables.h"
#include "simulation/full_group.h"
#include "simulation/selection.h"
#include "simulation/soldier.h"
#include "ui/current_screen.h"
#include "view/input_controller.h"

namespace {
// Moves the battlefield camera and writes its place and direction into the kit camera's frame.
// Each update takes player input when the screen allows it, advances timed moves and turns, holds
// the eye above ground and rebuilds the frame. These steps share g_state, whose two changed flags
// tell RebuildFrame that there is something to write. The group keys choose the unit and group to
// follow through CameraFollow. CameraCreate comes before use of the kit camera; CameraClass itself
// works on g_state and runs without one.
kit::Camera* g_camera = nullptr;
kit::Frame* g_camera_frame = nullptr;
kit::V3d g_saved_eye{0, 0, 0};
bool g_world_view = false;

constexpr uint8_t kShallowWater = 11, kDeepWater = 12;
// Under a roof on this element the weather still falls on the camera.
constexpr uint8_t kOpenFloor = 56;

// One axis of a timed glide from start to target; remaining counts down from duration to 0.
struct Timed {
    float start = 0, target = 0, duration = 0, remaining = 0;
    bool active = false;
};

// Everything CameraClass remembers between updates; Reset replaces it whole. The move entries are
// x, y and z, the turn entries yaw, pitch and roll, and a cell or group of -1 means none.
struct CameraState {
    float eye[3] = {0, 0, 0};
    float yaw = 0, pitch = 0, roll = 0;
    float viewPitch = 0;
    Timed move[3];
    Timed turn[3];
    bool positionChanged = false, anglesChanged = false;
    float heightAboveGround = 100.0f;
    int cell = -1;
    soldier* currentUnit = nullptr;
    int currentGroup = -1;
    const void* foci[31] = {};
    int focusCount = 0;
    bool followFoci = false;
    bool groupKeyDown[3] = {};  // Backslash, left and right bracket
};

int (*g_find_building)(int) = FindBuildingAtCell;
float (*g_roof_height)(int) = BuildingRoofHeight;

CameraState g_state;

// Brings an angle into the range from 0 up to, but not including, a full turn: -90 degrees becomes
// 270. The last test is needed because adding a full turn to a tiny negative angle can round to
// exactly a full turn.
float Wrap(float angle) {
    angle = std::fmod(angle, TwoPi);
    if (angle < 0) angle += TwoPi;
    return angle >= TwoPi ? 0.0f : angle;
}

void CameraHeights(float* lowest, float* highest) {
    *lowest = TheOptions ? float(TheOptions->camera_min_height) : 2.0f;
    *highest = TheOptions ? float(TheOptions->camera_max_height) : 300.0f;
}

// Keeps y within the allowed heights over the ground. With the default limits of 2 and 300 and
// ground at 10, a y of 5 becomes 12 and 400 becomes 310. The upper limit is applied last, so it
// wins if the two cross.
float ClampToHeights(float y, float ground) {
    float lowest, highest;
    CameraHeights(&lowest, &highest);
    y = std::max(y, ground + lowest);
    return std::min(y, ground + highest);
}

// The part of the way done: 0.5 seconds left of 2 give 0.75. A duration of 0 counts as finished,
// which avoids the division and makes the glide a jump at the next step.
float Progress(const Timed& t) {
    if (t.duration <= 0) return 1.0f;
    return std::min(1.0f, 1.0f - t.remaining / t.duration);
}

void StepMoves(float dt) {
    for (int i = 0; i < 3; ++i) {
        Timed& m = g_state.move[i];
        if (!m.active) continue;
        g_state.positionChanged = true;
        m.remaining = std::max(m.remaining - dt, 0.0f);
        float value = m.start + (m.target - m.start) * Progress(m);
        g_state.eye[i] = value;
        m.active = value != m.target;
    }
}

// Steps yaw and pitch; roll has no timed turn and stays as SetAngles left it.
void StepTurns(float dt) {
    float* angles[2] = {&g_state.yaw, &g_state.pitch};
    for (int i = 0; i < 2; ++i) {
        Timed& t = g_state.turn[i];
        if (!t.active) continue;
        g_state.anglesChanged = true;
        t.remaining = std::max(t.remaining - dt, 0.0f);
        // From 350 to 10 degrees the plain difference is -340, which becomes +20, so halfway the
        // yaw is 0 and not 180.
        float way = t.target - t.start;
        // The shorter way round.
        if (std::fabs(way) > Pi) way = way > 0 ? way - TwoPi : way + TwoPi;
        float result = Wrap(t.start + Progress(t) * way);
        *angles[i] = result;
        t.active = std::fabs(result - t.target) >= 0.01f;
        // The pitch is the player's from start-up on.
        if (i == 1) t.active = false;
    }
}

// A building on the cell under the eye lifts the ground to its roof; over
// a water cell without one the ground is the water's surface. Under a roof
// the weather globe is told the camera is indoors.
void GroundOfCell(float* ground) {
    EnvironmentObjects objects;
    GetEnvironmentObjects(&objects);
    if (!objects.terrainElementGrid) return;
    const MapBoundsRecord& b = MapBounds::Get();
    float fi = std::floor((g_state.eye[0] - b.gridOriginX) * b.cellsPerUnit);
    float fj = std::floor((g_state.eye[2] - b.gridOriginZ) * b.cellsPerUnit);
    const TerrainElementGrid& grid = *objects.terrainElementGrid;
    // The range is tested on the floats because converting one that doesn't fit an int is
    // undefined. Written as a negated test, it also turns away NaN.
    if (!(fi >= 0 && fi < float(grid.Columns()) && fj >= 0 && fj < float(grid.Rows()))) return;
    int i = int(fi), j = int(fj);
    // Cells are numbered column by column: with 100 rows, column 3 and row 7 give 307.
    g_state.cell = i * grid.Rows() + j;
    const TerrainCell* cell = grid.GetCell(i, j);
    if (!cell) return;
    int building = ElementIsBuildingFloor(cell->element) ? g_find_building(g_state.cell) : -1;
    float roof = building >= 0 ? g_roof_height(building) : 0.0f;
    // The eye counts as indoors until it is 10 units above the roof: with a roof at 12, an eye at
    // 20 hides the weather and one at 23 doesn't.
    if (building >= 0 && roof + 10.0f > g_state.eye[1] && cell->element != kOpenFloor)
        WeatherGlobeSettings.visible = 0;
    if (cell->element == kShallowWater || cell->element == kDeepWater)
        *ground = building >= 0 ? roof : WaterLevel;
    else if (building >= 0)
        *ground = roof;
}

void KeepAboveGround() {
    float ground;
    // Where there is no ground height, the eye, the marker scale and the weather setting stay as
    // they were.
    if (!GetGroundHeight(g_state.eye[0], g_state.eye[2], &ground)) return;
    // Switched on before GroundOfCell, which switches it off again under a roof; the other order
    // would lose that.
    WeatherGlobeSettings.visible = 1;
    GroundOfCell(&ground);
    float& y = g_state.eye[1];
    y = ClampToHeights(y, ground);
    // Markers grow with the height of the eye: 100 units above ground give a scale of 2.6.
    MarkerScaleByHeight = (y - ground) * 0.016f + 1.0f;
    // A pitch derived from height alone, 4 degrees at ground level and 88 at 298 units above it;
    // 149 units give 46. GetViewAngles hands it out, while the frame uses the player's pitch.
    g_state.viewPitch = (4.0f + (y - ground) / (300.0f - 2.0f) * (88.0f - 4.0f)) * RadiansPerDegree;
}

void RebuildFrame() {
    if (!g_state.positionChanged && !g_state.anglesChanged) return;
    float yaw = g_state.yaw, pitch = g_state.pitch;
    kit::Matrix m;
    // At yaw 0 and pitch 0 the camera looks along negative z; a positive pitch looks down.
    m.at = {std::sin(yaw) * std::cos(pitch), -std::sin(pitch), -std::cos(yaw) * std::cos(pitch)};
    // Taken from the yaw alone, so it stays level and keeps its length even when the camera looks
    // straight down. The cross product below therefore has a length to divide by.
    m.right = {std::sin(yaw - Pi / 2), 0.0f, -std::cos(yaw - Pi / 2)};
    kit::V3d up{m.at.y * m.right.z - m.at.z * m.right.y, m.at.z * m.right.x - m.at.x * m.right.z,
                m.at.x * m.right.y - m.at.y * m.right.x};
    float length = std::sqrt(up.x * up.x + up.y * up.y + up.z * up.z);
    m.up = {up.x / length, up.y / length, up.z / length};
    m.pos = {g_state.eye[0], g_state.eye[1], g_state.eye[2]};
    m.flags = kit::kMatrixOrthonormal;
    if (g_camera_frame) {
        g_camera_frame->modelling = m;
        g_camera_frame->UpdateObjects();
    }
    g_state.positionChanged = g_state.anglesChanged = false;
}

}  // namespace

// Passing null for either function puts the real building lookup back.
void SetBuildingLookupForTest(int (*find)(int), float (*roofHeight)(int)) {
    g_find_building = find ? find : FindBuildingAtCell;
    g_roof_height = roofHeight ? roofHeight : BuildingRoofHeight;
}

void CameraClass::Reset() {
    g_state = CameraState{};
    MarkerScaleByHeight = 1.0f;
}

void CameraClass::StartView() {
    MoveTo(745.0f, 22.0f, 725.0f, 2.0f);
    TurnTo(168.0f * RadiansPerDegree, 22.0f * RadiansPerDegree, 0.0f, 2.0f);
}

// Places the eye at once, up to 20 units outside the land. Beyond the edge the ground is sampled
// just inside it: with an extent of 1000, an x of 1050 becomes 1020 and the sample is taken at
// 999. The height is limited here for such positions; elsewhere KeepAboveGround does it during the
// update.
void CameraClass::SetPosition(float x, float y, float z) {
    const MapBoundsRecord& bounds = MapBounds::Get();
    bool replaced = false;
    float at[2] = {x, z};
    float* axis[2] = {&x, &z};
    float extent[2] = {bounds.landExtentX, bounds.landExtentZ};
    for (int i = 0; i < 2; ++i) {
        float& v = *axis[i];
        if (v < -20.0f) v = -20.0f;
        at[i] = v;
        if (v < 0) {
            at[i] = 1.0f;
            replaced = true;
        }
        // An extent of 0 sets no upper limit.
        if (extent[i] > 0 && v > extent[i]) {
            at[i] = extent[i] - 1.0f;
            v = std::min(v, extent[i] + 20.0f);
            replaced = true;
        }
    }
    float ground = 0.0f;
    bool land = GetGroundHeight(at[0], at[1], &ground);
    if (land && replaced) {
        y = ClampToHeights(y, ground);
        g_state.cell = -1;
    }
    g_state.eye[0] = x;
    g_state.eye[1] = y;
    g_state.eye[2] = z;
    g_state.heightAboveGround = y - ground;
    // A timed move still running would overwrite the new position at the next step.
    for (Timed& m : g_state.move) m.active = false;
    g_state.positionChanged = true;
}

void CameraClass::SetAngles(float yaw, float pitch, float roll) {
    g_state.yaw = Wrap(yaw);
    g_state.pitch = pitch;
    g_state.roll = roll;
    for (Timed& t : g_state.turn) t.active = false;
    g_state.anglesChanged = true;
}

// Starts a glide from the present eye; nothing moves until StepMoves runs. The target isn't held
// to the land's edges as in SetPosition.
void CameraClass::MoveTo(float x, float y, float z, float seconds) {
    float target[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) g_state.move[i] = {g_state.eye[i], target[i], seconds, seconds, true};
}

void CameraClass::TurnTo(float yaw, float pitch, float roll, float seconds) {
    g_state.turn[0] = {g_state.yaw, Wrap(yaw), seconds, seconds, true};
    g_state.turn[1] = {g_state.pitch, pitch, seconds, seconds, true};
    g_state.turn[2] = {g_state.roll, roll, seconds, seconds, false};
}

namespace {

// DirectInput marks a held key with the high bit of its state byte.
bool Held(const uint8_t* keys, uint8_t key) { return (keys[key] & 0x80) != 0; }

CameraControls ControlsFromDevices() {
    CameraControls c;
    if (!TheDirectInput) return c;
    c.keys = TheDirectInput->keyState;
    c.cursorX = TheDirectInput->cursorX;
    c.cursorY = TheDirectInput->cursorY;
    c.rightHeld = TheDirectInput->IsMouseButtonDown(1);
    c.middleHeld = WindowMouse.middleHeld;
    // The click and the wheel are passed as pointers so that HandleKeys can clear them after use;
    // otherwise one notch would act again at every update.
    c.middleClicked = &WindowMouse.middleClicked;
    c.wheelDelta = &WindowMouse.wheelDelta;
    c.wheelDeltaMiddle = &WindowMouse.wheelDeltaMiddle;
    c.mouseMotionX = TheDirectInput->mouseMotionX;
    c.mouseMotionY = TheDirectInput->mouseMotionY;
    const uint8_t groupKeys[3] = {input::key::Backslash, input::key::LBracket, input::key::RBracket};
    for (int i = 0; i < 3; ++i) c.groupKeysTapped[i] = TheDirectInput->CountKeyPresses(groupKeys[i]) > 0;
    return c;
}

// The model record the unit shows, null while it has none.
const ClumpWrapperClass* ModelInUse(const soldier& unit) {
    if (!unit.has_model || unit.model_slot < 0 || unit.model_slot > 2) return nullptr;
    return static_cast<const ClumpWrapperClass*>(unit.model_instances[unit.model_slot]);
}

void FollowMode(int32_t mode) {
    // The change is noted just when the mode differs, so following again in the same mode doesn't
    // announce a new one.
    if (CameraFollow.mode != mode) CameraFollow.modeChanged = mode;
    CameraFollow.mode = mode;
}


// The man a group key lands on: the first fit or wounded man with a unit
// index; a fit man without one met first, or none such, gives the first
// man. Null when every member is a vehicle unit.
soldier* ManToShow(const full_group& group) {
    soldier* firstMan = nullptr;
    int steps = 0;
    // The step limit ends the walk even if the list should loop back on itself.
    for (soldier* unit = group.first_unit; unit && steps < MaxUnits; unit = unit->next_in_group, ++steps) {
        if (unit->is_vehicle_unit()) continue;
        if (!firstMan) firstMan = unit;
        if (!fit_or_wounded(*unit)) continue;
        if (unit->index >= 0) return unit;
        if (unit->health == HealthFit) break;
    }
    return firstMan;
}

// Backslash (-1) and left bracket (+1): the next group of ours in play,
// followed as a group.
void CycleGroup(int step) {
    soldier* selected = TheSelection.GetSelectedSoldier();
    if (!selected || !TheScenario) return;
    int count = std::min<int32_t>(TheScenario->group_count, MaxGroups);
    int start = TheSelection.GetPrimaryIndex();
    int side = QAI::CPlayerManager::GetLocalSide();
    int found = -1;
    // Tries every group once, wrapping at both ends, with the starting group last. With 4 groups
    // and a start of 0, stepping back tries 3, 2, 1, 0. A start of -1 goes to the last group
    // backwards and to the first forwards.
    for (int g = start, n = 0; n < count; ++n) {
        g = step < 0 ? (g <= 0 ? count - 1 : g - 1) : (g >= count - 1 ? 0 : g + 1);
        const full_group* group = group_table[g];
        if (group && group->side == side && group->status == 0) {
            found = g;
            break;
        }
    }
    soldier* man = nullptr;
    if (found >= 0 && found != start) {
        man = ManToShow(*group_table[found]);
        // A group of vehicle units alone has nobody to show: the press is ignored.
        if (!man) return;
    }
    FollowMode(2);
    g_state.currentUnit = selected;
    g_state.currentGroup = start;
    // With no other group in play, the key still turns on group following for the present
    // selection.
    if (!man) return;
    g_state.currentUnit = man;
    g_state.currentGroup = found;
    BattleInterface().SelectUnit(man->index);
}

// Right bracket: the next fit or wounded man of the selected group.
void CycleSoldier() {
    soldier* selected = TheSelection.GetSelectedSoldier();
    full_group* group = TheSelection.GetPrimaryGroup();
    if (!selected || !group || group->status != 0) return;
    g_state.currentUnit = selected;
    g_state.currentGroup = TheSelection.GetPrimaryIndex();
    soldier* unit = selected;
    for (int steps = 0; steps < MaxUnits; ++steps) {
        unit = unit->next_in_group ? unit->next_in_group : group->first_unit;
        if (!unit || unit == selected) return;
        if (unit->is_vehicle_unit() || !fit_or_wounded(*unit)) continue;
        g_state.currentUnit = unit;
        BattleInterface().SelectUnit(unit->index);
        return;
    }
}

}  // namespace

// Forgets whom the camera follows; the eye, the angles and the list of foci stay.
void CameraClass::ResetFollow() {
    CameraFollow = CameraFollowState{};
    g_state.currentUnit = nullptr;
    g_state.currentGroup = -1;
    g_state.heightAboveGround = 100.0f;
}

soldier* CameraClass::CurrentUnit() { return g_state.currentUnit; }

// Removes the first matching entry. The order of the list isn't kept, and the freed slot is set to
// null so no old pointer stays behind.
void CameraClass::RemoveFocus(const void* object) {
    for (int i = 0; i < g_state.focusCount; ++i) {
        if (g_state.foci[i] != object) continue;
        // The last entry takes its place.
        g_state.foci[i] = g_state.foci[g_state.focusCount - 1];
        g_state.foci[--g_state.focusCount] = nullptr;
        return;
    }
}

void CameraClass::SetFollowFoci(bool on) { g_state.followFoci = on; }
int CameraClass::FocusCount() { return g_state.focusCount; }

void CameraClass::AddFocusForTest(const void* object) {
    if (g_state.focusCount < 31) g_state.foci[g_state.focusCount++] = object;
}

void CameraClass::JumpToNextOwnUnit() {
    // Acts just while no unit is current, so calling it again doesn't pull the view away.
    if (g_state.currentUnit || !TheScenario) return;
    int side = QAI::CPlayerManager::GetLocalSide();
    soldier* unit = TheScenario->first_unit;
    // One walk through the list: a battle without a unit of ours keeps the view.
    while (unit && unit->side != side) unit = unit->next_in_battle;
    if (!unit) return;
    g_state.currentUnit = unit;
    g_state.currentGroup = unit->group;
    Vec3 eye = unit->position;
    if (const ClumpWrapperClass* model = ModelInUse(*unit)) {
        // Puts the eye 2.5 units behind the model and 2 above it, to look over the unit; vehicles
        // get a further 2.1 of height below.
        eye = eye - model->GetForward() * 2.5f;
        eye.y += 2.0f;
    } else {
        eye.y += 1.0f;
    }
    if (unit->vehicle_kind != 0) eye.y += 2.1f;
    SetPosition(eye.x, eye.y, eye.z);
    SetAngles(unit->facing, VectorPitch(eye), 0.0f);
}

void CameraClass::HandleGroupKeys(const uint8_t* keys, const bool* tapped) {
    namespace key = input::key;
    const uint8_t codes[3] = {key::Backslash, key::LBracket, key::RBracket};
    for (int i = 0; i < 3; ++i) {
        bool down = Held(keys, codes[i]);
        // A tap between two polls is a press the held state never shows.
        bool pressed = (down && !g_state.groupKeyDown[i]) || (tapped && tapped[i]);
        // Stored on every poll, pressed or not, so that a key held down counts as a single press
        // until it is let go.
        g_state.groupKeyDown[i] = down;
        if (!pressed) continue;
        if (i == 2) CycleSoldier();
        else CycleGroup(i == 0 ? -1 : 1);
    }
}

int CameraClass::CurrentGroup() { return g_state.currentGroup; }

void CameraClass::Follow(soldier* unit, int group, int32_t mode) {
    g_state.currentUnit = unit;
    g_state.currentGroup = group;
    FollowMode(mode);
}

void CameraClass::SetCurrentGroupForTest(int group) { g_state.currentGroup = group; }

// Turns one update's input into turns and moves of the camera. Keys, screen edges and wheel are
// first gathered as amounts of time, then scaled by the speed. In a follow mode the turns also go
// to the follow angles and the moves are dropped.
void CameraClass::HandleKeys(float dt, const CameraControls& c) {
    if (!c.keys) return;
    namespace key = input::key;
    const uint8_t* k = c.keys;
    // A long pause counts as one second at most, so the camera doesn't leap after a stall.
    dt = std::min(dt, 1.0f);
    // The move speed s is 42 units a second, 126 with Shift and 10.5 with Control; m scales the
    // turns. Shift wins when both are held.
    float m = 1.0f, s = 42.0f;
    if (Held(k, key::LShift) || Held(k, key::RShift)) {
        m = 2.0f;
        s = 126.0f;
    } else if (Held(k, key::LControl) || Held(k, key::RControl)) {
        m = 0.25f;
        s = 10.5f;
    }
    // Letters typed into the chat would otherwise steer the camera and switch groups.
    if (ChatTyping()) return;
    HandleGroupKeys(k, c.groupKeysTapped);

    float strafe = 0, forward = 0, height = 0, yawValue = 0, pitchValue = 0;
    // While the right button turns the view, a cursor at the screen's edge must not scroll as
    // well.
    bool edges = !c.rightHeld;
    if (Held(k, key::Home) || Held(k, key::E) || (edges && c.cursorX > 1022 && c.cursorX <= 1024)) strafe = dt;
    if (Held(k, key::End) || Held(k, key::Q) || (edges && c.cursorX >= 0 && c.cursorX <= 1)) strafe = -dt;
    if (Held(k, key::Up) || Held(k, key::W) || (edges && c.cursorY >= 0 && c.cursorY <= 1)) forward = dt;
    if (Held(k, key::Down) || Held(k, key::S) || (edges && c.cursorY > 766 && c.cursorY <= 768)) forward = -dt;

    if (c.wheelDelta && *c.wheelDelta != 0 && !c.middleHeld) {
        // One wheel notch is 120, so it counts as three times the frame's time. At 0.02 seconds
        // and normal speed that is a rise of 2.52 units.
        height = 3.0f * dt * (float(*c.wheelDelta) / 120.0f);
        *c.wheelDelta = 0;
    } else if (c.middleHeld && c.wheelDeltaMiddle && *c.wheelDeltaMiddle != 0) {
        forward = 2.5f * dt * (float(*c.wheelDeltaMiddle) / 120.0f);
        height = 0;
        *c.wheelDeltaMiddle = 0;
    }

    if (c.rightHeld) {
        yawValue = dt * m * c.mouseMotionX * -0.25f;
        pitchValue = dt * m * c.mouseMotionY * -0.5f;
    } else {
        if (Held(k, key::T)) pitchValue = -dt * m;
        else if (Held(k, key::G)) pitchValue = dt * m;
        if (Held(k, key::Left) || Held(k, key::A)) yawValue = -dt * m;
        else if (Held(k, key::Right) || Held(k, key::D)) yawValue = dt * m;
    }
    if (Held(k, key::Prior) || Held(k, key::R)) height = dt;
    if (Held(k, key::Next) || Held(k, key::F)) height = -dt;

    float yawChange = m * yawValue;
    float moveForward = s * forward, moveStrafe = s * strafe, rise = s * height;

    if (c.middleClicked && *c.middleClicked) {
        // A middle click ends following and clears the group's angles; the change is reported just
        // if something was being followed.
        if (CameraFollow.mode != 0) CameraFollow.modeChanged = 0;
        CameraFollow.mode = 0;
        CameraFollow.groupYaw = CameraFollow.groupPitch = 0;
        *c.middleClicked = false;
    } else if (CameraFollow.mode == 1 || CameraFollow.mode == 2) {
        if (CameraFollow.mode == 1) {
            CameraFollow.unitYaw += yawChange;
            CameraFollow.unitPitch += pitchValue;
        } else {
            CameraFollow.groupYaw -= yawChange;
            CameraFollow.groupPitch += pitchValue;
        }
        moveForward = moveStrafe = rise = 0;
    }

    if (yawChange != 0) {
        g_state.yaw = Wrap(g_state.yaw + yawChange);
        g_state.anglesChanged = true;
    }
    if (pitchValue != 0) {
        // Wrapped pitches from 0 to 90 degrees look down and from 270 up to 360 look up. Anything
        // between is pushed to the nearer limit, so 80 plus 20 stops at 90 and the view can't tip
        // over.
        float p = Wrap(g_state.pitch + pitchValue);
        if (p > Pi / 2 && p < Pi) p = Pi / 2;
        else if (p >= Pi && p < 3 * Pi / 2) p = 3 * Pi / 2;
        g_state.pitch = p;
        g_state.anglesChanged = true;
    }
    if (moveForward != 0 || moveStrafe != 0 || rise != 0) {
        // The pitch is left out, so moving forward keeps the height even when looking down. At yaw
        // 0, forward is negative z and strafing goes towards positive x.
        float fx = std::sin(g_state.yaw), fz = -std::cos(g_state.yaw);
        // Forward turned a quarter further round.
        float rx = -fz, rz = fx;
        // Going through SetPosition applies the land's limits and cancels a running glide, so the
        // player's keys take over from it.
        CameraClass::SetPosition(g_state.eye[0] + fx * moveForward + rx * moveStrafe, g_state.eye[1] + rise,
                                 g_state.eye[2] + fz * moveForward + rz * moveStrafe);
    }
}

bool CameraTakesInput() {
    return CurrentScreenId == InBattleScreenId || CurrentScreenId == MapScreenId ||
           (CurrentScreenId == 0 && g_world_view);
}

void CameraViewWorldWithoutScreen(bool on) {
    g_world_view = on;
    if (on) FollowMode(0);
}

// The order matters: input can cancel a glide before it is stepped, the ground limit applies to
// the position that results, and the frame is written last.
void CameraClass::Update(float seconds) {
    if (CameraTakesInput()) HandleKeys(seconds, ControlsFromDevices());
    StepMoves(seconds);
    StepTurns(seconds);
    KeepAboveGround();
    RebuildFrame();
}

Vec3 CameraClass::GetPosition() { return {g_state.eye[0], g_state.eye[1], g_state.eye[2]}; }
Vec3 CameraClass::GetAngles() { return {g_state.yaw, g_state.pitch, g_state.roll}; }
Vec3 CameraClass::GetViewAngles() { return {g_state.yaw, g_state.viewPitch, g_state.roll}; }
float CameraClass::HeightAboveGround() { return g_state.heightAboveGround; }
bool CameraClass::Moving() { return g_state.move[0].active || g_state.move[1].active || g_state.move[2].active; }
bool CameraClass::Turning() { return g_state.turn[0].active || g_state.turn[1].active; }

bool CameraCreate(int width, int height) {
    g_camera = kit::Camera::Create();
    if (!g_camera) return false;
    g_camera_frame = kit::Frame::Create();
    g_camera->SetFrame(g_camera_frame);
    g_camera->raster_width = width;
    g_camera->raster_height = height;
    // Fog starts here until a world's settings move it.
    g_camera->fog_distance = 420.0f;
    // The reset has to come first: it clears the timed moves, so after StartView it would wipe the
    // opening glide.
    CameraClass::Reset();
    CameraClass::StartView();
    return true;
}

bool CameraExists() { return g_camera != nullptr; }

void CameraSetClipPlanes(float farClip, float nearClip) {
    if (!g_camera) return;
    g_camera->far_clip = farClip;
    g_camera->near_clip = nearClip;
}

void CameraSetViewport(int, int, int width, int height, float viewWindow, float aspect) {
    if (!g_camera) return;
    g_camera->raster_width = width;
    g_camera->raster_height = height;
    // The vertical window follows from the aspect, width over height: 0.5 at 4:3 gives 0.375. The
    // aspect must not be 0.
    g_camera->view_window = {viewWindow, viewWindow / aspect};
}

// Sets the frame to the origin, looking along negative z, and keeps the old eye for
// CameraRestoreEye. There is one saved eye, so a second call before the restore would overwrite it
// with the origin.
void CameraSaveEyeAndLookFromOrigin() {
    if (!g_camera_frame) return;
    g_saved_eye = g_camera_frame->modelling.pos;
    kit::Matrix m;
    m.right = {-1, 0, 0};
    m.up = {0, 1, 0};
    m.at = {0, 0, -1};
    m.pos = {0, 0, 0};
    m.flags = kit::kMatrixOrthonormal;
    g_camera_frame->modelling = m;
    g_camera_frame->UpdateObjects();
}

void CameraRestoreEye() {
    if (!g_camera_frame) return;
    // Just the position comes back; the rotation stays until RebuildFrame next writes the frame.
    g_camera_frame->modelling.pos = g_saved_eye;
    g_camera_frame->UpdateObjects();
}

void CameraUpdate(float seconds) { CameraClass::Update(seconds); }

void CameraEyePosition(float* x, float* y, float* z) {
    kit::V3d eye = g_camera_frame ? g_camera_frame->modelling.pos : kit::V3d{0, 0, 0};
    *x = eye.x;
    *y = eye.y;
    *z = eye.z;
}

void CameraDestroy() {
    if (g_camera) kit::Camera::Destroy(g_camera);
    if (g_camera_frame) kit::Frame::Destroy(g_camera_frame);
    // Cleared so that the functions testing these pointers do nothing until the next CameraCreate.
    g_camera = nullptr;
    g_camera_frame = nullptr;
    CameraClass::Reset();
}

kit::Camera* KitCamera() { return g_camera; }

bool CameraPickRay(int x, int y, Vec3& start, Vec3& direction) {
    if (!g_camera) return false;
    kit::Line line = g_camera->PixelRay(static_cast<float>(x), static_cast<float>(y));
    start = {line.start.x, line.start.y, line.start.z};
    // Runs from the line's start to its end and isn't brought to unit length.
    direction = Vec3{line.end.x, line.end.y, line.end.z} - start;
    return true;
}

bool CameraScreenPoint(const Vec3& point, float* x, float* y) {
    return g_camera && g_camera->PixelOf({point.x, point.y, point.z}, *x, *y);
}

float CameraPanAngle(const Vec3& point) {
    Vec3 eye = CameraClass::GetPosition();
    // The point's heading relative to the camera's yaw, wrapped so that it is not negative.
    return Wrap(g_state.yaw - VectorHeading(eye - point));
}

void UseCameraForTest(kit::Camera* camera) {
    g_camera = camera;
    // The frame must follow the camera, or RebuildFrame would go on writing to the previous one.
    g_camera_frame = camera ? camera->frame : nullptr;
}
