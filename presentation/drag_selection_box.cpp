// The box the player drags on the ground to select groups.
#include "presentation/drag_selection_box.h"

#include <algorithm>

#include "environment/environment.h"
#include "environment/land.h"
#include "presentation/markers.h"

namespace {

// Holds the one drag box behind the static calls and turns its two corners into four border
// markers on the ground. Setting a corner only stores it and marks the box dirty; Update does the
// laying out, and only while the box is shown and dirty. Hiding gives the markers back but keeps
// the corners. The box is made on first use, when its corners start at the camera.
DragSelectionBox& Box() {
    static DragSelectionBox box;
    return box;
}

// The ground height at (x, z); 0 without a land or off it.
float GroundHeight(float x, float z) {
    EnvironmentObjects objects;
    GetEnvironmentObjects(&objects);
    float y = 0.0f;
    if (!objects.land || !objects.land->Heights().GetHeight(x, z, &y)) return 0.0f;
    return y;
}

Vec3 OnGround(float x, float z) { return {x, GroundHeight(x, z), z}; }

}  // namespace

DragSelectionBox::DragSelectionBox() {
    start_ = end_ = MarkerStartPoint();
}

DragSelectionBox::~DragSelectionBox() { ReleaseEdges(); }

void DragSelectionBox::ReleaseEdges() {
    for (QV_Util::Ref<Marker>& edge : edges_) {
        if (!edge) continue;
        // The factory is told while the reference still holds the marker; emptying the slot then
        // lets Update make a new one.
        MarkerFactory::ReleaseMarker(edge.Get());
        edge.Release();
    }
}

bool DragSelectionBox::IsHidden() { return Box().hidden_ != 0; }

void DragSelectionBox::Show() {
    DragSelectionBox& b = Box();
    if (!b.hidden_) return;
    b.hidden_ = 0;
    // Hiding dropped the edges, so without this an unmoved box would be shown with none.
    b.dirty_ = 1;
}

void DragSelectionBox::Hide() {
    DragSelectionBox& b = Box();
    if (b.hidden_) return;
    b.ReleaseEdges();
    b.hidden_ = 1;
}

const Vec3& DragSelectionBox::GetStartCorner() { return Box().start_; }
const Vec3& DragSelectionBox::GetEndCorner() { return Box().end_; }

void DragSelectionBox::SetStartCorner(const Vec3& point) {
    DragSelectionBox& b = Box();
    // Compared before the store below, or the change would go unseen.
    if (!SamePointWords(b.start_, point)) b.dirty_ = 1;
    b.start_ = point;
}

void DragSelectionBox::SetEndCorner(const Vec3& point) {
    DragSelectionBox& b = Box();
    if (!SamePointWords(b.end_, point)) b.dirty_ = 1;
    b.end_ = point;
}

Marker* DragSelectionBox::GetEdge(int index) {
    return index >= 0 && index < kEdges ? Box().edges_[index].Get() : nullptr;
}

void DragSelectionBox::Update(float seconds) {
    DragSelectionBox& b = Box();
    if (b.hidden_ || !b.dirty_) return;
    // Sorted so that a drag in any direction gives the same box: corners (30, 10) and (5, 40) give
    // x 5 to 30 and z 10 to 40.
    const float x0 = std::min(b.start_.x, b.end_.x), x1 = std::max(b.start_.x, b.end_.x);
    const float z0 = std::min(b.start_.z, b.end_.z), z1 = std::max(b.start_.z, b.end_.z);
    // The rebuild takes whole seconds (and reads none); any other time is 0.
    const int32_t argument = seconds >= 0.0f && seconds < 1e6f ? int32_t(seconds) : 0;
    const Vec3 ends[kEdges][2] = {{OnGround(x0, z0), OnGround(x0, z1)},
                                  {OnGround(x0, z0), OnGround(x1, z0)},
                                  {OnGround(x1, z0), OnGround(x1, z1)},
                                  {OnGround(x0, z1), OnGround(x1, z1)}};
    for (int i = 0; i < kEdges; ++i) {
        QV_Util::Ref<Marker>& edge = b.edges_[i];
        // Markers are made only for empty slots, so during a drag the same four are moved along.
        if (!edge) edge = MarkerFactory::CreateMarker(10);
        if (!edge) continue;
        edge->SetPosition(ends[i][0]);
        edge->SetTarget(ends[i][1]);
        edge->Rebuild(argument);
    }
    b.dirty_ = 0;
}
