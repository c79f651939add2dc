#pragma once
// The overlay map of the in-battle interface.
#include "environment/geometry.h"
#include "ui/game_window.h"

class full_group;

class OverlayMapScreen : public GameWindowClass {
public:
    static OverlayMapScreen& Get();
    void Open() override;
    // The world point's x becomes its screen x on the map and its z its
    // screen y.
    static void WorldToScreen(Vec3& point);
    // Whether the map is on the window stack with the screen point on it.
    static bool IsOverMap(int x, int y);
    // The screen point (x, 0, y) becomes the world point under it, with
    // the ground height.
    static void ScreenToWorld(Vec3& point);
    // The visible enemy group whose icon lies under the screen point; null
    // when none.
    static full_group* PickEnemyGroup(int x, int y);
    // Flips the options' overlay-map flag; the HUD panel's overlay switch
    // is its one caller, so the switch and the flag stay in step.
    static void Toggle();

private:
    OverlayMapScreen();
};
