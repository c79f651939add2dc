#pragma once
// The jump map: a 180-pixel picture of the whole battlefield in the top-right
// corner, with the victory locations, a dot for every group the player may
// see and an arrow for the camera. A left click moves the camera there, a
// right click turns both maps by a quarter. It lives for the whole run and
// keeps its gadgets when taken off the window stack; it and the overlay map
// are never shown together.
#include <cstdint>

#include "core/counted_ref.h"
#include "core/texture.h"
#include "environment/geometry.h"
#include "ui/game_window.h"

class full_group;
struct MapView;

class JumpMapScreen : public GameWindowClass {
public:
    // The map picture's screen area, both ends inside.
    static constexpr int MapLeft = 839, MapTop = 5, MapRight = 1019, MapBottom = 185, MapSize = 180;
    static constexpr int32_t BlinkMs = 360;

    static JumpMapScreen& Get();

    bool HandleInput(float seconds) override;
    void Render() override;
    void Update(float seconds) override;
    void Open() override;
    void Close() override;
    void Reset() override;

    // Turns the map picture to the options' orientation.
    void ApplyOrientation();
    // Flips the options' jump-map flag; on, the map is pushed unless it or
    // the overlay map is up; off, it is asked to close.
    static void Toggle();
    // World x, z to screen x (in x) and y (in z), and back with the ground
    // height in y.
    static void WorldToMap(Vec3& point);
    static void MapToWorld(Vec3& point);
    // The camera to the ground point under the screen point, its height
    // above the ground kept; any follow ends.
    static void JumpCamera(int x, int y);
    static MapView CurrentView();
    // Whether a group gets a dot: the player's side always, others by the
    // visibility rule.
    static bool IsGroupShown(const full_group& group);

    void UpdateBlink(float seconds);
    bool GetBlinkPhase() const { return blinkPhase_; }
    // The camera's arrow, straight through the device, every state it
    // changes put back.
    void DrawCameraArrow();

private:
    JumpMapScreen();
    void DrawOverlays();
    void DrawVictoryLocations();
    void DrawGroups();

    bool blinkPhase_ = false;
    int32_t blinkClock_ = 0;
    QV_UI::BitmapRef allied_, axis_, neutral_;
    QV_UI::BitmapRef ownDot_, enemyDot_, selectedDot_;
    QV_Util::Ref<QV_Util::Texture> arrow_;
};
