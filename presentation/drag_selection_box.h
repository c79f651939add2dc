#pragma once
// The box the player drags on the ground to select groups: four selection
// border markers between the two corners, draped over the ground.
#include <cstdint>

#include "core/counted_ref.h"
#include "environment/geometry.h"

class Marker;

class DragSelectionBox {
public:
    // Each edge: first end, second end; edges 1-4 in this order.
    static constexpr int kEdges = 4;

    DragSelectionBox();
    ~DragSelectionBox();
    DragSelectionBox(const DragSelectionBox&) = delete;
    DragSelectionBox& operator=(const DragSelectionBox&) = delete;

    static bool IsHidden();
    static void Show();
    // Drops the edge markers; the next showing makes new ones.
    static void Hide();
    static const Vec3& GetStartCorner();
    static const Vec3& GetEndCorner();
    // The box is dirty when any of the corner's three words differs.
    static void SetStartCorner(const Vec3& point);
    static void SetEndCorner(const Vec3& point);
    // Lays the edges on the ground when shown and dirty; the argument goes
    // to the markers' rebuild.
    static void Update(float seconds);
    // Edge marker 0-3, null while not made.
    static Marker* GetEdge(int index);

private:
    void ReleaseEdges();

    uint8_t hidden_ = 1;
    uint8_t dirty_ = 1;
    Vec3 start_;
    Vec3 end_;
    QV_Util::Ref<Marker> edges_[kEdges];
};
