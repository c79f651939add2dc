#pragma once
// Markers: the shapes that show an order or a selection on the battlefield
// (order lines, defend arcs, target arrows and reticles, the edges of the
// drag box), each a short list of marker elements laid out from two points,
// and the factory that makes them by code.
#include <cstdint>
#include <vector>

#include "core/object.h"
#include "environment/geometry.h"
#include "presentation/marker_elements.h"

class Marker : public QV_Util::Object {
    QV_DECLARE_CLASS(Marker)

public:
    Marker();
    explicit Marker(int32_t code);
    ~Marker() override;

    const Vec3& GetPosition() const { return position_; }
    const Vec3& GetTarget() const { return target_; }
    // Dirty when any of the point's three words differs.
    void SetPosition(const Vec3& point);
    void SetTarget(const Vec3& point);
    bool IsHidden() const { return hidden_ != 0; }
    bool IsDirty() const { return dirty_ != 0; }
    int32_t GetType() const { return type_; }
    void Hide();
    void Show();
    // The argument is not read.
    virtual void Rebuild(int32_t) { dirty_ = 0; }
    void Draw();
    void PrepareDraw();
    void ReleaseElements();

    int32_t GetElementCount() const { return int32_t(elements_.size()); }
    // Null for an index outside the list.
    MarkerElement* GetElement(int32_t index) const;

    // Every marker, newest first.
    static Marker* First();
    Marker* Next() const { return next_; }
    // Nothing calls these two: the element controller draws the elements.
    static void UpdateAll();
    static void RenderAll();

protected:
    // Makes an element of the type and keeps it; a missing one leaves no entry.
    MarkerElement* AddElement(int32_t type);
    void ClearDirty() { dirty_ = 0; }
    // Runs the element from start to end and shows it; skips a missing one.
    void PlaceElement(int32_t index, const Vec3& start, const Vec3& end, bool show = true);
    // Element 0 as a square of side 2 x its target size centred on T, its
    // texture running along dir (unit length, flat).
    void PlaceSquare(const Vec3& dir);

private:
    friend struct NewestFirstList<Marker>;

    Vec3 position_;
    Vec3 target_;
    int32_t type_;
    std::vector<MarkerElement*> elements_;
    uint8_t hidden_ = 0;
    uint8_t dirty_ = 1;
    Marker* prev_ = nullptr;
    Marker* next_ = nullptr;
};

// Codes 0-3: an order line in the move mode's colour.
class MoveOrderLine : public Marker {
    QV_DECLARE_CLASS(MoveOrderLine)

public:
    MoveOrderLine() = default;
    explicit MoveOrderLine(int32_t code);
    void Rebuild(int32_t argument) override;
};

// Code 10: one edge of the drag box.
class SelectionBorder : public Marker {
    QV_DECLARE_CLASS(SelectionBorder)

public:
    SelectionBorder() = default;
    explicit SelectionBorder(int32_t code);
    void Rebuild(int32_t argument) override;
};

// Code 9: the support call's target.
class SupportOrderReticle : public Marker {
    QV_DECLARE_CLASS(SupportOrderReticle)

public:
    SupportOrderReticle() = default;
    explicit SupportOrderReticle(int32_t code);
    void Rebuild(int32_t argument) override;
};

// Codes 14-16: the current fire, attack or smoke order's target.
class FireTargetReticle : public Marker {
    QV_DECLARE_CLASS(FireTargetReticle)

public:
    FireTargetReticle() = default;
    explicit FireTargetReticle(int32_t code);
    void Rebuild(int32_t argument) override;
};

// Codes 11-13: the current move's destination, pointing the way.
class MoveTargetArrow : public Marker {
    QV_DECLARE_CLASS(MoveTargetArrow)

public:
    MoveTargetArrow() = default;
    explicit MoveTargetArrow(int32_t code);
    void Rebuild(int32_t argument) override;
};

// Codes 5-7: a 60-degree arc of eight pieces around S through T.
class DefendOrderArc : public Marker {
    QV_DECLARE_CLASS(DefendOrderArc)

public:
    static constexpr int32_t kPieces = 8;
    DefendOrderArc() = default;
    explicit DefendOrderArc(int32_t code);
    void Rebuild(int32_t argument) override;
};

// Code 8: grey where the focus unit's group observes the line, black over
// the last part it does not.
class SmokeOrderLine : public Marker {
    QV_DECLARE_CLASS(SmokeOrderLine)

public:
    SmokeOrderLine() = default;
    explicit SmokeOrderLine(int32_t code);
    void Rebuild(int32_t argument) override;

private:
    // 1 when the black piece is shown.
    int32_t ComputeBreakPoint();

    Vec3 breakPoint_{0, 0, 0};
};

// Code 4: green, light green, yellow, orange and black pieces by the
// obstruction along the line and the focus unit's weapon ranges.
class FireOrderLine : public Marker {
    QV_DECLARE_CLASS(FireOrderLine)

public:
    static constexpr int32_t kPieces = 5;
    // The ground's line-of-fire query (distances in cells; false when
    // blocked); tests put a stub in its place.
    using LineOfFireQuery = bool (*)(const Vec3& from, const Vec3& to, int firerStance, int targetStance,
                                     float* d1, float* d2, float* d3, float* d4, uint32_t t1, uint32_t t2,
                                     uint32_t t3, int32_t t4);
    static LineOfFireQuery lineOfFire;

    FireOrderLine() = default;
    explicit FireOrderLine(int32_t code);
    void Rebuild(int32_t argument) override;
    // The five break points and their count: 5, or 0 without a focus unit.
    int32_t ComputeBreakPoints();

private:
    Vec3 breakPoints_[kPieces] = {};
};

// Makes markers by code; holds no data.
class MarkerFactory {
public:
    MarkerFactory() {}
    ~MarkerFactory() {}
    // A new marker of the code's class, count 0; null outside 0-16.
    static Marker* CreateMarker(int32_t code);
    // Told by every holder before it drops a marker reference.
    static void ReleaseMarker(Marker*) {}
};

// Made as a battle loads its world and deleted as it unloads it; null
// otherwise, and in a windowless run.
extern MarkerFactory* TheMarkerFactory;
