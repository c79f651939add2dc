#pragma once
// The battlefield camera's kit camera: created at start-up, its clip planes
// and viewport, the eye saved while the game is in the background, the
// per-tick update and the pick ray under the cursor.
#include <cstdint>

#include "core/angles.h"
#include "environment/geometry.h"
#include "presentation/camera_follow.h"

namespace kit { class Camera; }
class soldier;

bool CameraCreate(int width, int height);
bool CameraExists();
void CameraSetClipPlanes(float farClip, float nearClip);
void CameraSetViewport(int x, int y, int width, int height, float viewWindow, float aspect);
void CameraSaveEyeAndLookFromOrigin();
void CameraRestoreEye();
void CameraUpdate(float seconds);
void CameraEyePosition(float* x, float* y, float* z);
void CameraDestroy();
// The keys and the mouse move the camera on the in-battle and map screens,
// and over a world the world switch shows while no screen is up.
bool CameraTakesInput();
// The world switch's view: on, the camera is free (follows nothing) and
// takes the keys and mouse while no screen is shown.
void CameraViewWorldWithoutScreen(bool on);
// Null before CameraCreate and after CameraDestroy.
kit::Camera* KitCamera();
// The ray from the eye through a client pixel; false without a camera.
bool CameraPickRay(int x, int y, Vec3& start, Vec3& direction);
// Where a world point shows on the screen (client pixels), for the markers;
// false without a camera or for a point behind the eye.
bool CameraScreenPoint(const Vec3& point, float* x, float* y);
// For the sound's pan: the yaw less the heading from the point to the eye,
// in [0, 2 pi): pi ahead, pi/2 a quarter turn right, 3 pi/2 left, 0 behind.
float CameraPanAngle(const Vec3& point);

// The one battlefield camera: eye and angles (radians; heading 0 looks
// along -z and grows toward +x; a positive pitch looks down), timed moves
// and turns, and the eye kept between the lowest and highest height above
// the ground.
// What the free camera control reads in a tick: the key-state array (key
// codes of the input layer), the cursor, the mouse and the window's wheel.
struct CameraControls {
    const uint8_t* keys = nullptr;  // 256 entries
    int cursorX = 512, cursorY = 384;
    bool rightHeld = false, middleHeld = false;
    bool* middleClicked = nullptr;  // latch, cleared when read
    int16_t* wheelDelta = nullptr;
    int16_t* wheelDeltaMiddle = nullptr;
    float mouseMotionX = 0, mouseMotionY = 0;
    // Backslash and the brackets pressed within the poll (a tap let go
    // again before it is not held at it).
    bool groupKeysTapped[3] = {false, false, false};
};

class CameraClass {
public:
    static void Reset();
    // Starts the 2-second move and turn to the start view.
    static void StartView();
    static void SetPosition(float x, float y, float z);
    static void SetAngles(float yaw, float pitch, float roll);
    static void MoveTo(float x, float y, float z, float seconds);
    static void TurnTo(float yaw, float pitch, float roll, float seconds);
    static void Update(float seconds);
    // Keys, screen edges, wheel and mouse look (the in-battle and map screens).
    static void HandleKeys(float seconds, const CameraControls& controls);
    // Backslash and the brackets, once per press: the previous or next group
    // of ours in play, or the next man of the selected group. Without a
    // selected soldier, or when the group reached holds only vehicle units,
    // the press is ignored.
    // tapped: the three pressed within the poll, which count as presses.
    static void HandleGroupKeys(const uint8_t* keys, const bool* tapped = nullptr);
    static void ResetFollow();
    // Once per battle: puts the eye behind the first unit of the local side.
    static void JumpToNextOwnUnit();
    static soldier* CurrentUnit();
    static int CurrentGroup();
    // The HUD panel's follow: the unit and its group followed in this mode
    // (1 the unit, 2 the group).
    static void Follow(soldier* unit, int group, int32_t mode);
    // Tests choose the followed group without the keys.
    static void SetCurrentGroupForTest(int group);
    // The follow list: nothing fills it, so following it never takes effect.
    static void RemoveFocus(const void* object);
    static void SetFollowFoci(bool on);
    static int FocusCount();
    // Tests fill the list (at most 31; more are dropped).
    static void AddFocusForTest(const void* object);
    static Vec3 GetPosition();
    static Vec3 GetAngles();       // yaw, pitch, roll
    static Vec3 GetViewAngles();   // yaw, view pitch, roll
    static float HeightAboveGround();
    static bool Moving();
    static bool Turning();
};

// The follow camera's step for one unit (the display seam's FollowCamera):
// in unit follow the selected soldier and the crew of his team, in group
// follow every unit of the followed group, move and turn the camera behind
// them; the last to do so in a tick wins.
void CameraFollowUnit(const soldier& unit);

// Tests stand in for the buildings' lookup and roof heights (null: the
// buildings' own).
void SetBuildingLookupForTest(int (*find)(int), float (*roofHeight)(int));

// Tests draw through their own camera (kept by the test; null ends that).
void UseCameraForTest(kit::Camera* camera);
