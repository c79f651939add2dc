#pragma once
// The box the player drags on the ground to select groups.
#include "environment/geometry.h"

class DragSelectionBox {
public:
    static bool IsHidden();
    static void Show();
    static void Hide();
    static void SetStartCorner(const Vec3& point);
    static void SetEndCorner(const Vec3& point);
    static void Update(float seconds);
};
