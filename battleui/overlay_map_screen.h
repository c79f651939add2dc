#pragma once
// The overlay map: a 533-pixel picture of the battlefield over the middle of
// the view, with the player's group icons, the visible enemy icons, the
// victory locations and, during deployment, each side's territory. While it
// is shown the options' overlay-map flag is on: order plotting picks through
// its conversions and order markers are drawn on it. A click on an own icon
// selects as the HUD's group monitor does. It and the jump map are never
// shown together.
#include <cstdint>

#include "environment/geometry.h"
#include "ui/game_window.h"

class full_group;
struct MapView;

class OverlayMapScreen : public GameWindowClass {
public:
    static constexpr int IconCount = 20;
    // The map picture's screen area, both ends inside.
    static constexpr int MapLeft = 245, MapTop = 50, MapRight = 778, MapBottom = 583, MapSize = 533;

    static OverlayMapScreen& Get();

    bool HandleInput(float seconds) override;
    void Render() override;
    void Update(float seconds) override;
    // Builds the frame, the map picture, one icon per typed group of either
    // side (20 a side at most), the selectors and the pictures, once.
    void Open() override;
    void Close() override;

    // The world point's x becomes its screen x on the map and its z its
    // screen y.
    static void WorldToScreen(Vec3& point);
    // The screen point (x, 0, y) becomes the world point under it, with the
    // ground height (0 without a height field).
    static void ScreenToWorld(Vec3& point);
    // The inverse turn of ScreenToWorld on the map's unscaled axes.
    static void UnrotatePoint(Vec3& point);
    // Whether the map is on the window stack with the screen point on it.
    static bool IsOverMap(int x, int y);
    // The visible enemy group whose icon lies under the screen point; null
    // when none.
    static full_group* PickEnemyGroup(int x, int y);
    // Shows or hides the map, the jump map taking its place when hidden; the
    // HUD panel's overlay switch is its caller.
    static void Toggle();
    // Turns the map picture to the options' orientation.
    static void SyncOrientation();
    // Whether an enemy group shows on the map now: the debug show-all byte,
    // spotted outside deployment, or the all-units aid.
    static bool IsEnemyShown(const full_group& group);
    // The conversions' view of the current battlefield and orientation.
    static MapView CurrentView();

    // What tests read: the group of icon n, -1 when empty.
    int32_t OwnIconGroup(int n) const { return n >= 0 && n < IconCount ? ownGroups_[n] : -1; }
    int32_t EnemyIconGroup(int n) const { return n >= 0 && n < IconCount ? enemyGroups_[n] : -1; }
    QV_UI::Gadget* OwnIcon(int n) const { return n >= 0 && n < IconCount ? ownIcons_[n].Get() : nullptr; }
    QV_UI::Gadget* EnemyIcon(int n) const { return n >= 0 && n < IconCount ? enemyIcons_[n].Get() : nullptr; }

private:
    OverlayMapScreen();
    void BuildIcons();
    void PlaceIcons();
    void RenderTerritory();
    void RenderVictoryLocations();
    void RenderIcons();
    // Shown, drawn and hidden again.
    static void DrawHidden(QV_UI::Gadget* gadget);

    QV_UI::BitmapRef locations_[6];  // Allied, Axis, Neutral; minor, major
    int32_t ownGroups_[IconCount];
    QV_UI::GadgetRef ownIcons_[IconCount];
    QV_UI::GadgetRef selectors_[IconCount];
    int32_t enemyGroups_[IconCount];
    QV_UI::GadgetRef enemyIcons_[IconCount];
    QV_UI::BitmapRef territory_;
};
