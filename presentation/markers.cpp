// Markers, their eight kinds and the factory.
#include "presentation/markers.h"

#include <algorithm>
#include <cmath>

#include "battlefield/line_of_sight.h"
#include "environment/environment.h"
#include "presentation/unit_focus.h"
#include "simulation/battle_tables.h"
#include "simulation/full_group.h"
#include "simulation/soldier.h"
#include "simulation/team.h"
#include "simulation/weapon_rows.h"

// Turns the two points of an order or selection, S (position) and T (target), into placed marker
// elements. The factory picks a class by code, and that class's constructor adds its elements in a
// fixed order, which its Rebuild relies on when it addresses them by index. Moving either point
// sets the dirty flag; Rebuild clears it and writes new ends into the elements. The smoke and fire
// lines also split S to T at break points worked out from the focused unit, so their pieces meet
// end to end.
QV_DEFINE_CLASS(Marker, "Marker", QV_Util::Object)
QV_DEFINE_CLASS(MoveOrderLine, "MoveOrderLine", Marker)
QV_DEFINE_CLASS(FireOrderLine, "FireOrderLine", Marker)
QV_DEFINE_CLASS(DefendOrderArc, "DefendOrderArc", Marker)
QV_DEFINE_CLASS(SmokeOrderLine, "SmokeOrderLine", Marker)
QV_DEFINE_CLASS(SupportOrderReticle, "SupportOrderReticle", Marker)
QV_DEFINE_CLASS(SelectionBorder, "SelectionBorder", Marker)
QV_DEFINE_CLASS(MoveTargetArrow, "MoveTargetArrow", Marker)
QV_DEFINE_CLASS(FireTargetReticle, "FireTargetReticle", Marker)

MarkerFactory* TheMarkerFactory = nullptr;
FireOrderLine::LineOfFireQuery FireOrderLine::lineOfFire = &line_of_fire;

namespace {

// Holds no reference: constructors link a marker and the destructor unlinks it, so a pointer taken
// from here is good only while some holder keeps the marker alive.
NewestFirstList<Marker> g_markers;

// The element type of a code whose kind has one element of one type per code.
int32_t TypeOfCode(int32_t code, int32_t first, std::initializer_list<int32_t> types) {
    // With code 12, first 11 and types {12, 13, 14}, i is 1 and the type is 13. A code outside the
    // list gives -1, for which no element is made.
    int32_t i = code - first;
    return i >= 0 && i < int32_t(types.size()) ? types.begin()[i] : -1;
}

}  // namespace

// Marker.

Marker::Marker() : position_(MarkerStartPoint()), target_(position_), type_(-1) { g_markers.Link(this); }

Marker::Marker(int32_t code) : position_(MarkerStartPoint()), target_(position_), type_(code) {
    g_markers.Link(this);
}

Marker::~Marker() {
    ReleaseElements();
    g_markers.Unlink(this);
}

void Marker::SetPosition(const Vec3& point) {
    // Compared before the store, so setting the same point again does not cause a rebuild.
    if (!SamePointWords(position_, point)) dirty_ = 1;
    position_ = point;
}

void Marker::SetTarget(const Vec3& point) {
    if (!SamePointWords(target_, point)) dirty_ = 1;
    target_ = point;
}

void Marker::Hide() {
    if (hidden_) return;
    for (MarkerElement* e : elements_) e->Hide();
    hidden_ = 1;
}

void Marker::Show() {
    if (!hidden_) return;
    for (MarkerElement* e : elements_) e->Show();
    hidden_ = 0;
}

void Marker::Draw() {
    for (MarkerElement* e : elements_)
        if (!e->IsHidden()) e->Draw();
}

void Marker::PrepareDraw() {
    // Only the first element sets up the device; the rest draw under the states it leaves.
    if (!elements_.empty()) elements_.front()->PrepareDraw();
}

void Marker::ReleaseElements() {
    for (MarkerElement* e : elements_) {
        // The controller is told first, because Release may drop the last reference. Clearing the
        // list afterwards lets the destructor run this again without harm.
        MarkerElementController::ReleaseElement(e);
        e->Release();
    }
    elements_.clear();
}

MarkerElement* Marker::GetElement(int32_t index) const {
    return index >= 0 && index < GetElementCount() ? elements_[size_t(index)] : nullptr;
}

Marker* Marker::First() { return g_markers.head; }

void Marker::UpdateAll() {
    for (Marker* m = g_markers.head; m; m = m->next_)
        if (m->IsDirty()) m->Rebuild(0);
}

void Marker::RenderAll() {
    // Lives for the whole loop, so the states are saved once and put back after the last marker.
    const MarkerElement::DrawingPass pass;
    for (Marker* m = g_markers.head; m; m = m->next_) {
        if (m->IsHidden()) continue;
        m->PrepareDraw();
        m->Draw();
    }
}

MarkerElement* Marker::AddElement(int32_t type) {
    MarkerElement* e = MarkerElementController::CreateElement(type);
    if (!e) return nullptr;
    // CreateElement takes no reference, so this one is the marker's own and ReleaseElements gives
    // it back. When creation fails, elements added later sit one index lower.
    e->AddRef();
    elements_.push_back(e);
    return e;
}

void Marker::PlaceElement(int32_t index, const Vec3& start, const Vec3& end, bool show) {
    MarkerElement* e = GetElement(index);
    if (!e) return;
    e->SetStart(start);
    e->SetEnd(end);
    if (show) e->Show();
}

void Marker::PlaceSquare(const Vec3& dir) {
    MarkerElement* e = GetElement(0);
    if (!e) return;
    // The ends lie one target size either side of T, at T's height. For size 2.5, dir (0, 0, 1)
    // and T at z 20, the strip runs from z 17.5 to 22.5.
    const Vec3 d = dir * e->GetTargetSize();
    const Vec3& t = target_;
    PlaceElement(0, {t.x - d.x, t.y, t.z - d.z}, {t.x + d.x, t.y, t.z + d.z}, false);
}

// The single-element kinds.

MoveOrderLine::MoveOrderLine(int32_t code) : Marker(code) { AddElement(TypeOfCode(code, 0, {1, 5, 2, 0})); }

void MoveOrderLine::Rebuild(int32_t) {
    ClearDirty();
    PlaceElement(0, GetPosition(), GetTarget(), false);
}

SelectionBorder::SelectionBorder(int32_t code) : Marker(code) { AddElement(2); }

void SelectionBorder::Rebuild(int32_t) {
    ClearDirty();
    PlaceElement(0, GetPosition(), GetTarget(), false);
}

SupportOrderReticle::SupportOrderReticle(int32_t code) : Marker(code) { AddElement(11); }

// Reticles lie square to the world axes.
void SupportOrderReticle::Rebuild(int32_t) {
    ClearDirty();
    PlaceSquare({0, 0, 1});
}

FireTargetReticle::FireTargetReticle(int32_t code) : Marker(code) {
    if (MarkerElement* e = AddElement(TypeOfCode(code, 14, {15, 16, 17}))) e->SetAlphaBlended(true);
}

void FireTargetReticle::Rebuild(int32_t) {
    ClearDirty();
    PlaceSquare({0, 0, 1});
}

MoveTargetArrow::MoveTargetArrow(int32_t code) : Marker(code) {
    if (MarkerElement* e = AddElement(TypeOfCode(code, 11, {12, 13, 14}))) e->SetAlphaBlended(true);
}

// The arrow's texture runs the way the move goes.
void MoveTargetArrow::Rebuild(int32_t) {
    ClearDirty();
    const Vec3 d = GetTarget() - GetPosition();
    // Height is dropped before normalizing, so a slope cannot shorten the square: an offset of (3,
    // 5, 4) gives the direction (0.6, 0, 0.8).
    PlaceSquare(Normalize({d.x, 0.0f, d.z}));
}

// The defend arc.

DefendOrderArc::DefendOrderArc(int32_t code) : Marker(code) {
    const int32_t type = TypeOfCode(code, 5, {0, 8, 3});
    for (int32_t i = 0; i < kPieces; ++i) AddElement(type);
}

void DefendOrderArc::Rebuild(int32_t) {
    ClearDirty();
    const Vec3 s = GetPosition();
    const Vec3 v = GetTarget() - s;
    // Four pieces of 7.5 degrees to each side of the line from S to T.
    constexpr float kStep = 0.25f * 0.5235988f;
    // Turns the S to T vector about S, so each piece is a chord at T's distance. Even indices go
    // to one side and odd ones to the other, both starting at T; i = 3 places pieces 6 and 7 from
    // 22.5 to 30 degrees.
    for (int32_t i = 0; i < kPieces / 2; ++i) {
        Vec3 a, b;
        VectorRotateY(a, v, float(i) * kStep);
        VectorRotateY(b, v, float(i + 1) * kStep);
        PlaceElement(2 * i, s + a, s + b, false);
        VectorRotateY(a, v, -float(i) * kStep);
        VectorRotateY(b, v, -float(i + 1) * kStep);
        PlaceElement(2 * i + 1, s + a, s + b, false);
    }
}

// The smoke line.

SmokeOrderLine::SmokeOrderLine(int32_t code) : Marker(code) {
    AddElement(7);
    AddElement(6);
}

int32_t SmokeOrderLine::ComputeBreakPoint() {
    const Vec3 s = GetPosition(), t = GetTarget();
    const float length = Length(t - s);
    // Keeps the division by length below from dividing by zero; the negated test also catches a
    // NaN length.
    if (!(length > 0.0f)) {
        breakPoint_ = s;
        return 0;
    }
    soldier* focus = FocusedUnit;
    full_group* group = focus ? group_at(focus->group) : nullptr;
    if (!group) return 0;
    int32_t distance = 10000;
    if (group->can_see_point(distance, t)) {
        breakPoint_ = t;
        return 0;
    }
    // A reported distance beyond the line puts the break at S, never behind it.
    const float v = std::clamp(float(distance), 0.0f, length);
    // The distance counts back from T: on a line of 100 with distance 30, the break lies 70 from S
    // and the last 30 are black.
    breakPoint_ = s + (t - s) * ((length - v) / length);
    return 1;
}

void SmokeOrderLine::Rebuild(int32_t) {
    ClearDirty();
    // Hidden first, since only a result of 1 shows the black piece again.
    if (MarkerElement* black = GetElement(1)) black->Hide();
    const int32_t result = ComputeBreakPoint();
    PlaceElement(0, GetPosition(), breakPoint_, false);
    if (result == 1) PlaceElement(1, breakPoint_, GetTarget());
}

// The fire line.

FireOrderLine::FireOrderLine(int32_t code) : Marker(code) {
    // The order matters: piece i ends at break point i.
    for (int32_t type : {3, 4, 2, 5, 6}) AddElement(type);
}

void FireOrderLine::Rebuild(int32_t) {
    ClearDirty();
    for (int32_t i = 0; i < kPieces; ++i)
        if (MarkerElement* e = GetElement(i)) e->Hide();
    const int32_t count = ComputeBreakPoints();
    // Piece 0 starts at S and each later one where the piece before it ends. With a count of 0 the
    // loop does not run and the whole line stays hidden.
    for (int32_t i = count - 1; i >= 0; --i)
        PlaceElement(i, i == 0 ? GetPosition() : breakPoints_[i - 1], breakPoints_[i]);
}

namespace {

bool RangedFireType(int32_t weapon) {
    const WeaponRow* row = weapon_table_row(weapon);
    if (!row) return false;
    const int type = weapon_stats(*row).fire_type();
    return type == 1 || type == 3;
}

int32_t LongestMaxRange(const WeaponRow& row) {
    int32_t best = 0;
    for (int t = 0; t < AmmoTypes; ++t) best = std::max<int32_t>(best, weapon_stats(row).max_range(t));
    return best;
}

// Minimum and maximum range of the focus unit's fire, and whether the line
// only shows those ranges (indirect or ranged-only weapons).
struct FireRanges {
    bool rangedOnly = false;
    float minimum = 0, maximum = 0;
};

// The first source that applies wins: a ranged weapon of the crew's team, then the team's first
// fire ranges, then the weapon in the unit's current slot.
FireRanges FocusRanges(soldier& f) {
    FireRanges r;
    const bool crew = f.vehicle_kind >= 1 && f.vehicle_kind <= 3;
    team* own = team_at(f.team);
    int32_t teamMin = 0, teamMax = 0;
    if (crew) {
        const int32_t w = own ? own->longest_range_weapon(teamMin, teamMax) : -1;
        if (w >= 0 && RangedFireType(w)) return {true, float(teamMin), float(teamMax)};
    }
    int32_t lo = 0, hi = 0;
    if (own && own->first_fire_ranges(lo, hi)) return {true, float(lo), float(hi)};
    const int32_t slot = f.current_weapon_slot();
    // A ranged-only result with both ranges 0 makes the whole line black.
    if (slot < 0) return {true, 0, 0};
    const int32_t w = f.weapon_in_slot(slot);
    const WeaponRow* row = weapon_table_row(w);
    if (row && RangedFireType(w)) return {true, float(weapon_stats(*row).min_range()), float(LongestMaxRange(*row))};
    if (slot == HandSlot && f.vehicle_kind == 0) return r;
    // Uses the ranges longest_range_weapon was given to fill above, even though that weapon was
    // not of a ranged type.
    if (crew) return {false, float(teamMin), float(teamMax)};
    if (!row) return r;
    return {false, float(weapon_stats(*row).min_range()), float(weapon_stats(*row).max_range(f.current_ammo_type()))};
}

}  // namespace

int32_t FireOrderLine::ComputeBreakPoints() {
    soldier* f = FocusedUnit;
    if (!f) return 0;
    const FireRanges ranges = FocusRanges(*f);
    const Vec3 s = GetPosition(), t = GetTarget();
    Vec3* b = breakPoints_;
    const Vec3 span = t - s;
    const float length = Length(span);
    if (length == 0.0f) {
        std::fill(b, b + kPieces, s);
        return kPieces;
    }
    // The first three pieces shrink to nothing at S; orange covers what is in range and black the
    // rest. With length 200 and maximum 150, orange ends at 150 and black takes the last 50.
    if (ranges.rangedOnly) {
        std::fill(b, b + kPieces, s);
        if (ranges.minimum > length) {
            b[4] = t;  // too close: all black
        } else if (length < ranges.maximum) {
            b[3] = b[4] = t;
        } else {
            b[3] = s + span * (ranges.maximum / length);
            b[4] = t;
        }
        return kPieces;
    }

    int targetStance = 2;
    // Stance 2 is assumed unless the pointer is over a unit of another side.
    if (HoveredUnit && HoveredUnit->side != f->side) targetStance = HoveredUnit->anim.stance;
    float o[kPieces] = {};
    bool blocked = !lineOfFire(s, t, f->anim.stance, targetStance, &o[0], &o[1], &o[2], &o[3], 200, 500, 750, 1000);
    const bool infantry = f->vehicle_kind == 0;
    for (float& d : o) {
        // Converts cells to world units, 2.5 to a cell. An entry of 0 means no distance is set for
        // that piece.
        d *= 2.5f;
        if (infantry && ranges.maximum < d) {
            d = ranges.maximum;
            blocked = true;
        }
    }
    // A clear infantry line is cut at the weapon's range as well: from there
    // on it is out of reach.
    if (infantry && ranges.maximum > 0 && ranges.maximum < length && o[3] == 0.0f) {
        o[3] = ranges.maximum;
        blocked = true;
    }

    int last = 0;
    for (int i = 0; i < 4; ++i)
        if (o[i] != 0.0f) last = i;
    // Fills gaps below the last set distance: a clear {0, 40, 0, 80} becomes {1, 40, 40, 80}. A
    // blocked line with o[3] set skips this and is handled further down.
    if (last > 0 && (!blocked || last <= 2))
        for (int j = 0; j < last; ++j)
            if (o[j] == 0.0f) o[j] = j == 0 ? 1.0f : o[j - 1];

    float sum = 0;
    for (int j = 0; j < 4; ++j) {
        if (j != 0 && o[j] == 0.0f) continue;
        // Adds each piece's own length, so sum is the distance reached so far. On a line of 100,
        // {40, 90, 130, 0} reaches 130 and o[2] is cut back to 100.
        sum += j == 0 ? o[0] : o[j] - o[j - 1];
        if (sum > length) o[j] -= sum - length;
    }
    // No distance is set at all, so the first piece covers the whole line.
    if (sum == 0.0f) {
        std::fill(b, b + kPieces, t);
        return kPieces;
    }

    // Runs downward so that one distance can fill two gaps: a blocked {0, 0, 50, 100} becomes {50,
    // 50, 50, 100}. Starting at 1 when blocked leaves a lone o[3] for the next test.
    for (int k = blocked ? 1 : 2; k >= 0; --k)
        if (o[k] == 0.0f && o[k + 1] != 0.0f) o[k] = o[k + 1];
    float previous;
    if (blocked && o[0] == 0.0f) {
        b[0] = s + span * (o[3] / length);
        previous = o[3];
    } else {
        b[0] = s + span * (o[0] / length);
        previous = o[0];
    }
    for (int j = 1; j <= 3; ++j) {
        if (o[j] - previous > 0.0f) {
            b[j] = b[j - 1] + span * ((o[j] - previous) / length);
            previous = o[j];
        } else {
            // A piece that gets no farther than the one before has no length, except that on a
            // clear line an unset one runs to T: {40, 0, 0, 0} gives green to 40 and light green
            // from there on.
            b[j] = o[j] == 0.0f && !blocked ? t : b[j - 1];
        }
    }
    // Black takes whatever is left, which is nothing when b[3] is already T.
    b[4] = t;
    return kPieces;
}

// The factory.

Marker* MarkerFactory::CreateMarker(int32_t code) {
    // The tests below depend on their ascending order, each relying on the earlier ones having
    // taken the lower codes; the final return is left with 14 to 16.
    if (code < 0 || code > 16) return nullptr;
    if (code <= 3) return new MoveOrderLine(code);
    if (code == 4) return new FireOrderLine(code);
    if (code <= 7) return new DefendOrderArc(code);
    if (code == 8) return new SmokeOrderLine(code);
    if (code == 9) return new SupportOrderReticle(code);
    if (code == 10) return new SelectionBorder(code);
    if (code <= 13) return new MoveTargetArrow(code);
    return new FireTargetReticle(code);
}
